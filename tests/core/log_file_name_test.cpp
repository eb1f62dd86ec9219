#include "core/log_file_name.h"

#include <gtest/gtest.h>

#include "core/kvt_error.h"
#include "core/log_types.h"

namespace kvt {
namespace {

TEST(LogFileNameTest, PrefixDayAndSpan) {
  const TDay day = EncodeDate(2007, 1, 31);
  struct Case {
    int logType;
    int span;
    const char* name;
  };
  const Case cases[] = {
      {ltSMTP, kSpanNone, "s20070131.log"},
      {ltPOP3, 3, "p20070131-03.log"},
      {ltAntiSpam, kSpanNone, "antispam\\20070131.log"},
      {ltAntiVirus, kSpanNone, "antivirus\\20070131.log"},
      {ltSMTP, 0, "s20070131-00.log"},
      {ltSMTP, 5, "s20070131-05.log"},
      {ltSMTP, 123, "s20070131-123.log"},
      {ltSMTP, kSpanPattern, "s20070131-??.log"},
      {ltAntiVirus, kSpanPattern, "antivirus\\20070131-??.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LogFileName(c.logType, c.span, day), c.name);
  }
}

TEST(LogFileNameTest, UnknownTypeIsAnError) {
  // 4 and -1 lie on either side of the four known types, and both must give the same message.
  for (int logType : {4, -1}) {
    try {
      LogFileName(logType, kSpanNone, EncodeDate(2007, 1, 31));
      ADD_FAILURE() << "no error for " << logType;
    } catch (const TError& e) {
      EXPECT_STREQ(e.what(), "Invalid log type.");
    }
  }
}

}  // namespace
}  // namespace kvt
