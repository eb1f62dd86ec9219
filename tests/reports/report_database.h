#pragma once

#include <gtest/gtest.h>

#include <QString>

#include "db/connection.h"
#include "tests/support/fixture_day.h"
#include "tests/support/temp_dir.h"

namespace kvt::testing {

// A SQLite file holding the fixture day (31 January 2007, with stored logs) for the report
// tests; one import per test program, copied for each test that changes rows.
class TReportDatabase {
 public:
  TReportDatabase() {
    connection.Open(QStringLiteral("Provider=SQLite;Data Source=") + QString::fromStdString(temp.file("kvt.db")),
                    ssSQLite);
    ImportFixtureDay(connection, true);
  }
  long long count(const QString& sql) { return connection.Query(sql).rows.at(0).at(0).toLongLong(); }

  TTempDir temp;
  Connection connection;
};

// Tests that share one fixture-day database for their whole suite (it is only read).
class TReportDatabaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db = new TReportDatabase; }
  static void TearDownTestSuite() {
    delete db;
    db = nullptr;
  }
  inline static TReportDatabase* db = nullptr;
};

}  // namespace kvt::testing
