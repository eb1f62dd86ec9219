#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <string>

#include "db/connection.h"
#include "tests/importer/kvtimp_runner.h"

namespace kvt::testing {

// Every row of each log table as text, the key column left out, sorted: two databases with the
// same rows give the same map whatever keys and order the rows were stored with.
inline std::map<std::string, QStringList> LogTableRows(Connection& db) {
  std::map<std::string, QStringList> tables;
  for (const char* table : {"smtp", "pop3", "antispam", "antivirus"}) {
    const TQueryResult result = db.Query(QStringLiteral("SELECT * FROM ") + table);
    QStringList rows;
    for (const QVariantList& row : result.rows) {
      QStringList fields;
      for (qsizetype i = 1; i < row.size(); ++i)
        fields << (row[i].isNull() ? QStringLiteral("NULL") : row[i].toString());
      rows << fields.join(QLatin1Char('|'));
    }
    rows.sort();
    tables[table] = rows;
  }
  return tables;
}

// A copy of the shipped reports.xml in the data folder without reverse lookups, so the
// statistics report of a run asks no name server about generated addresses.
inline void WriteReportsWithoutLookups(const TKvtimpHome& home) {
  QString reports = QString::fromStdString(ReadFileBytes(KVT_SOURCE_DIR "/data/reports.xml"));
  reports.remove(QStringLiteral(" OPTIONS=\"REVERSE_HOSTNAME\""));
  home.dir.write("reports.xml", reports.toStdString());
}

}  // namespace kvt::testing
