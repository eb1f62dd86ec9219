/*
 * Checks how TConfigFile applies the lines of a sectioned configuration to TImporterSettings, and
 * how SplitConfigLines cuts file text into those lines. Most tests feed lines straight to Apply
 * through the fixture, and Read is used where the file's own bytes matter. Failures surface as
 * TError with a fixed message, which ErrorOf returns as text for comparison. The fixture's
 * temporary folder is handed to TConfigFile as its data folder. The READORLIXSETTINGS tests show
 * that orlixapi.cfg is looked for there.
 */
#include "importer/config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/kvt_error.h"
#include "db/connection.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

class ConfigFileTest : public ::testing::Test {
 protected:
  // Each call starts from default settings, so one test can apply several independent
  // configurations.
  TImporterSettings Apply(const std::vector<std::string>& lines) {
    TImporterSettings settings;
    TConfigFile(settings, dir.path().string() + "/").Apply(lines);
    return settings;
  }

  // The message of the error that applying lines raises ("" when none).
  std::string ErrorOf(const std::vector<std::string>& lines) {
    // Only TError is caught; any other exception escapes and fails the test.
    try {
      Apply(lines);
    } catch (const TError& e) {
      return e.what();
    }
    return "";
  }

  // A member of the fixture, so the folder exists for the whole of each test.
  testing::TTempDir dir;
};

TEST_F(ConfigFileTest, GeneralKeysInAnyCaseWithValuesThatContainEquals) {
  // Keys match in any case. The value is everything after the first '=', trimmed at both ends, so
  // a DSN may itself contain '='. LOGBASEDIR gains a trailing slash, and LOGTYPES naming all four
  // types gives 15.
  const TImporterSettings s = Apply({
      "[general]",
      "dsn = Provider=MSDASQL.1;Data Source=x",
      "  FileName=  yesterday ",
      "LOGBASEDIR=/var/log/orlix",
      "LOGTYPES=SMTP POP3 AS AV ",
      "DELETEOLDERTHANDAYS=30",
      "SQLSYNTAX= mssqlserver ",
  });
  EXPECT_EQ(s.connectionString, "Provider=MSDASQL.1;Data Source=x");
  EXPECT_EQ(s.logFile, "yesterday");
  EXPECT_EQ(s.logBaseDir, "/var/log/orlix/");
  EXPECT_EQ(s.logTypes, 15);
  EXPECT_EQ(s.deleteOlderThanDays, 30);
  EXPECT_EQ(s.syntax, ssMSSQLServer);
}

TEST_F(ConfigFileTest, CommentsBlankLinesAndLinesBeforeTheFirstSectionAreSkipped) {
  // Several kinds of line are skipped without error: lines before the first section header, lines
  // starting with ';' even after spaces, blank lines, and a line with an empty key. In a SQL
  // section every other line is SQL and is appended followed by one space, so the two lines join
  // as "DELETE FROM x WHERE y=1 ". A ';' line there is still a comment.
  const TImporterSettings s = Apply({
      "COLOR=red",
      "[GENERAL]",
      ";LOGTYPES=SMTP",
      "  ; DSN=commented",
      "",
      "   ",
      "=no key",
      "LOGTYPES=POP3",
      "[SQLBEFOREDELETESMTP]",
      ";LOGTYPES=SMTP",
      "DELETE FROM x",
      "",
      "WHERE y=1",
  });
  EXPECT_EQ(s.connectionString, "");
  EXPECT_EQ(s.logTypes, kLogTypeBitPOP3);
  EXPECT_EQ(s.sqlBeforeDelete[ltSMTP], "DELETE FROM x WHERE y=1 ");
}

TEST_F(ConfigFileTest, SqlSectionsKeepLinesAsWrittenPerLogType) {
  // SQL section names match in any case and end in the log type's name. Their lines keep their own
  // spaces and gain the joining space. A type without a section stays empty.
  const TImporterSettings s = Apply({
      "[SqlBeforeDeletePop3]",
      "  UPDATE pop3 SET pop_Error='X'  ",
      "[SQLBEFOREDELETEAV]",
      "DELETE FROM antivirus",
      "[sqlbeforedeleteas]",
      "SELECT 1",
  });
  EXPECT_EQ(s.sqlBeforeDelete[ltSMTP], "");
  EXPECT_EQ(s.sqlBeforeDelete[ltPOP3], "  UPDATE pop3 SET pop_Error='X'   ");
  EXPECT_EQ(s.sqlBeforeDelete[ltAntiSpam], "SELECT 1 ");
  EXPECT_EQ(s.sqlBeforeDelete[ltAntiVirus], "DELETE FROM antivirus ");
}

TEST_F(ConfigFileTest, BooleansOnlySwitchOnExceptAsynchronousImport) {
  // For IMPORTDETAILS, EMPTYTABLES, REIMPORT and USELOGSPANNAMES a false value leaves an earlier
  // true in place, so later lines can only switch them on. ASYNCHRONOUSQUERYIMPORT takes the last
  // value either way.
  const TImporterSettings s = Apply({
      "[GENERAL]",
      "IMPORTDETAILS=si",
      "IMPORTDETAILS=no",
      "EMPTYTABLES=Y",
      "EMPTYTABLES=0",
      "USELOGSPANNAMES=true",
      "USELOGSPANNAMES=",
      "ASYNCHRONOUSQUERYIMPORT=yes",
      "ASYNCHRONOUSQUERYIMPORT=no",
      "REIMPORT=S",
      "REIMPORT=NO",
  });
  EXPECT_TRUE(s.importDetails);
  EXPECT_TRUE(s.emptyTables);
  EXPECT_TRUE(s.reimport);
  EXPECT_TRUE(s.useLogSpanNames);
  EXPECT_FALSE(s.asyncImport);
}

TEST_F(ConfigFileTest, TruthWords) {
  const struct {
    const char* value;
    bool on;
  } cases[] = {{"YES", true}, {"1", true},  {"TRUE", true}, {"Y", true},          {"SI", true},
               {"S", true},   {"s", true},  {"True", true}, {"no", false},        {"0", false},
               {"ON", false}, {"T", false}, {"2", false},   {"yes please", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Apply({"[GENERAL]", std::string("IMPORTDETAILS=") + c.value}).importDetails, c.on);
  }
}

TEST_F(ConfigFileTest, LogTypesAreSubstringsAsWritten) {
  const struct {
    const char* value;
    int types;
  } cases[] = {{"SMTPAV", kLogTypeBitSMTP | kLogTypeBitAntiVirus},
               {"smtp pop3", 0},
               {"AS", kLogTypeBitAntiSpam},
               {"POP3,AV", kLogTypeBitPOP3 | kLogTypeBitAntiVirus},
               {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Apply({"[GENERAL]", std::string("LOGTYPES=") + c.value}).logTypes, c.types);
  }
  // [GENERAL] names the whole set; the report's sections only grow.
  EXPECT_EQ(Apply({"[GENERAL]", "LOGTYPES=SMTP", "LOGTYPES=AV"}).logTypes, kLogTypeBitAntiVirus);
  // The same two lines in [STATS] add to report.logTypes instead of replacing it.
  EXPECT_EQ(Apply({"[STATS]", "LOGTYPES=SMTP", "LOGTYPES=AV"}).report.logTypes,
            kLogTypeBitSMTP | kLogTypeBitAntiVirus);
}

TEST_F(ConfigFileTest, StatsSection) {
  // A section header may have spaces around it. [STATS] keys fill only report, leaving the
  // import's own logTypes at 0, and PORT is parsed as an integer.
  const TImporterSettings s = Apply({
      " [Stats] ",
      "HOST=mail.example.com",
      "PORT=2525",
      "MAILTO=a@example.com,b@example.com",
      "MAILFROM=kvt@example.com",
      "LOGTYPES=SMTP POP3",
  });
  EXPECT_EQ(s.report.host, "mail.example.com");
  EXPECT_EQ(s.report.port, 2525);
  EXPECT_EQ(s.report.mailTo, "a@example.com,b@example.com");
  EXPECT_EQ(s.report.mailFrom, "kvt@example.com");
  EXPECT_EQ(s.report.logTypes, kLogTypeBitSMTP | kLogTypeBitPOP3);
  EXPECT_EQ(s.logTypes, 0);
}

TEST_F(ConfigFileTest, Errors) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    const char* message;
  } cases[] = {
      {"unknown key, line counted from 0",
       {"[GENERAL]", "DSN=x", "LOGTYPES=SMTP", "COLOR=red"},
       "Unknown \"COLOR=red\" in configuration at line #3."},
      {"the whole line as written",
       {"", "[STATS]", "  Colour = dark red  "},
       "Unknown \"  Colour = dark red  \" in configuration at line #2."},
      {"unknown section is a key",
       {"[GENERAL]", "[EXTRA]"},
       "Unknown \"[EXTRA]\" in configuration at line #1."},
      {"a [STATS] key in [GENERAL]",
       {"[GENERAL]", "MAILTO=a@b"},
       "Unknown \"MAILTO=a@b\" in configuration at line #1."},
      {"bad syntax", {"[GENERAL]", "SQLSYNTAX=Oracle"}, "SQLSyntax: Invalid value."},
      {"days not a number", {"[GENERAL]", "DELETEOLDERTHANDAYS=ten"}, "'ten' is not a valid integer value"},
      {"days empty", {"[GENERAL]", "DELETEOLDERTHANDAYS="}, "'' is not a valid integer value"},
      {"days too big",
       {"[GENERAL]", "DELETEOLDERTHANDAYS=99999999999"},
       "'99999999999' is not a valid integer value"},
      {"port with text", {"[STATS]", "PORT=25x"}, "'25x' is not a valid integer value"},
      {"mail server settings without the server",
       {"[GENERAL]", "READORLIXSETTINGS=YES"},
       "Mail server automation object \"OrlixCOM.APIObject\" is not available."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.lines), c.message);
  }
}

// A quoted line is shown as every other output shows a connection string: passwords masked,
// control bytes as "?", and no longer than a reader can take in.
TEST_F(ConfigFileTest, QuotedLinesHidePasswordsAndControlBytesAndStayShort) {
  // 300 characters, so the quoted line is cut to its first 200 with "..." after them.
  const std::string longKey(300, 'K');
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string message;
  } cases[] = {
      {"a DSN in the wrong section",
       {"[STATS]", "DSN=Provider=MSDASQL.1;User ID=kvt;Password=hunter2;Data Source=x"},
       "Unknown \"DSN=Provider=MSDASQL.1;User ID=kvt;Password=****;Data Source=x\" in configuration at line "
       "#1."},
      {"a password inside Extended Properties",
       {"[STATS]",
        "DSN=Provider=MSDASQL.1;Extended Properties=\"Driver={MySQL};Server=db;UID=kvt;PWD=hunter2\""},
       "Unknown \"DSN=Provider=MSDASQL.1;Extended Properties=\"Driver={MySQL};Server=db;UID=kvt;PWD=****\"\" "
       "in configuration at line #1."},
      {"an unknown key with a password",
       {"[GENERAL]", "DNS=Provider=SQLOLEDB.1;Pwd = hunter2 ;Initial Catalog=kvt"},
       "Unknown \"DNS=Provider=SQLOLEDB.1;Pwd = ****;Initial Catalog=kvt\" in configuration at line #1."},
      {"control bytes",
       {"[GENERAL]", "COLOR=\x1b[31mred\x07\x7f\tx"},
       "Unknown \"COLOR=?[31mred???x\" in configuration at line #1."},
      {"a long line",
       {"[GENERAL]", longKey + "=1"},
       "Unknown \"" + longKey.substr(0, 200) + "...\" in configuration at line #1."},
      {"Latin-1 letters stay",
       {"[GENERAL]", "FARBE=gr\xFCn"},
       "Unknown \"FARBE=gr\xFCn\" in configuration at line #1."},
      {"a number with control bytes",
       {"[GENERAL]",
        "DELETEOLDERTHANDAYS=3\x1b"
        "0"},
       "'3?0' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.lines), c.message);
  }
}

TEST_F(ConfigFileTest, AByteOrderMarkBeforeTheFirstSectionIsIgnored) {
  // SplitConfigLines drops the byte order mark only at the very start of the text, and text
  // holding only the mark gives no lines. Read goes through the same split, so the first line of
  // the file is still recognised as [GENERAL].
  EXPECT_EQ(SplitConfigLines("\xEF\xBB\xBF[GENERAL]\r\nLOGTYPES=AV"),
            (std::vector<std::string>{"[GENERAL]", "LOGTYPES=AV"}));
  EXPECT_EQ(SplitConfigLines("\xEF\xBB\xBF"), std::vector<std::string>{});
  // Only at the very start: elsewhere the bytes are part of a line.
  EXPECT_EQ(SplitConfigLines("[GENERAL]\n\xEF\xBB\xBFX"),
            (std::vector<std::string>{"[GENERAL]", "\xEF\xBB\xBFX"}));

  const std::string file =
      dir.write("bom.cfg", "\xEF\xBB\xBF[GENERAL]\r\nLOGTYPES=SMTP AV\r\nDELETEOLDERTHANDAYS=7\r\n");
  TImporterSettings settings;
  TConfigFile(settings, dir.path().string() + "/").Read(file);
  EXPECT_EQ(settings.logTypes, kLogTypeBitSMTP | kLogTypeBitAntiVirus);
  EXPECT_EQ(settings.deleteOlderThanDays, 7);
}

TEST_F(ConfigFileTest, SettingsBeforeTheFailingLineStay) {
  // Apply works line by line and stops at the first error: the DSN before it is kept, and the
  // LOGTYPES after it is never applied.
  TImporterSettings settings;
  EXPECT_THROW(TConfigFile(settings, dir.path().string() + "/")
                   .Apply({"[GENERAL]", "DSN=kept", "COLOR=red", "LOGTYPES=SMTP"}),
               TError);
  EXPECT_EQ(settings.connectionString, "kept");
  EXPECT_EQ(settings.logTypes, 0);
}

TEST_F(ConfigFileTest, MailServerSettingsAreReadWhereTheLineStands) {
  // The settings file has a ';' comment line, keys in mixed case and CRLF endings.
  // READORLIXSETTINGS reads it at the point where the line stands: the log path gains a trailing
  // slash, and a true rotation value turns useLogSpanNames on. The empty LOGBASEDIR afterwards
  // keeps the path read, while a non-empty one overrides it. A false READORLIXSETTINGS reads
  // nothing.
  dir.write("orlixapi.cfg",
            "; the mail server's settings\r\n"
            "C_System_Storage_Dir_LogPath = /var/orlix/logs\r\n"
            "c_system_logging_general_logrotation=Yes\r\n");
  const TImporterSettings fromServer =
      Apply({"[GENERAL]", "LOGBASEDIR=/before", "READORLIXSETTINGS=1", "LOGBASEDIR="});
  EXPECT_EQ(fromServer.logBaseDir, "/var/orlix/logs/");
  EXPECT_TRUE(fromServer.useLogSpanNames);

  const TImporterSettings overridden = Apply({"[GENERAL]", "READORLIXSETTINGS=yes", "LOGBASEDIR=/after/"});
  EXPECT_EQ(overridden.logBaseDir, "/after/");

  const TImporterSettings notAsked = Apply({"[GENERAL]", "READORLIXSETTINGS=no"});
  EXPECT_EQ(notAsked.logBaseDir, "");
  EXPECT_FALSE(notAsked.useLogSpanNames);
}

TEST_F(ConfigFileTest, MailServerWithoutRotationKeepsSingleFiles) {
  // A rotation value of 0 leaves useLogSpanNames off, a path already ending in a slash gets no
  // second one, and LF endings are read like CRLF.
  dir.write("orlixapi.cfg",
            "C_System_Storage_Dir_LogPath=/srv/logs/\nC_System_Logging_General_LogRotation=0\n");
  const TImporterSettings s = Apply({"[GENERAL]", "READORLIXSETTINGS=S"});
  EXPECT_EQ(s.logBaseDir, "/srv/logs/");
  EXPECT_FALSE(s.useLogSpanNames);
}

TEST_F(ConfigFileTest, FileLinesEndWithCrLfCrOrLf) {
  // CR LF, a lone CR and a lone LF each end a line, so "a\n\r\nb" gives one empty line between a
  // and b. A final line ending adds no empty line, and empty text gives no lines. Through Read,
  // the unknown key on the file's second line is reported at #1.
  EXPECT_EQ(SplitConfigLines("a\r\nb\rc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitConfigLines("a\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(SplitConfigLines(""), std::vector<std::string>{});

  const std::string file = dir.write("kvtimp.cfg", "[GENERAL]\r\nCOLOR=red\r\n");
  TImporterSettings settings;
  try {
    TConfigFile(settings, dir.path().string() + "/").Read(file);
    FAIL() << "read an unknown key";
  } catch (const TError& e) {
    EXPECT_STREQ(e.what(), "Unknown \"COLOR=red\" in configuration at line #1.");
  }
}

// kvtimp reads the file as bytes; the driver takes a database name as UTF-8. A SQLite file in a
// folder whose name is Latin-1 must still be the file opened, byte for byte.
TEST_F(ConfigFileTest, ADsnPathThatIsNotUtf8NamesTheSameBytes) {
  // The folder name holds a byte that is not valid UTF-8 and a percent sign, and the database file
  // must land in this very folder.
  const std::string folder = dir.path().string() + "/caf\xE9 50%";
  std::filesystem::create_directory(folder);
  const TImporterSettings s = Apply({"[GENERAL]", "DSN=Provider=SQLite;Data Source=" + folder + "/kvt.db"});
  const QString connectionString = QString::fromStdString(s.connectionString);
  // QString::fromStdString decodes UTF-8, so the stored value must already be valid UTF-8 for no
  // replacement character to appear.
  EXPECT_FALSE(connectionString.contains(QChar::ReplacementCharacter)) << s.connectionString;
  {
    // Scoped to this block, so the connection is gone before the folder is inspected.
    Connection connection;
    connection.Open(connectionString, ssSQLite);
    connection.Execute(QStringLiteral("CREATE TABLE t (x INTEGER)"));
  }
  EXPECT_TRUE(std::filesystem::exists(folder + "/kvt.db")) << s.connectionString;
  // The only entry in the temporary folder is the one made above, so no folder with an altered
  // name was created for the database.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no other file or folder";

  // UTF-8 and other providers keep their text; a Latin-1 value of another provider reads as Latin-1.
  EXPECT_EQ(ConnectionStringOfValue("Provider=SQLite;Data Source=/x/caf\xC3\xA9/kvt.db"),
            "Provider=SQLite;Data Source=/x/caf\xC3\xA9/kvt.db");
  EXPECT_EQ(ConnectionStringOfValue("Provider=MSDASQL;Extended Properties=\"PWD=caf\xE9\""),
            "Provider=MSDASQL;Extended Properties=\"PWD=caf\xC3\xA9\"");
}

}  // namespace
}  // namespace kvt
