// The texts of database errors: the database's words and Qt's summary kept apart.
#include <gtest/gtest.h>

#include <QSqlError>

#include "db/connection.h"
#include "db/statement_error.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// DriverErrorText puts the database's text first and the driver's in parentheses; either one
// stands alone when the other is empty, and a fixed text stands in when both are empty.
TEST(StatementErrorTest, DatabaseAndDriverTextsAreSeparated) {
  const struct {
    const char* database;
    const char* driver;
    const char* expected;
  } cases[] = {
      {"near \"SELEC\": syntax error", "Unable to execute statement",
       "near \"SELEC\": syntax error (Unable to execute statement)"},
      {"no such table: x", "", "no such table: x"},
      {"", "Unable to fetch row", "Unable to fetch row"},
      {"", "", "Unknown database error."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // QSqlError takes the driver text first and the database text second.
    EXPECT_EQ(DriverErrorText(QSqlError(c.driver, c.database)).toStdString(), c.expected);
  }
}

// A statement that really fails on SQLite must report both texts and then the statement itself
// after "\nSQL: ".
TEST(StatementErrorTest, AFailedStatementOnSQLiteNamesBothParts) {
  testing::TTempDir dir;
  Connection db;
  db.Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
  try {
    db.Query("SELEC 1");
    // Reached only when Query did not throw.
    FAIL() << "no error";
  } catch (const std::exception& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("syntax error (Unable to execute statement)"), std::string::npos) << message;
    EXPECT_NE(message.find("\nSQL: SELEC 1"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace kvt
