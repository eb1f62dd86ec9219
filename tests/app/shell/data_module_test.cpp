/*
 * Tests the data module TDM. A first start with nothing stored opens the default SQLite file in
 * the data folder and saves its DSN and dialect, and later starts read them back. Failures of the
 * open or of the after-connect statement are reported while the remaining start-up steps still
 * run. Domain rebuilds, date-range storage and server lists are exercised on a temporary SQLite
 * file, along with the free helpers that turn codes into text, join WHERE conditions, copy a model
 * as tab-separated text and list files by mask.
 */
#include "app/shell/data_module.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStandardItemModel>
#include <fstream>
#include <optional>

#include "core/kvt_error.h"
#include "core/log_file.h"
#include "db/table_statements.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::TTempDir;

// Returns the message of a std::exception thrown by action, or "(no error)" when nothing is
// thrown. Any other thrown type passes through to the test.
std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// A SQLite connection string for a file inside the test's temporary folder.
QString sqliteString(const TTempDir& dir, const char* name = "test.db") {
  return "Provider=SQLite;Data Source=" + QString::fromStdString(dir.file(name));
}

// Every test starts as a first run: no settings, the default dialect, no files of its own.
class DataModuleTest : public ::testing::Test {
 protected:
  // Clears the stored settings and deletes the default database with its WAL and SHM companions
  // and the configuration file, so each test takes the first-run path.
  void SetUp() override {
    const auto settings = OpenUserSettings();
    settings->clear();
    settings->sync();
    const QString folder = QString::fromStdString(DataFolder());
    for (const char* name : {"kvt.db", "kvt.db-wal", "kvt.db-shm", "kvt.cfg"}) QFile::remove(folder + name);
  }

  TTempDir dir;
};

TEST_F(DataModuleTest, AFirstRunOpensTheEmbeddedDefaultAndRemembersIt) {
  TDM dm;
  dm.DataModuleCreate();
  // DM() returns the module that DataModuleCreate just set up.
  EXPECT_EQ(&DM(), &dm);
  EXPECT_EQ(dm.SQLSyntax(), ssSQLite);
  EXPECT_EQ(dm.cnn.Syntax(), ssSQLite);
  EXPECT_TRUE(dm.StartedWithoutStoredDSN());
  EXPECT_EQ(dm.DSN(), "Provider=SQLite;Data Source=" + QString::fromStdString(DataFolder()) + "kvt.db");
  EXPECT_TRUE(dm.cnn.IsOpen());
  EXPECT_EQ(dm.DomainList.Method(), dgmNone);
  EXPECT_FALSE(dm.WhoIs.IPWhoIs.isEmpty()) << "the shipped kvt.cfg is copied and read";

  const auto settings = OpenUserSettings();
  EXPECT_EQ(settings->value("DSN").toString(), dm.DSN());
  EXPECT_EQ(settings->value("SQLsyntax").toInt(), ssSQLite);
  // Only the permission bits are compared; 0600 means read and write for the owner alone.
  struct stat info {};
  ASSERT_EQ(stat(settings->fileName().toLocal8Bit().constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600) << "the settings hold passwords";
}

TEST_F(DataModuleTest, SettingsAreWrittenOnConnectAndReadBackAtTheNextStart) {
  const QString dsn = sqliteString(dir);
  {
    TDM dm;
    dm.DomainList.SetMethod(dgmURL);
    dm.DomainList.SetURL("http://intranet.example/domains");
    dm.DomainList.SetFileName("/etc/mail/domains");
    dm.SetConnectionString(dsn);  // a successful connect saves the settings
    dm.WriteSetting("LastUsedServer", "srv1");
  }
  TDM dm;
  // The dialect set before start-up is overridden by the stored one.
  dm.SetSQLSyntax(ssMySQL);  // the stored setting wins
  dm.DataModuleCreate();
  EXPECT_EQ(dm.SQLSyntax(), ssSQLite);
  EXPECT_EQ(dm.cnn.Syntax(), ssSQLite);
  EXPECT_EQ(dm.DSN(), dsn);
  EXPECT_FALSE(dm.StartedWithoutStoredDSN());
  EXPECT_TRUE(dm.cnn.IsOpen());
  EXPECT_EQ(dm.DomainList.Method(), dgmURL);
  EXPECT_EQ(dm.DomainList.URL(), "http://intranet.example/domains");
  EXPECT_EQ(dm.DomainList.FileName(), "/etc/mail/domains");
  EXPECT_EQ(dm.ReadSetting("LastUsedServer"), "srv1");
  // An unknown key reads back as an empty string.
  EXPECT_EQ(dm.ReadSetting("NoSuchValue"), "");
}

TEST_F(DataModuleTest,
       ASyntaxChangeWithoutNewSourceKeepsTheOldStringAndTheFailedStartStillRunsTheOtherSteps) {
  const QString dsn = sqliteString(dir);
  {
    TDM dm;
    dm.SetConnectionString(dsn);
    // The import window's syntax change: the string is cleared, but a cleared string is not saved.
    dm.SetSQLSyntax(ssMySQL);
    dm.SetConnectionString("");
    EXPECT_FALSE(dm.cnn.IsOpen());
    dm.SaveSettings();
  }
  TDM dm;
  // MySQL's after-connect statement does not run on the SQLite file: the start-up reports it.
  const std::string error = errorOf([&] { dm.DataModuleCreate(); });
  EXPECT_NE(error.find("sql_mode"), std::string::npos) << error;
  EXPECT_EQ(dm.SQLSyntax(), ssMySQL);
  EXPECT_EQ(dm.DSN(), dsn);
  EXPECT_FALSE(dm.cnn.IsOpen());
  // The configuration is still read after the failed connect, which is one of the start-up's other
  // steps.
  EXPECT_FALSE(dm.WhoIs.IPWhoIs.isEmpty());
}

TEST_F(DataModuleTest, AStringWhoseDialectStatementsFailIsRememberedWithItsSyntax) {
  const QString dsn = sqliteString(dir);
  {
    TDM dm;
    // MySQL chosen in the import window, then a SQLite file as its data source: the file opens,
    // MySQL's after-connect statement fails on it.
    dm.SetSQLSyntax(ssMySQL);
    const std::string error = errorOf([&] { dm.SetConnectionString(dsn); });
    EXPECT_NE(error.find("SET SESSION sql_mode=\"REAL_AS_FLOAT\""), std::string::npos) << error;
    EXPECT_FALSE(dm.cnn.IsOpen());
    const auto settings = OpenUserSettings();
    // The string and the MySQL syntax are stored even though the connect failed, so the next start
    // repeats the same failure.
    EXPECT_EQ(settings->value("DSN").toString(), dsn);
    EXPECT_EQ(settings->value("SQLsyntax").toInt(), ssMySQL);
  }
  TDM dm;
  EXPECT_NE(errorOf([&] { dm.DataModuleCreate(); }).find("sql_mode"), std::string::npos);
  EXPECT_EQ(dm.SQLSyntax(), ssMySQL);
  EXPECT_EQ(dm.DSN(), dsn);
}

TEST_F(DataModuleTest, ADatabaseFileThatIsNotOneIsNamedAndKept) {
  const std::string file = DataFolder() + "kvt.db";
  const std::string bytes = "not a database, but the user's file\n";
  // Non-database bytes placed at the default path, where a first start would open it.
  std::ofstream(file, std::ios::binary) << bytes;
  TDM dm;
  const QString error = QString::fromStdString(errorOf([&] { dm.DataModuleCreate(); }));
  EXPECT_TRUE(error.startsWith("The database file \"" + QString::fromStdString(file) + "\" cannot be used.\n"))
      << error.toStdString();
  EXPECT_TRUE(error.contains("file is not a database")) << error.toStdString();
  EXPECT_TRUE(error.endsWith("\n\nChoose another database in the import window, or move the file aside: KVT then "
                             "starts a new, empty one in its place."))
      << error.toStdString();
  EXPECT_FALSE(dm.cnn.IsOpen());
  // The file is left byte for byte as it was.
  EXPECT_EQ(testing::ReadFileBytes(file), bytes);
  // A server's errors name their database already and stay as they are.
  EXPECT_EQ(DatabaseOpenErrorText("Provider=MSDASQL.1;Extended Properties=\"DSN=x\"", "Cannot open database"),
            "Cannot open database");
}

TEST_F(DataModuleTest, WithAnotherDialectAndNothingStoredTheModuleStaysUnconnected) {
  auto settings = OpenUserSettings();
  // Only a non-SQLite dialect is stored: the default SQLite file is not opened for it, so the DSN
  // stays empty.
  settings->setValue("SQLsyntax", ssMySQL);
  settings->sync();
  TDM dm;
  dm.DataModuleCreate();
  EXPECT_EQ(dm.SQLSyntax(), ssMySQL);
  EXPECT_TRUE(dm.DSN().isEmpty());
  EXPECT_FALSE(dm.cnn.IsOpen());
  EXPECT_EQ(errorOf([&] { dm.EnsureConnected(); }), "No database connection is configured.");
}

TEST_F(DataModuleTest, RebuildingTheDomainsTableReopensAClosedConnectionAndAnswersInTheBackground) {
  TDM dm;
  dm.SetConnectionString(sqliteString(dir));
  // The connection is closed before the rebuild so the rebuild has to reopen it.
  dm.cnn.Close();
  dm.DomainList.SetFileName(QString::fromStdString(dir.write("domains.txt", "a.example\nb.example\n")));
  dm.DomainList.SetMethod(dgmFile);
  QObject context;
  std::optional<QString> answer;
  // The callback form returns before the answer arrives; the connection is already reopened when
  // it returns.
  dm.RebuildDomainsTable(&context, [&answer](const QString& error) { answer = error; });
  EXPECT_TRUE(dm.cnn.IsOpen());
  // The statement queued after the rebuild sees the whole table.
  EXPECT_EQ(dm.cnn.Query("SELECT Count(*) FROM domains").rows.at(0).at(0).toInt(), 2);
  QElapsedTimer waited;
  waited.start();
  while (!answer && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // An empty error text means the rebuild succeeded; the optional compares equal to an empty
  // QString only once it holds one.
  EXPECT_EQ(answer, QString());
}

TEST_F(DataModuleTest, TheWaitingRebuildReturnsWithTheTableCommittedForOtherConnections) {
  TDM dm;
  dm.SetConnectionString(sqliteString(dir));
  dm.DomainList.SetFileName(QString::fromStdString(dir.write("domains.txt", "a.example\nb.example\n")));
  dm.DomainList.SetMethod(dgmFile);
  // The form without a callback waits until the rebuild is done.
  dm.RebuildDomainsTable();
  // A window reading through a connection of its own sees the whole table at once.
  Connection other;
  other.Open(sqliteString(dir), ssSQLite);
  EXPECT_EQ(other.Query("SELECT Count(*) FROM domains").rows.at(0).at(0).toInt(), 2);
  other.Close();

  // With no string and the SQLite dialect there is no connection, and the rebuild fails with the
  // configuration message.
  dm.SetConnectionString(QString());
  dm.SetSQLSyntax(ssSQLite);
  EXPECT_EQ(errorOf([&] { dm.RebuildDomainsTable(); }), "No database connection is configured.");
}

TEST_F(DataModuleTest, TheDateRangeIsStoredAsDayNumbersAndOnlyPositiveDaysAreLoaded) {
  TDM dm;
  QDate from(2000, 1, 1), to(2000, 1, 2);
  dm.LoadDateRange(from, to);
  EXPECT_EQ(from, QDate(2000, 1, 1)) << "nothing stored";

  dm.SaveDateRange(QDate(2007, 1, 31), QDate(2007, 2, 28));
  // The first day of the range is stored as the integer 39113.
  EXPECT_EQ(OpenUserSettings()->value("DateFrom").toInt(), 39113);
  dm.LoadDateRange(from, to);
  EXPECT_EQ(from, QDate(2007, 1, 31));
  EXPECT_EQ(to, QDate(2007, 2, 28));

  // A day number of 0 is not positive, so LoadDateRange leaves to unchanged.
  dm.WriteSetting("DateTo", "0");
  to = QDate(2001, 1, 1);
  dm.LoadDateRange(from, to);
  EXPECT_EQ(to, QDate(2001, 1, 1));
}

// The range is written on a thread of its own; it is in the file once the data module is gone.
TEST_F(DataModuleTest, TheDateRangeIsInTheFileWhenTheDataModuleIsGone) {
  const QString fileName = OpenUserSettings()->fileName();
  {
    TDM dm;
    dm.SaveDateRange(QDate(2007, 1, 31), QDate(2007, 2, 28));
    // The second save must be what ends up in the file; the earlier write must not land after it.
    dm.SaveDateRange(QDate(2008, 3, 1), QDate(2008, 3, 2));
  }
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.contains("DateFrom=" + QString::number(DayNumberOf(QDate(2008, 3, 1))))) << text.toStdString();
  EXPECT_TRUE(text.contains("DateTo=" + QString::number(DayNumberOf(QDate(2008, 3, 2))))) << text.toStdString();
}

TEST_F(DataModuleTest, ServerNamesAreListedOnceWhateverTheirCase) {
  TDM dm;
  dm.SetConnectionString(sqliteString(dir));
  CreateLogTables(dm.cnn);
  for (const char* name : {"main", "MAIN", "back", "Main", "back"})
    dm.cnn.Execute(QString("INSERT INTO smtp(lg_Server) VALUES('%1')").arg(name));
  // ServerListStatement builds the query for one log type's table and ServerNamesOf turns its
  // result into names.
  const auto serversOf = [&dm](TLogType logType) {
    return TDM::ServerNamesOf(dm.cnn.Query(TDM::ServerListStatement(logType)));
  };
  const QStringList servers = serversOf(ltSMTP);
  // The three spellings of main and the two rows of back give two names.
  ASSERT_EQ(servers.size(), 2) << servers.join(",").toStdString();
  EXPECT_TRUE(servers.contains("back"));
  // Which spelling of main is kept is not fixed, only that exactly one is.
  EXPECT_EQ(servers.filter("main", Qt::CaseInsensitive).size(), 1);
  // Nothing was inserted into the POP3 table, so its list is empty.
  EXPECT_TRUE(serversOf(ltPOP3).isEmpty());
}

// When convert throws TError, its message is compared with expected instead.
struct TextCase {
  const char* name;
  std::function<QString()> convert;
  const char* expected;  // the text, or the error's message
};

TEST(CodeTexts, ConvertCodesOrFailWithTheirMessage) {
  // Result codes outside 0 to 15 throw a range-check error, while POP3 code 2 gives empty text.
  // Code letters are trimmed and matched in any case. For durations, -125 gives minutes -2 and
  // seconds -5. -3725 has hours -1, which is not above 0, so it prints like -125 because minutes
  // are taken modulo 60.
  const TextCase cases[] = {
      {"result 0", [] { return ResultCodeText(0); }, "Processed"},
      {"result 1", [] { return ResultCodeText(1); }, "Succeeded"},
      {"result 14", [] { return ResultCodeText(14); }, "Mail Size"},
      {"result 15", [] { return ResultCodeText(15); }, "Catch All"},
      {"result 16", [] { return ResultCodeText(16); }, "Range check error"},
      {"result -1", [] { return ResultCodeText(-1); }, "Range check error"},
      {"pop3 0", [] { return POP3ResultText(0); }, "Success"},
      {"pop3 1", [] { return POP3ResultText(1); }, "Password failure"},
      {"pop3 2", [] { return POP3ResultText(2); }, ""},
      {"cmd n", [] { return CmdCodeToString(" n "); }, "(none)"},
      {"cmd S", [] { return CmdCodeToString("S"); }, "Succeeded"},
      {"cmd f", [] { return CmdCodeToString("f"); }, "Failed"},
      {"cmd Y", [] { return CmdCodeToString("Y"); }, "CmdCodeToString: invalid value"},
      {"scan N", [] { return ScanCodeToString("N"); }, "(none)"},
      {"scan prot", [] { return ScanCodeToString("prot"); }, "Protocol"},
      {"scan PORT", [] { return ScanCodeToString("PORT "); }, "Port"},
      {"scan X", [] { return ScanCodeToString("X"); }, "CmdCodeToString: invalid value"},
      {"yn y", [] { return YNToString("y"); }, "Yes"},
      {"yn N", [] { return YNToString("N"); }, "No"},
      {"yn S", [] { return YNToString("S"); }, "YNToString: invalid value"},
      {"field smtp", [] { return GetDisplayFieldName(ltSMTP, "lg_FromAccount"); }, "FROMACCOUNT"},
      {"field smtp key", [] { return GetDisplayFieldName(ltSMTP, "lg_AI"); }, "AI"},
      {"field pop3", [] { return GetDisplayFieldName(ltPOP3, " pop_Account "); }, "ACCOUNT"},
      {"field as", [] { return GetDisplayFieldName(ltAntiSpam, "as_Score"); }, "SCORE"},
      {"field av", [] { return GetDisplayFieldName(ltAntiVirus, "av_VirusName"); }, "VIRUSNAME"},
      {"field 4", [] { return GetDisplayFieldName(4, "lg_AI"); }, "GetDisplayFieldName: not implemented"},
      {"duration 0", [] { return DurationToString(0, ":"); }, "00:00"},
      {"duration 125", [] { return DurationToString(125, ":"); }, "02:05"},
      {"duration 3599", [] { return DurationToString(3599, ":"); }, "59:59"},
      {"duration 3600", [] { return DurationToString(3600, ":"); }, "01:00:00"},
      {"duration 3725", [] { return DurationToString(3725, ":"); }, "01:02:05"},
      {"duration 100 h", [] { return DurationToString(360000, ":"); }, "100:00:00"},
      {"duration dot", [] { return DurationToString(3725, "."); }, "01.02.05"},
      // A session whose end precedes its start: each part as "%.2d" writes it, hours only above 0.
      {"duration -5", [] { return DurationToString(-5, ":"); }, "00:-05"},
      {"duration -125", [] { return DurationToString(-125, ":"); }, "-02:-05"},
      {"duration -3725", [] { return DurationToString(-3725, ":"); }, "-02:-05"},
      {"duration -600", [] { return DurationToString(-600, ":"); }, "-10:00"},
  };
  // Only TError is caught; any other exception fails the test.
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    QString text;
    try {
      text = c.convert();
    } catch (const TError& e) {
      text = e.what();
    }
    EXPECT_EQ(text.toStdString(), c.expected);
  }
}

TEST(CodeTexts, TheResultCodesAreTheCodesOfTheSmtpTable) {
  QStringList codes;
  for (int i = 0; i < kResultCodeCount; ++i) {
    // Each entry's Index equals its position in ResultCodes.
    EXPECT_EQ(ResultCodes[i].Index, i);
    codes.append(ResultCodes[i].Code);
  }
  EXPECT_EQ(codes.join(","), "OK,DNSBL,ANA,AV,AS,DBF,SDME,SCAN,TARP,WDNR,UNK,CNC,ERROR,MS,CA");
}

// The cases show that the text is trimmed and read in any case, that "0" reads as true and "1" as
// false, and that a recognised word followed by more characters is false.
TEST(CodeTexts, TextToBoolReadsTheConfigurationFlags) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {
      {"True", true}, {" yes ", true},  {"y", true},  {"S", true},   {"si", true}, {"0", true},
      {"ok", true},   {"False", false}, {"1", false}, {"no", false}, {"", false},  {"TRUE1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToBool(c.text), c.expected);
  }
}

TEST(CodeTexts, TheTimeSeparatorComesFromTheLocale) {
  // A default-constructed QLocale copies the current default, which is restored at the end so
  // later tests keep it.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(TimeSeparator(), ":");
  QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
  EXPECT_EQ(TimeSeparator(), ".");
  QLocale::setDefault(saved);
}

// An empty list gives an empty string with no WHERE keyword.
TEST(WhereStrings, ConditionsAreJoinedWithAnd) {
  struct Case {
    TWHEREStrings conditions;
    const char* expected;
  } cases[] = {
      {{}, ""},
      {{"lg_Size>0"}, "WHERE lg_Size>0"},
      {{"A", "B"}, "WHERE A AND B"},
      {{"A", "B", "C"}, "WHERE A AND B AND C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.conditions.WhereClause().toStdString(), c.expected);
  }
}

TEST(DataSetCopy, HeadersAndRowsAreTabSeparatedLines) {
  QStandardItemModel model(2, 3);
  model.setHorizontalHeaderLabels({"Date", "From", "Size"});
  const char* cells[2][3] = {{"2007-01-31", "a@b.example", "1024"}, {"2007-02-01", "", "7"}};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column)
      model.setItem(row, column, new QStandardItem(cells[row][column]));

  // Header first, one line per row, and no line end after the last row.
  EXPECT_EQ(DataSetText(model).toStdString(),
            "Date\tFrom\tSize\n2007-01-31\ta@b.example\t1024\n2007-02-01\t\t7");
  // The column argument limits the text to that single column, header included.
  EXPECT_EQ(DataSetText(model, 2).toStdString(), "Size\n1024\n7");

  QGuiApplication::clipboard()->setText("old");
  CopyDataSetToClipboard(model, 1);
  // The last row's From cell is empty, so the copied text ends with a line end followed by
  // nothing.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "From\na@b.example\n");
}

// Matching ignores case (p20050101.LOG is listed) and returns full paths. The folder sub.log is
// skipped even though its name matches, and a missing folder gives an empty list.
TEST(FileList, FilesMatchingTheMaskWithTheirFolderAndNoFolders) {
  TTempDir dir;
  for (const char* name : {"s20050101.log", "p20050101.LOG", "notes.txt", "sub.log/inner.log"})
    dir.write(name, "x");
  const QString folder = QString::fromStdString(dir.path().string()) + "/";
  QStringList files = GetFileList(folder + "*.log");
  // Sorted because the order of the returned files is not fixed.
  files.sort();
  EXPECT_EQ(files, (QStringList{folder + "p20050101.LOG", folder + "s20050101.log"}));
  EXPECT_TRUE(GetFileList(folder + "missing/*.log").isEmpty());
}

}  // namespace
}  // namespace kvt
