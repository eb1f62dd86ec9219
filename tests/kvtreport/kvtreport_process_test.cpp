// kvtreport as a real process on the fixture day: every report's csv is the statement's result,
// table and json carry the same values, bad options and a missing database fail with "ERROR:" on
// standard error.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <sys/stat.h>
#include <unistd.h>

#include "db/connection.h"
#include "reports/duration_query.h"
#include "reports/global_statistics_query.h"
#include "reports/key_statistics_query.h"
#include "reports/statistics_texts.h"
#include "reports/tuning_advice.h"
#include "tests/kvtreport/kvtreport_runner.h"
#include "tests/support/process_arguments.h"
#include "tests/reports/report_database.h"

namespace kvt {
namespace {

using TRun = testing::TKvtReportRun;

// Runs the kvtreport binary as a child process. The report database is built once and shared by
// the whole suite, and each test gets its own home folder for settings and language files.
class KvtReportProcess : public ::testing::Test {
 protected:
  // Built once for the suite rather than per test. Tests that write to a database first make their
  // own copy with VACUUM INTO.
  static void SetUpTestSuite() { db = new testing::TReportDatabase; }
  static void TearDownTestSuite() {
    delete db;
    db = nullptr;
  }

  // Runs kvtreport on the fixture database (or with the arguments alone when dsn is false),
  // with a private settings folder.
  // asUser runs it through a program that changes the user ("setpriv ... --").
  TRun run(QStringList arguments, bool dsn = true, const QStringList& asUser = {}) {
    // The shared database's DSN and the SQLite syntax go after the caller's arguments. Tests that
    // give their own --dsn pass false so the option does not appear twice.
    if (dsn)
      arguments << "--dsn" << "Provider=SQLite;Data Source=" + QString::fromStdString(db->temp.file("kvt.db"))
                << "--syntax" << "SQLite";
    // asUser is put in front of the command, letting a root run drop to another user.
    return testing::RunKvtReport(home, arguments, asUser);
  }

  // The csv lines of a report, header first.
  QStringList csv(const QStringList& arguments) {
    // A nonzero exit is recorded as a failure with the output shown, but the lines are still
    // returned for the caller's comparison.
    const TRun r = run(QStringList(arguments) << "--format" << "csv");
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    // SkipEmptyParts drops the empty piece after the final newline, leaving the header and then
    // one line per row.
    return r.out.split('\n', Qt::SkipEmptyParts);
  }

  // Shared by all tests through the static pointer; it is null outside the suite's lifetime.
  static testing::TReportDatabase* db;
  testing::TTempDir home;
};
testing::TReportDatabase* KvtReportProcess::db = nullptr;

// The statement's rows as csv lines: the listed columns, counts as integers, sizes with two
// decimals, the first column through its text function.
QStringList expectedLines(const TQueryResult& r, const QStringList& columns,
                          const std::function<QString(const QVariant&)>& first, const QStringList& sizes,
                          const QStringList& durations) {
  // The header is the column names joined by commas. Each field is looked up by name through
  // r.columns.indexOf, so the statement's own column order does not matter.
  QStringList lines{columns.join(',')};
  for (const QVariantList& row : r.rows) {
    QStringList fields{first(row[r.columns.indexOf(columns[0])])};
    for (int c = 1; c < columns.size(); ++c) {
      const QVariant v = row[r.columns.indexOf(columns[c])];
      // Sizes get two decimals (1.5 becomes "1.50"), durations become whole seconds, and every
      // other column becomes an integer.
      if (sizes.contains(columns[c]))
        fields << QString::number(v.toDouble(), 'f', 2);
      else if (durations.contains(columns[c]))
        fields << QString::number(WholeSeconds(v));
      else
        fields << QString::number(v.toLongLong());
    }
    lines << fields.join(',');
  }
  return lines;
}

TEST_F(KvtReportProcess, EachReportInCsvIsTheStatementsResult) {
  // The global report is checked once for each grouping, comparing the command's csv with the
  // query built in-process.
  for (TGroupBy g : {TGroupBy::Hour, TGroupBy::Day, TGroupBy::Week, TGroupBy::Month}) {
    SCOPED_TRACE(GroupByName(g).toStdString());
    TGlobalStatisticsQuery q(ssSQLite);
    q.groupBy = g;
    const QStringList expected =
        expectedLines(db->connection.Query(q.Statement()), TGlobalStatisticsQuery::GridColumns(),
                      [g](const QVariant& v) { return SlotText(g, v); }, {"MailSize"}, {});
    EXPECT_EQ(csv({"global", "--group-by", GroupByName(g)}), expected);
  }
  {
    TDurationQuery q(ssSQLite);
    // The query is set up the way the command line below is expected to set it: no start day and
    // client sessions only.
    q.base.fromChecked = false;
    q.base.sessionType = TBaseFilter::TSessionType::Client;
    EXPECT_EQ(csv({"duration", "--session", "client"}),
              expectedLines(db->connection.Query(q.Statement()), TDurationQuery::Columns(),
                            [](const QVariant& v) { return v.toString(); }, {"SumSize"},
                            {"MinDuration", "MaxDuration", "AvgDuration", "SumDuration"}));
  }
  using TKey = TKeyStatisticsQuery::TKey;
  // Any non-empty receiving domain from the fixture, so the users report filtered on it has rows.
  const QString domain = db->connection.Query("SELECT lg_ToDomain FROM smtp WHERE lg_ClientSession='N' AND "
                                              "lg_ToDomain<>'' LIMIT 1").rows.at(0).at(0).toString();
  // Each case pairs a report name and its options with the query key. The loop below puts the same
  // options onto the in-process query.
  const struct {
    const char* report;
    TKey key;
    QStringList options;
  } keyCases[] = {
      {"domains", TKey::Domain, {"--direction", "sent", "--codes", "OK,TARP"}},
      {"users", TKey::User, {"--domain", domain, "--from", "2007-01-31", "--to", "2007-01-31"}},
      {"ips", TKey::IP, {"--session", "all"}},
  };
  for (const auto& c : keyCases) {
    SCOPED_TRACE(c.report);
    TKeyStatisticsQuery q(ssSQLite, c.key);
    q.base.fromChecked = false;
    if (c.key == TKey::Domain) {
      q.direction = TKeyStatisticsQuery::TDirection::Sent;
      q.codes = QStringList{"OK", "TARP"};
    }
    if (c.key == TKey::User) {
      q.domain = domain;
      q.base.fromChecked = q.base.toChecked = true;
      q.base.from = q.base.to = QDate(2007, 1, 31);
    }
    if (c.key == TKey::IP) q.base.sessionType = TBaseFilter::TSessionType::All;
    const QStringList lines = csv(QStringList{c.report} + c.options);
    // For these reports "Dimensione" is formatted as a size and "Durata" as a duration, matching
    // the key reports' column names.
    EXPECT_EQ(lines, expectedLines(db->connection.Query(q.Statement()), q.Columns(),
                                   [](const QVariant& v) { return v.toString(); }, {"Dimensione"}, {"Durata"}));
  }
  {
    // The tuning report's csv is one Warning,Solution line per advice item computed from the same
    // day's query.
    TGlobalStatisticsQuery q = TuningQuery(ssSQLite);
    q.base.from = QDate(2007, 1, 31);
    QStringList expected{"Warning,Solution"};
    for (const TWarning& w : TuningAdvice(db->connection.Query(q.Statement()))) expected << w.Warning + "," + w.Solution;
    EXPECT_EQ(csv({"tuning", "--from", "2007-01-31"}), expected);
  }
  // The searches: one line per row, limited.
  EXPECT_EQ(csv({"smtp-search"}).size() - 1, db->count("SELECT COUNT(*) FROM smtp"));
  // Three rows plus the header.
  EXPECT_EQ(csv({"smtp-search", "--limit", "3"}).size(), 4);
  EXPECT_EQ(csv({"pop3-search", "--codes", "OK"}).size() - 1, db->count("SELECT COUNT(*) FROM pop3 WHERE pop_Error='OK'"));
  const QString id = db->connection.Query("SELECT lg_MessageID FROM smtp WHERE lg_MessageID<>'' LIMIT 1").rows[0][0].toString();
  // Any real message ID from the fixture, so the message report has at least one line after its
  // header.
  const QStringList message = csv({"message", id});
  ASSERT_GE(message.size(), 2);
  EXPECT_EQ(message[0], "Session,Log");
}

TEST_F(KvtReportProcess, TableAndJsonCarryTheSameResult) {
  const TRun table = run({"duration"});
  ASSERT_EQ(table.exitCode, 0);
  // The table format starts with the first column's title and names the size unit in its title.
  EXPECT_TRUE(table.out.startsWith("Result")) << table.out.toStdString();
  EXPECT_TRUE(table.out.contains("SumSize [MB]"));
  const TRun json = run({"duration", "--format", "json"});
  ASSERT_EQ(json.exitCode, 0);
  const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
  const QStringList lines = csv({"duration"});
  // JSON has one object per row, the same number as the csv rows without the header.
  ASSERT_EQ(rows.size(), lines.size() - 1);
  long long count = 0;
  // toInteger reads each MailCount as a whole number. The sum must equal the smtp row count, so no
  // session is lost or counted twice.
  for (const QJsonValue& row : rows) count += row.toObject().value("MailCount").toInteger();
  EXPECT_EQ(count, db->count("SELECT COUNT(*) FROM smtp"));
}

// The spans of a table's columns, read from the rule under its titles.
QList<QPair<int, int>> columnSpans(const QString& rule) {
  // Each run of dashes is one column, recorded as its start and length. For example "---  -----"
  // gives (0,3) and (5,5): the ++i after a run skips the space that ended it.
  QList<QPair<int, int>> spans;
  for (int i = 0; i < rule.size(); ++i) {
    if (rule[i] != '-') continue;
    const int start = i;
    while (i < rule.size() && rule[i] == '-') ++i;
    spans << qMakePair(start, i - start);
  }
  return spans;
}

// Every cell of the totals line, whatever cells before it are empty, under its own column.
TEST_F(KvtReportProcess, TotalsLinesStandUnderTheirColumns) {
  const long long sessions = db->count("SELECT COUNT(*) FROM smtp");
  const long long seconds = db->count("SELECT SUM(lg_Duration) FROM smtp");
  const struct {
    const char* report;
    QStringList options;
    QMap<QString, QString> totals;  // title -> total (digits only for counts)
  } cases[] = {
      {"duration", {}, {{"Result", ""}, {"MailCount", QString::number(sessions)},
                        {"AvgDuration", ""}, {"SumDuration", DurationText(seconds)}}},
      {"ips", {"--session", "all"}, {{"IP", "Total"}, {"Count", QString::number(sessions)},
                                     {"Duration", DurationText(seconds)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    const TRun r = run(QStringList{c.report} + c.options);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4);
    const QList<QPair<int, int>> spans = columnSpans(lines[1]);
    const QString totals = lines.last();
    for (const auto& [title, expected] : c.totals.asKeyValueRange()) {
      SCOPED_TRACE(title.toStdString());
      // A title's position in the header must be exactly where a dash run starts, so titles are
      // expected left-aligned over their columns.
      const int column = int(lines[0].indexOf(title));
      ASSERT_GE(column, 0);
      auto span = std::find_if(spans.begin(), spans.end(), [&](auto s) { return s.first == column; });
      ASSERT_NE(span, spans.end());
      QString cell = totals.mid(span->first, span->second).trimmed();
      // Counts may carry group separators, so only their digits are compared.
      if (title == "MailCount" || title == "Count") cell.remove(QRegularExpression("[^0-9]"));
      EXPECT_EQ(cell, expected) << totals.toStdString();
    }
    // Nothing of the line falls between two columns.
    for (int i = 1; i < spans.size(); ++i)
      EXPECT_EQ(totals.mid(spans[i - 1].first + spans[i - 1].second, 2).trimmed(), "") << totals.toStdString();
  }
}

TEST_F(KvtReportProcess, TitlesFollowTheLanguageFile) {
  // Gives a caption for the duration grid's first field and a total text for the IP statistics
  // form.
  const QString lng = R"(<lang><FORMS><f ID="Tfrm_Duration"><c ID="grd"><Fields>
<c ID="1" caption="Messaggi"/></Fields></c></f>
<f ID="Tfrm_IPStatistics"><STRINGS><s ID="sTotal" VALUE="Totale"/></STRINGS></f></FORMS></lang>)";
  // KVT's own language file in its data folder.
  std::filesystem::create_directories(home.file("data"));
  // Placed as config.lng in the home's data folder, where kvtreport finds its language file when
  // none is named.
  home.write("data/config.lng", lng.toStdString());
  const TRun kvtLanguage = run({"duration"});
  ASSERT_EQ(kvtLanguage.exitCode, 0);
  // The title line, the first line of the output, must use the translated caption.
  EXPECT_TRUE(kvtLanguage.out.section('\n', 0, 0).contains("Messaggi")) << kvtLanguage.out.toStdString();
  // The totals line, the last non-empty line, must start with the translated total text.
  EXPECT_TRUE(run({"ips"}).out.split('\n', Qt::SkipEmptyParts).last().startsWith("Totale"));
  // A file named on the command line instead.
  const std::string other = home.write("english.lng", "<lang><FORMS/></lang>");
  const TRun named = run({"duration", "--language", QString::fromStdString(other)});
  EXPECT_TRUE(named.out.section('\n', 0, 0).contains("MailCount")) << named.out.toStdString();
  // A file named on the command line replaces the data folder's file entirely.
  EXPECT_FALSE(named.out.contains("Messaggi"));
}

// A reader changes nothing: a rollback-journal database the user may only read is reported and
// left as it was (no WAL switch, no -wal or -shm file), and an empty file is not made a database.
TEST_F(KvtReportProcess, ReadsADatabaseWithoutChangingIt) {
  testing::TTempDir folder;
  const std::string journaled = folder.file("journal.db");
  // A private copy, so the shared database is never opened for writing here.
  db->connection.Execute(QStringLiteral("VACUUM INTO '%1'").arg(QString::fromStdString(journaled)));
  {
    QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "rollback-journal");
    file.setDatabaseName(QString::fromStdString(journaled));
    ASSERT_TRUE(file.open());
    QSqlQuery mode(file);
    ASSERT_TRUE(mode.exec("PRAGMA journal_mode=DELETE") && mode.next());
    ASSERT_EQ(mode.value(0).toString(), "delete");
  }
  // Removed only after the QSqlDatabase object has left its scope, since Qt warns about removing a
  // connection still in use.
  QSqlDatabase::removeDatabase("rollback-journal");
  const std::string empty = folder.write("empty.db", "");
  // Root reads and writes any file whatever its mode: the report then runs as nobody.
  QStringList asUser;
  if (geteuid() == 0) {
    asUser = QStringList{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    // 0755 lets the unprivileged user enter and read these folders without writing to them.
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(home.path(), std::filesystem::perms(0755));
  }
  const struct {
    std::string file;
    int exitCode;
    const char* output;
    const char* errors;
  } cases[] = {
      {journaled, 0, "MailCount", ""},
      {empty, 1, "", "ERROR: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Read-only for everyone, so any write attempt by kvtreport would fail or show up as changed
    // bytes.
    std::filesystem::permissions(c.file, std::filesystem::perms(0444));
    const std::string before = testing::ReadFileBytes(c.file);
    const TRun r = run({"duration", "--dsn", "Provider=SQLite;Data Source=" + QString::fromStdString(c.file),
                        "--syntax", "SQLite"},
                       false, asUser);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(c.output)) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(c.errors)) << r.err.toStdString();
    // The bytes must be unchanged, and none of the three side files SQLite could create may
    // appear.
    EXPECT_TRUE(testing::ReadFileBytes(c.file) == before);
    EXPECT_FALSE(std::filesystem::exists(c.file + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(c.file + "-shm"));
    EXPECT_FALSE(std::filesystem::exists(c.file + "-journal"));
  }
  // Bytes 18 and 19 of the header: 1 for a rollback journal, 2 for WAL.
  EXPECT_EQ(testing::ReadFileBytes(journaled).substr(18, 2), std::string("\x01\x01", 2));
}

// kvtreport on a WAL database as kvtimp leaves it, in folders and files it may not write (a
// monitoring user), then beside a writer that holds it: the committed rows, and no file left.
TEST_F(KvtReportProcess, ReadsAWalDatabaseItMayNotWriteAndLeavesNoFile) {
  testing::TTempDir folder;
  const std::string file = folder.file("kvt.db");
  const QString dsn = "Provider=SQLite;Data Source=" + QString::fromStdString(file);
  db->connection.Execute(QStringLiteral("VACUUM INTO '%1'").arg(QString::fromStdString(file)));
  {
    Connection writer;  // as kvtimp opens it: WAL, and the last one out removes -wal and -shm
    writer.Open(dsn, ssSQLite);
  }
  // Once the writer has closed, the header marks the copy as WAL in both bytes.
  ASSERT_EQ(testing::ReadFileBytes(file).substr(18, 2), std::string("\x02\x02", 2));
  QStringList asUser;
  if (geteuid() == 0) {
    asUser = QStringList{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    std::filesystem::permissions(home.path(), std::filesystem::perms(0755));
  }
  const QStringList report{"smtp-search", "--syntax", "SQLite", "--format", "csv"};
  // Run on the shared database, this gives the output every later run on the copy must match.
  const TRun expected = run(report);
  ASSERT_EQ(expected.exitCode, 0) << expected.err.toStdString();
  const auto noFileBeside = [&] {
    for (const char* suffix : {"-wal", "-shm", "-journal"})
      EXPECT_FALSE(std::filesystem::exists(file + suffix)) << suffix;
  };
  // Three permission setups, from neither the folder nor the file writable to both writable. A
  // reader must behave the same in each.
  const struct {
    const char* name;
    int folderMode;
    int fileMode;
  } places[] = {
      {"a folder and a file it may not write", 0555, 0444},
      {"a folder it may write, a file it may only read", 0777, 0444},
      {"a folder and a file it may write", 0777, 0666},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    std::filesystem::permissions(file, std::filesystem::perms(place.fileMode));
    std::filesystem::permissions(folder.path(), std::filesystem::perms(place.folderMode));
    // Compared after the run to prove the reader wrote nothing to the file.
    const std::string before = testing::ReadFileBytes(file);
    const TRun r = run(QStringList(report) << "--dsn" << dsn, false, asUser);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, expected.out);
    EXPECT_TRUE(testing::ReadFileBytes(file) == before);
    noFileBeside();
  }

  // A writer holds it (its -wal and -shm are there), with a committed row and an open
  // transaction: the reader sees the one and not the other, and the writer's close leaves
  // nothing behind.
  std::filesystem::permissions(file, std::filesystem::perms(0444));
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0555));
  {
    Connection writer;
    writer.Open(dsn, ssSQLite);
    // Copies the first smtp row into a temporary table and clears its key, so inserting it back
    // gets a new key instead of clashing.
    writer.Execute("CREATE TEMP TABLE copied AS SELECT * FROM smtp WHERE lg_AI = (SELECT MIN(lg_AI) FROM smtp)");
    writer.Execute("UPDATE copied SET lg_AI = NULL");
    writer.Execute("INSERT INTO smtp SELECT * FROM copied");
    // The row count after the committed insert, which the reader must see.
    const int committed = writer.Query("SELECT COUNT(*) FROM smtp").rows.at(0).at(0).toInt();
    // The immediate transaction holds the write lock, and its insert stays uncommitted while the
    // reader runs.
    writer.Execute("BEGIN IMMEDIATE");
    writer.Execute("INSERT INTO smtp SELECT * FROM copied");
    ASSERT_TRUE(std::filesystem::exists(file + "-shm"));
    const TRun r = run(QStringList(report) << "--dsn" << dsn, false, asUser);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The title line plus exactly the committed rows: the open transaction's row is not visible.
    EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts).size(), committed + 1) << "the title line and the committed rows";
    writer.Execute("ROLLBACK");
  }
  noFileBeside();
  // Makes the folder writable again so its files can be removed when the temporary folder is
  // deleted.
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
}

// summarize writes, so it looks first: another program's SQLite file, or an empty one, is
// refused as it is, never switched to WAL or given tables.
TEST_F(KvtReportProcess, SummarizeRefusesAFileThatIsNotAKvtDatabase) {
  testing::TTempDir folder;
  const std::string other = folder.file("notes.db");
  {
    // A SQLite file of another program, with a table and a row that must survive untouched.
    QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "other-program");
    file.setDatabaseName(QString::fromStdString(other));
    ASSERT_TRUE(file.open());
    QSqlQuery query(file);
    ASSERT_TRUE(query.exec("CREATE TABLE notes (text TEXT)"));
    ASSERT_TRUE(query.exec("INSERT INTO notes VALUES ('keep me')"));
  }
  QSqlDatabase::removeDatabase("other-program");
  // Both another program's database and an empty file must be refused without being changed or
  // turned into WAL.
  for (const std::string& file : {other, folder.write("empty.db", "")}) {
    SCOPED_TRACE(file);
    const std::string before = testing::ReadFileBytes(file);
    const TRun r = run({"summarize", "--dsn", "Provider=SQLite;Data Source=" + QString::fromStdString(file), "--syntax",
                        "SQLite"},
                       false);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("ERROR: \"" + QString::fromStdString(file) +
                               "\" is not a KVT database (it has no smtp table): summarize leaves it as it is."))
        << r.err.toStdString();
    EXPECT_TRUE(testing::ReadFileBytes(file) == before);
    EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(file + "-shm"));
  }
}

// Every user sees a process's arguments: a password given with --dsn is gone from them once
// kvtreport has read them (here while it opens its language file, a pipe the test holds).
TEST_F(KvtReportProcess, APasswordOnTheCommandLineLeavesTheProcessList) {
  testing::TTempDir dir;
  const std::string fifo = dir.file("config.lng");
  // Opening a FIFO for reading blocks until a writer opens it. kvtreport therefore stays in the
  // open of its language file while its arguments are examined.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Private settings and data folders for this run, as run gives other tests.
  environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home.file("config")));
  environment.insert("KVT_HOME", QString::fromStdString(home.file("data")) + "/");
  process.setProcessEnvironment(environment);
  process.start(KVT_BINARY_DIR "/tools/kvtreport/kvtreport",
                {"global", "--language", QString::fromStdString(fifo), "--syntax", "MySQL", "--dsn",
                 "Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB};Server=127.0.0.1;PWD=s3cret-pw;UID=kvt\""});
  // Empty means kvtreport never reached the language file, so there was nothing to examine.
  const QByteArray arguments = testing::ArgumentsWhileOpening(process, fifo);
  // The pipe never gets a writer, so the process is killed rather than left waiting.
  process.kill();
  process.waitForFinished();
  ASSERT_FALSE(arguments.isEmpty()) << "kvtreport never opened its language file";
  EXPECT_FALSE(arguments.contains("s3cret")) << arguments.toStdString();
  // The password's nine characters become nine x's, and the rest of the connection string stays as
  // given.
  EXPECT_TRUE(arguments.contains("Server=127.0.0.1;PWD=xxxxxxxxx;UID=kvt")) << arguments.toStdString();
}

// The way that never shows it: the connection string from a file or from standard input.
TEST_F(KvtReportProcess, TheConnectionStringComesFromAFileOrStandardInput) {
  const QString dsn = "Provider=SQLite;Data Source=" + QString::fromStdString(db->temp.file("kvt.db"));
  const QStringList report{"duration", "--syntax", "SQLite", "--format", "csv"};
  const TRun expected = run(report);
  ASSERT_EQ(expected.exitCode, 0) << expected.err.toStdString();
  testing::TTempDir dir;
  // The file ends in a newline, which must not become part of the connection string.
  const QString file = QString::fromStdString(dir.write("dsn", (dsn + "\n").toStdString()));
  const TRun fromFile = run(QStringList(report) << "--dsn-file" << file, false);
  EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
  EXPECT_EQ(fromFile.out, expected.out);

  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home.file("config")));
  environment.insert("KVT_HOME", QString::fromStdString(home.file("data")) + "/");
  process.setProcessEnvironment(environment);
  // "-" makes kvtreport read the connection string from standard input. Closing the write channel
  // ends that input.
  process.start(KVT_BINARY_DIR "/tools/kvtreport/kvtreport", QStringList(report) << "--dsn-file" << "-");
  process.write((dsn + "\n").toUtf8());
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), expected.out);

  // run adds --dsn here, so the two sources are given together and must be rejected.
  const TRun both = run(QStringList(report) << "--dsn-file" << file);
  EXPECT_EQ(both.exitCode, 1);
  EXPECT_TRUE(both.err.contains("ERROR: Give --dsn or --dsn-file, not both.")) << both.err.toStdString();
  // A path that does not exist must fail with the path named in the message.
  const TRun missing = run(QStringList(report) << "--dsn-file" << file + ".none", false);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains("ERROR: --dsn-file: cannot read \"" + file + ".none\"")) << missing.err.toStdString();
}

TEST_F(KvtReportProcess, HelpListsTheReportsAndFilters) {
  const TRun help = run({"--help"}, false);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.contains("kvtreport message <id>")) << help.out.toStdString();
  EXPECT_TRUE(help.out.contains("--group-by")) << help.out.toStdString();
}

// Each case gives the arguments, whether run adds the shared DSN, and the start of the expected
// error text.
TEST_F(KvtReportProcess, BadOptionsAndAMissingDatabaseFail) {
  const struct {
    QStringList arguments;
    bool dsn;
    const char* message;
  } cases[] = {
      {{}, true, "ERROR: No report given"},
      {{"weekly"}, true, "ERROR: Unknown report \"weekly\"."},
      {{"global", "--bogus"}, true, "ERROR: Unknown option 'bogus'."},
      {{"global", "--group-by", "year"}, true, "ERROR: --group-by: \"year\" is not hour, day, week or month."},
      {{"global", "--from", "31/01/2007"}, true, "ERROR: --from: \"31/01/2007\" is not a day (yyyy-mm-dd)."},
      {{"global", "--format", "xml"}, true, "ERROR: --format: \"xml\" is not table, csv or json."},
      {{"domains", "--direction", "up"}, true, "ERROR: --direction: \"up\" is not received or sent."},
      {{"smtp-search", "--limit", "many"}, true, "ERROR: --limit: \"many\" is not a number of rows."},
      {{"message"}, true, "ERROR: message: give one message ID."},
      {{"message", "no-such-id"}, true, "ERROR: No message with the ID \"no-such-id\"."},
      {{"global", "--syntax", "Oracle", "--dsn", "Provider=SQLite;Data Source=x.db"}, false, "ERROR: SQLSyntax: Invalid value."},
      {{"global", "--dsn", "Provider=SQLite;Data Source=/nonexistent/kvt.db", "--syntax", "SQLite"}, false,
       "ERROR: The database \"/nonexistent/kvt.db\" does not exist."},
      // No settings: KVT's default database in the data folder, which does not exist here.
      {{"global"}, false, "ERROR: The database \""},
  };
  // Every failure exits with 1, starts standard error with its message and prints nothing on
  // standard output.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const TRun r = run(c.arguments, c.dsn);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(c.message)) << r.err.toStdString();
    EXPECT_EQ(r.out, "") << "a redirected report gets no error text";
  }
}

}  // namespace
}  // namespace kvt
