#pragma once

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

}  // namespace kvt::testing
