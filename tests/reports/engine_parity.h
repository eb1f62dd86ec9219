#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <functional>

#include "db/connection.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace kvt::testing {

// One text per value whatever the engine's types; column is the result's column name.
using TValueText = std::function<QString(const QString& column, const QVariant& value)>;

// Compares what one statement gives on a SQLite file and on the MariaDB server: the rows as
// sorted texts ("column=value|..." with names in lower case, values through valueText), since
// the statements have no ORDER BY and the engines name columns in either case.
class TEngineParityTest : public TMariaDbTest {
 protected:
  QStringList rowsOf(Connection& db, const QString& sql) const {
    const TQueryResult result = db.Query(sql);
    QStringList rows;
    for (const QVariantList& row : result.rows) {
      QStringList values;
      for (int c = 0; c < row.size(); ++c)
        values << result.columns[c].toLower() + "=" + valueText(result.columns[c], row[c]);
      rows << values.join('|');
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  void compare(const std::function<QString(TSQLSyntax)>& statement, bool expectRows = true) {
    const QStringList inSQLite = rowsOf(sqlite, statement(ssSQLite));
    const QStringList inMariaDB = rowsOf(*connection, statement(ssMySQL));
    if (expectRows) {
      EXPECT_FALSE(inSQLite.isEmpty());
    }
    ASSERT_EQ(inSQLite.size(), inMariaDB.size());
    for (int i = 0; i < inSQLite.size(); ++i)
      EXPECT_EQ(inSQLite[i].toStdString(), inMariaDB[i].toStdString()) << "row " << i;
  }

  TValueText valueText;
  TTempDir dir;
  Connection sqlite;
};

}  // namespace kvt::testing
