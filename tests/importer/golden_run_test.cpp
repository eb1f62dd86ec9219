#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <iostream>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/log_text_codec.h"
#include "db/connection.h"
#include "tests/importer/golden_file.h"
#include "tests/importer/kvtimp_runner.h"

namespace kvt {
namespace {

using testing::TKvtimpHome;
using testing::TKvtimpResult;

// The key, date, time and log columns of each table, in table order.
struct TDumpedTable {
  const char* name;
  const char* key;  // the row counter: it only reflects the order of insertion
  const char* date;
  const char* time;
  const char* log;
};
constexpr TDumpedTable kTables[] = {
    {"smtp", "lg_AI", "lg_Date", "lg_Time", "lg_Log"},
    {"pop3", "pop_AI", "pop_Date", "pop_Time", "pop_Log"},
    {"antispam", "as_AI", "as_Date", "as_Time", "as_Log"},
    {"antivirus", "av_AI", "av_Date", "av_Time", "av_Log"},
};

// Printable ASCII stays; every other character (the texts are log bytes read as Latin-1) and
// the backslash are written as \xNN, so the dump is plain ASCII whatever the log held.
QString Escaped(const QString& text) {
  QString shown;
  for (const QChar c : text) {
    const ushort code = c.unicode();
    if (code >= 0x20 && code < 0x7F && c != QLatin1Char('\\'))
      shown += c;
    else
      shown += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
  }
  return shown;
}

// Stored values that depend on the machine or the day of the run, made stable.
struct TNormaliser {
  std::vector<std::pair<QString, QString>> replacements;

  QString operator()(QString text) const {
    for (const auto& [from, to] : replacements) text.replace(from, to);
    return text;
  }
};

QString ValueText(const QVariant& value, const TNormaliser& normalise) {
  if (value.isNull()) return QStringLiteral("NULL");
  if (value.typeId() == QMetaType::QString) return "'" + Escaped(normalise(value.toString())) + "'";
  return value.toString();
}

// One line per row, "column=value" in table order (the row counter left out), ordered by the
// day, the time and then every other column, so the same rows give the same text whatever order
// the analyzers store them in. The decoded log lines of a row follow it, indented.
QString DumpTable(Connection& db, const TDumpedTable& table, const TNormaliser& normalise) {
  const QStringList columns = db.Query(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(table.name)).columns;
  QStringList shown;
  for (const QString& column : columns)
    if (column != QLatin1String(table.key)) shown << column;
  QStringList order = {table.date, table.time};
  for (const QString& column : shown)
    if (!order.contains(column)) order << column;

  const TQueryResult rows = db.Query(
      QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(shown.join(','), table.name, order.join(',')));
  QString text = QStringLiteral("== %1: %2 rows ==\n").arg(table.name).arg(rows.rows.size());
  for (const QVariantList& row : rows.rows) {
    QStringList fields;
    QStringList logLines;
    for (qsizetype i = 0; i < shown.size(); ++i) {
      if (shown[i] == QLatin1String(table.log) && !row[i].isNull()) {
        const std::string decoded = DecodeLogText(row[i].toString().toLatin1().toStdString());
        logLines =
            QString::fromLatin1(decoded.data(), qsizetype(decoded.size())).split(QStringLiteral("\r\n"));
        fields << shown[i] + QStringLiteral("=<%1 lines>").arg(decoded.empty() ? 0 : logLines.size());
      } else {
        fields << shown[i] + "=" + ValueText(row[i], normalise);
      }
    }
    text += fields.join(QStringLiteral(" | ")) + '\n';
    if (logLines.size() > 1 || (logLines.size() == 1 && !logLines[0].isEmpty()))
      for (const QString& line : logLines) text += QStringLiteral("    ") + Escaped(normalise(line)) + '\n';
  }
  return text + '\n';
}

// The lines of the activity log that record undecodable log lines, without their time of day.
QString DumpImportErrors(const std::string& activityLog, const TNormaliser& normalise) {
  QStringList errors;
  for (const QString& line : QString::fromLatin1(QByteArray::fromStdString(activityLog)).split('\n')) {
    if (!line.contains(QLatin1String(" log error on line "))) continue;
    const qsizetype levelEnd = line.indexOf(QLatin1String("] "));
    errors << Escaped(normalise(line.mid(levelEnd + 2).trimmed()));
  }
  return QStringLiteral("== import errors: %1 ==\n").arg(errors.size()) + errors.join('\n') +
         (errors.isEmpty() ? QString() : QStringLiteral("\n"));
}

// The fixture day imported by kvtimp into a new SQLite database with log details, every stored
// row dumped as text and compared with tests/expected/fixture_day.txt: any change of a stored
// value shows as a difference. When a change is intended, scripts/update-golden rewrites the file.
TEST(GoldenRunTest, FixtureDayImportStoresTheExpectedRows) {
  const std::string kCase = "fixture_day";
  TKvtimpHome home;
  const TDay importDay = LocalToday() - 1;
  home.CopyFixtureDay(importDay);
  const std::string config = home.WriteConfig(
      "golden.cfg", {"[GENERAL]", "DSN=Provider=SQLite;Data Source=" + home.DatabaseFile(),
                     "SQLSYNTAX=SQLITE", "FILENAME=YESTERDAY", "LOGBASEDIR=" + home.LogFolder(),
                     "LOGTYPES=SMTP POP3 AS AV", "IMPORTDETAILS=YES"});
  const TKvtimpResult run = home.Run({QString::fromStdString("-c" + config)});
  ASSERT_EQ(run.exitCode, 0) << run.output.toStdString() << run.errors.toStdString();

  // The rows carry the logs' own dates; only lines without one take the day imported, and the
  // file names carry it too.
  const TNormaliser normalise{{
      {QString::fromStdString(home.LogFolder()), QStringLiteral("<logs>/")},
      {QString::fromStdString(home.Folder()), QStringLiteral("<data>/")},
      {QString::fromStdString(FormatDay(importDay)), QStringLiteral("<import day>")},
      {QString::fromStdString(FormatDay(importDay, "")), QStringLiteral("<import day>")},
  }};
  Connection db;
  db.Open(home.DatabaseConnection(), ssSQLite);
  QString dump = QStringLiteral(
      "# Every row kvtimp stores for tests/fixtures/day (SQLite, log details on); "
      "regenerate with scripts/update-golden.\n\n");
  for (const TDumpedTable& table : kTables) dump += DumpTable(db, table, normalise);
  dump += DumpImportErrors(home.ActivityLog(), normalise);
  db.Close();
  const std::string actual = dump.toStdString();

  const std::string expectedFile = testing::ExpectedFileOf(kCase);
  if (testing::UpdatingGoldenFiles()) {
    testing::WriteTextFile(expectedFile, actual);
    std::cout << "Rewrote " << expectedFile << "\n";
    return;
  }
  const std::string actualFile = testing::ActualFileOf(kCase);
  testing::WriteTextFile(actualFile, actual);
  std::string expected;
  ASSERT_TRUE(testing::ReadTextFile(expectedFile, expected))
      << expectedFile << " is missing; the new dump is " << actualFile
      << ". Run scripts/update-golden to create it.";
  EXPECT_TRUE(expected == actual) << "The stored rows differ from " << expectedFile << ".\n"
                                  << testing::DiffExcerpt(expected, actual) << "\nThe new dump is "
                                  << actualFile << "; if the change is intended, run scripts/update-golden.";
}

}  // namespace
}  // namespace kvt
