#pragma once

#include <functional>
#include <string>

namespace kvt {

// The outcome of a reverse lookup: the host name (empty when the address has none), or the
// resolver's error text when it could not answer at all.
struct THostNameLookupResult {
  std::string hostName;
  std::string error;
};

// Reverse lookup of an IPv4 address given as dotted text. A seam, so report tests need no DNS.
using THostNameLookup = std::function<THostNameLookupResult(const std::string& address)>;

// The system resolver (hosts file, DNS). A text that is not an IPv4 address has no name.
// May block for the resolver's timeouts.
THostNameLookupResult SystemHostName(const std::string& address);

}  // namespace kvt
