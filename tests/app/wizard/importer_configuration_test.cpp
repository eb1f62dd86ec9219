/*
 * Checks the text form of TImporterConfiguration. WriteConfiguration turns a configuration into
 * lines, ConfigurationLines and ReadConfiguration parse text onto an existing configuration, and
 * SaveConfigurationText and ReadConfigurationFile move that text to and from disk. Reading
 * overwrites only the settings whose lines it meets, so the configuration passed in supplies
 * everything else. The tests pin the exact default text, a full round trip, the lenient reading
 * rules, and that a bad value silently stops the reading at its line.
 */
#include "app/wizard/importer_configuration.h"

#include <gtest/gtest.h>

#include <QFile>

#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// Joins the written lines with CRLF and adds one more at the end, the same shape that saved files
// have.
QString Text(const TImporterConfiguration& configuration) {
  return WriteConfiguration(configuration).join("\r\n") + "\r\n";
}

// Takes the configuration by value and reads onto it, so a test can seed the values that text
// lacking those lines must leave alone.
TImporterConfiguration Read(const QString& text, TImporterConfiguration configuration = {}) {
  ReadConfiguration(ConfigurationLines(text), configuration);
  return configuration;
}

TEST(ImporterConfigurationTest, DefaultText) {
  TImporterConfiguration configuration;
  configuration.dsn = "Provider=SQLite;Data Source=/d/kvt.db";
  configuration.sqlSyntax = ssSQLite;
  // The default text: FILENAME=YESTERDAY, all four log types listed with a trailing space, seven
  // days for deletion, empty report log types, and an empty SQL section for each log type, every
  // section followed by a blank line.
  EXPECT_EQ(Text(configuration),
            "[GENERAL]\r\nDSN=Provider=SQLite;Data Source=/d/kvt.db\r\nFILENAME=YESTERDAY\r\nLOGBASEDIR=\r\n"
            "IMPORTDETAILS=YES\r\nLOGTYPES=SMTP POP3 AS AV \r\nREADORLIXSETTINGS=NO\r\nUSELOGSPANNAMES=NO\r\n"
            "DELETEOLDERTHANDAYS=7\r\nEMPTYTABLES=NO\r\nSQLSYNTAX=SQLite\r\n\r\n"
            "[STATS]\r\nHOST=127.0.0.1\r\nPORT=25\r\nMAILTO=\r\nMAILFROM=kvtimp@mailserver.internal\r\nLOGTYPES=\r\n\r\n"
            "[SQLBEFOREDELETESMTP]\r\n\r\n[SQLBEFOREDELETEPOP3]\r\n\r\n[SQLBEFOREDELETEAS]\r\n\r\n"
            "[SQLBEFOREDELETEAV]\r\n\r\n");
  configuration.sqlSyntax = ssMySQL;
  // MySQL is written in capitals as MYSQL, while SQLite keeps its mixed case.
  EXPECT_TRUE(Text(configuration).contains("\r\nSQLSYNTAX=MYSQL\r\n"));
}

// Every field gets a value other than its default; writing, reading back and writing again must
// give the very same text.
TEST(ImporterConfigurationTest, EverySettingSurvivesTheRoundTrip) {
  TImporterConfiguration written;
  written.sqlSyntax = ssMSSQLServer;
  // The DSN holds further "=" signs, so only the first "=" of a line may split the key from the
  // value.
  written.dsn = "Provider=SQLOLEDB.1;Password=a=b;Data Source=srv";
  written.fileChoice = TImporterConfiguration::fcFile;
  written.fileName = "/logs/s20070131.log";
  written.baseLogDirectory = "/var/log/orlix/";
  written.logTypes = {false, true, true, false};
  written.importLogDetails = false;
  written.useSpanLogFilenames = true;
  written.readOrlixSettings = true;
  written.deleteDaysOlderThanDays = 30;
  written.emptyTableBeforeImport = true;
  written.reimport = true;
  written.host = "mail.example.internal";
  written.port = 2525;
  written.mailTo = "a@x.internal,b@x.internal";
  written.mailFrom = "me@x.internal";
  written.reportLogTypes = {true, false, false, true};
  written.sqlBeforeDelete[ltSMTP] = QStringList{"DELETE FROM x", "  WHERE y=1"};
  written.sqlBeforeDelete[ltAntiVirus] = QStringList{"UPDATE antivirus SET av_Server='a'"};
  const QString text = Text(written);
  // REIMPORT appears only when set, and then right after EMPTYTABLES and before SQLSYNTAX.
  EXPECT_TRUE(text.contains("\r\nEMPTYTABLES=YES\r\nREIMPORT=YES\r\nSQLSYNTAX=")) << text.toStdString();
  EXPECT_EQ(Text(Read(text)), text);
  EXPECT_TRUE(Read(text).reimport);
  const TImporterConfiguration read = Read(text);
  EXPECT_EQ(read.sqlBeforeDelete[ltSMTP], written.sqlBeforeDelete[ltSMTP]);
  EXPECT_EQ(read.dsn, written.dsn) << "a value may hold \"=\"";

  // TODAY and YESTERDAY come back as their choices, not as a file name.
  for (auto choice : {TImporterConfiguration::fcToday, TImporterConfiguration::fcYesterday}) {
    written.fileChoice = choice;
    EXPECT_EQ(Read(Text(written)).fileChoice, choice);
  }
  written.fileChoice = TImporterConfiguration::fcNone;
  // With no choice made, no FILENAME line is written at all.
  EXPECT_FALSE(Text(written).contains("FILENAME"));
}

TEST(ImporterConfigurationTest, ReadingRules) {
  // An unchecked "Delete days older than" writes no line; reading that text leaves the box alone.
  TImporterConfiguration unchecked;
  unchecked.deleteDaysOlderThan = false;
  EXPECT_FALSE(Text(unchecked).contains("DELETEOLDERTHANDAYS"));
  // Text without the line leaves the box as the target had it (checked by default, unchecked when
  // seeded unchecked), while text that has the line checks it.
  EXPECT_TRUE(Read(Text(unchecked)).deleteDaysOlderThan);
  EXPECT_FALSE(Read(Text(unchecked), unchecked).deleteDaysOlderThan);
  EXPECT_TRUE(Read(Text(TImporterConfiguration{}), unchecked).deleteDaysOlderThan);

  // Only the capitalised keywords are choices; "today" in lower case is taken as a file name.
  const TImporterConfiguration today = Read("[GENERAL]\nFILENAME=today\n");
  EXPECT_EQ(today.fileChoice, TImporterConfiguration::fcFile);
  EXPECT_EQ(today.fileName, "today");

  // Section and key names ignore case and the spaces around "=", and log type names are found
  // anywhere in the value, with or without separators; "POP3AS" sets both POP3 and AS. They are
  // written back separated by spaces with a trailing one.
  const TImporterConfiguration types = Read("[general]\nLogTypes = SMTP,AV\n[STATS]\nLOGTYPES=POP3AS\n");
  EXPECT_EQ(types.logTypes, (std::array<bool, 4>{true, false, false, true}));
  EXPECT_EQ(types.reportLogTypes, (std::array<bool, 4>{false, true, true, false}));
  EXPECT_TRUE(Text(types).contains("\r\nLOGTYPES=SMTP AV \r\n"));
  // Log type names, unlike keys, are matched by case: "smtp" sets no type.
  EXPECT_EQ(Read("[GENERAL]\nLOGTYPES=smtp\n").logTypes, (std::array<bool, 4>{false, false, false, false}));

  // "si" does not count as yes, while "y" and "True" do; each is written back as YES or NO.
  const TImporterConfiguration si = Read("[GENERAL]\nIMPORTDETAILS=si\nUSELOGSPANNAMES=y\nEMPTYTABLES=True\n");
  EXPECT_FALSE(si.importLogDetails);
  EXPECT_TRUE(si.useSpanLogFilenames);
  EXPECT_TRUE(si.emptyTableBeforeImport);
  EXPECT_TRUE(Text(si).contains("\r\nIMPORTDETAILS=NO\r\n"));

  // The log folder is trimmed and gets a trailing slash; an empty value keeps the folder already
  // set.
  EXPECT_EQ(Read("[GENERAL]\nLOGBASEDIR= /var/log \n").baseLogDirectory, "/var/log/");
  TImporterConfiguration withFolder;
  withFolder.baseLogDirectory = "/kept/";
  EXPECT_EQ(Read("[GENERAL]\nLOGBASEDIR=\n", withFolder).baseLogDirectory, "/kept/");
  // Lines before any section belong to none and are skipped.
  EXPECT_EQ(Read("DSN=before\n[GENERAL]\n").dsn, "") << "lines before the first section are ignored";
  // The syntax name, unlike the FILENAME keywords, is matched without regard to case.
  EXPECT_EQ(Read("[GENERAL]\nSQLSYNTAX=mysql\n").sqlSyntax, ssMySQL);
}

// Each text holds one value that cannot be read: a port that is not a number, a syntax name, or a
// day count in words. Reading stops there without an error: the lines before it are applied, the
// bad setting keeps its earlier value, and nothing after it is read.
TEST(ImporterConfigurationTest, AFailingLineEndsTheReadingSilently) {
  struct TCase {
    const char* text;
    const char* what;
  };
  const TCase cases[] = {
      {"[GENERAL]\nDSN=a\n[STATS]\nHOST=h\nPORT=2x\nMAILTO=m\n[SQLBEFOREDELETESMTP]\nDELETE\n", "PORT"},
      {"[GENERAL]\nDSN=a\n[STATS]\nHOST=h\nSQLSYNTAX=none\n[GENERAL]\nSQLSYNTAX=Oracle\n[STATS]\nMAILTO=m\n"
       "[SQLBEFOREDELETESMTP]\nDELETE\n",
       "SQLSYNTAX"},
      {"[GENERAL]\nDSN=a\n[STATS]\nHOST=h\n[GENERAL]\nDELETEOLDERTHANDAYS=seven\n[STATS]\nMAILTO=m\n"
       "[SQLBEFOREDELETESMTP]\nDELETE\n",
       "DELETEOLDERTHANDAYS"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TImporterConfiguration before;
    // Seeded so that an SQL section read after the bad line would show by replacing this list.
    before.sqlBeforeDelete[ltSMTP] = QStringList{"kept"};
    const TImporterConfiguration read = Read(c.text, before);
    EXPECT_EQ(read.dsn, "a");
    EXPECT_EQ(read.host, "h");
    EXPECT_EQ(read.port, 25);
    EXPECT_EQ(read.mailTo, "");
    EXPECT_EQ(read.sqlSyntax, before.sqlSyntax);
    EXPECT_EQ(read.deleteDaysOlderThanDays, 7);
    EXPECT_EQ(read.sqlBeforeDelete[ltSMTP], QStringList{"kept"});
  }
}

// In an SQL section, lines that are blank or start with ";" after leading spaces are dropped, and
// the rest become statements with their spaces kept. A bracketed line with spaces inside is not a
// section header, so it is SQL too. A section present in the text replaces the old list; a section
// it lacks keeps its own.
TEST(ImporterConfigurationTest, SqlSectionsSkipBlankAndCommentLines) {
  TImporterConfiguration before;
  before.sqlBeforeDelete[ltPOP3] = QStringList{"old"};
  before.sqlBeforeDelete[ltAntiSpam] = QStringList{"untouched"};
  const TImporterConfiguration read = Read(
      "[SQLBEFOREDELETEPOP3]\n"
      "  DELETE FROM pop3  \n"
      "\n"
      "   \n"
      "; a comment\n"
      "  ;LOGTYPES=SMTP\n"
      "WHERE pop_Account='x'\n"
      "[ SQLBEFOREDELETEAV ]\n",
      before);
  EXPECT_EQ(read.sqlBeforeDelete[ltPOP3],
            (QStringList{"  DELETE FROM pop3  ", "WHERE pop_Account='x'", "[ SQLBEFOREDELETEAV ]"}));
  EXPECT_EQ(read.sqlBeforeDelete[ltAntiSpam], QStringList{"untouched"});
}

// SaveConfigurationText ends each line with CRLF and grants no read or write to group or others.
// Reading a missing file changes nothing, and saving into a missing folder throws.
TEST(ImporterConfigurationTest, FilesAreCrLfAndForTheOwnerOnly) {
  testing::TTempDir dir;
  const QString path = QString::fromStdString(dir.file("run.cfg"));
  SaveConfigurationText(path, {"[GENERAL]", "DSN=x"});
  EXPECT_EQ(testing::ReadFileBytes(path.toStdString()), "[GENERAL]\r\nDSN=x\r\n");
  EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFileDevice::Permissions());
  TImporterConfiguration read;
  ReadConfigurationFile(path, read);
  EXPECT_EQ(read.dsn, "x");
  ReadConfigurationFile(QString::fromStdString(dir.file("missing.cfg")), read);
  EXPECT_EQ(read.dsn, "x");
  EXPECT_THROW(SaveConfigurationText(QString::fromStdString(dir.file("no/such/folder/run.cfg")), {"x"}), std::exception);
}

}  // namespace
}  // namespace kvt
