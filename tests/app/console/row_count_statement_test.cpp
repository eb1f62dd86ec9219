/*
 * Checks that RowCountStatement wraps one SELECT in a COUNT(*) subquery and gives "" otherwise.
 */
#include "app/console/row_count_statement.h"

#include <gtest/gtest.h>

namespace kvt {
namespace {

TEST(RowCountStatementTest, OnlyASingleSelectIsCounted) {
  // Leading blanks and trailing semicolons and blanks are dropped, inner CR LF stays; "selected"
  // shows the keyword must end at a blank.
  const struct {
    const char* sql;
    const char* expected;
  } cases[] = {
      {"select * from smtp", "SELECT COUNT(*) FROM (select * from smtp) kvt_rows"},
      {"  SELECT lg_AI\r\nFROM smtp ;; ", "SELECT COUNT(*) FROM (SELECT lg_AI\r\nFROM smtp) kvt_rows"},
      {"select\tx from y", "SELECT COUNT(*) FROM (select\tx from y) kvt_rows"},
      {"delete from smtp", ""},
      {"selected", ""},
      {"select 1; select 2", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Names the failing SQL text, since all cases share one EXPECT.
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(RowCountStatement(c.sql).toStdString(), c.expected);
  }
}

}  // namespace
}  // namespace kvt
