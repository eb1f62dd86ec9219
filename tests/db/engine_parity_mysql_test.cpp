// The same log stores the same values in every engine: the fixture day imported into SQLite and
// into MariaDB gives the same rows, column by column.
#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include "core/log_text_codec.h"
#include "db/connection.h"
#include "tests/support/fixture_day.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// One text per value whatever the engine's types: days, times and numbers in one form, the
// stored log decoded.
QString normalized(const QVariant& v, bool isLogColumn) {
  if (v.isNull()) return "<NULL>";
  if (isLogColumn) {
    const QByteArray text = v.toString().toLatin1();
    return QString::fromLatin1(DecodeLogText(std::string_view(text.constData(), size_t(text.size()))));
  }
  switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString("yyyy-MM-dd");
    case QMetaType::QTime: return v.toTime().toString("hh:mm:ss");
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
  }
}

std::vector<QStringList> tableRows(Connection& db, const QString& table, const QString& key) {
  const TQueryResult result = db.Query("SELECT * FROM " + table + " ORDER BY " + key);
  std::vector<QStringList> rows;
  for (const QVariantList& row : result.rows) {
    QStringList values;
    for (int c = 0; c < row.size(); ++c) {
      const QString column = result.columns[c];
      if (column == key) continue;  // numbering is each engine's own
      values << column + "=" + normalized(row[c], column.endsWith("_Log"));
    }
    rows.push_back(values);
  }
  return rows;
}

class EngineParityTest : public testing::TMariaDbTest {};

TEST_F(EngineParityTest, TheFixtureDayStoresTheSameRowsInSQLiteAndMariaDB) {
  testing::TTempDir dir;
  Connection sqlite;
  sqlite.Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
  const long long sqliteRows = testing::ImportFixtureDay(sqlite, true);
  const long long mysqlRows = testing::ImportFixtureDay(*connection, true);
  ASSERT_EQ(sqliteRows, mysqlRows);
  ASSERT_GT(sqliteRows, 50);

  const struct {
    const char* table;
    const char* key;
  } tables[] = {{"smtp", "lg_AI"}, {"pop3", "pop_AI"}, {"antispam", "as_AI"}, {"antivirus", "av_AI"}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.table);
    const std::vector<QStringList> inSQLite = tableRows(sqlite, t.table, t.key);
    const std::vector<QStringList> inMariaDB = tableRows(*connection, t.table, t.key);
    ASSERT_EQ(inSQLite.size(), inMariaDB.size());
    ASSERT_FALSE(inSQLite.empty());
    for (std::size_t i = 0; i < inSQLite.size(); ++i) {
      ASSERT_EQ(inSQLite[i], inMariaDB[i]) << "row " << i;
    }
  }
}

}  // namespace
}  // namespace kvt
