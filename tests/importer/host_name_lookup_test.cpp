#include "importer/host_name_lookup.h"

#include <gtest/gtest.h>

namespace kvt {
namespace {

// The system resolver, asked only what the hosts file answers: tests send nothing off the machine.
TEST(HostNameLookupTest, TheSystemResolverNamesTheLoopbackAddress) {
  const THostNameLookupResult loopback = SystemHostName("127.0.0.1");
  EXPECT_EQ(loopback.hostName, "localhost");
  EXPECT_EQ(loopback.error, "");
}

TEST(HostNameLookupTest, TextsThatAreNotIPv4AddressesAreNotLookedUp) {
  for (const char* text : {"", "localhost", "127.0.0.256", "::1", "127.0.0.1 ", "10.0.0"}) {
    SCOPED_TRACE(text);
    const THostNameLookupResult result = SystemHostName(text);
    EXPECT_EQ(result.hostName, "");
    EXPECT_EQ(result.error, "");
  }
}

}  // namespace
}  // namespace kvt
