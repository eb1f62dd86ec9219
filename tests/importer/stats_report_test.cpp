/*
 * Tests for the statistics page builder. Each test writes a reports.xml into its own temporary
 * folder, fills a SQLite database opened in SetUp, and calls BuildAndSendReport through Build with
 * a fake host-name resolver. It then compares the page read back from today's report file, usually
 * line by line through Head and Crlf. The fixture's member order matters: both temporary folders
 * exist before the defaults override reads one of them, and the override lasts exactly as long as
 * the test.
 */
#include "importer/stats_report.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <filesystem>

#include "core/date_time.h"
#include "core/kvt_error.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/table_statements.h"
#include "importer/report_builder.h"
#include "importer/report_definition.h"
#include "tests/importer/report_page.h"
#include "tests/support/fixture_day.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::PageReports;
using testing::ReadFileBytes;
using testing::TPageReport;
using testing::TTempDir;

// Points the default files at a folder of the test's own for its lifetime, so the copy shipped
// with the sources never stands in for a reports.xml the test left out.
class TScopedDefaultsFolder {
 public:
  // Keeps the variable's previous value before overriding it. qgetenv gives a default-constructed,
  // null QByteArray for an unset variable, and the destructor uses that to tell unset apart from
  // set to empty.
  explicit TScopedDefaultsFolder(const std::string& folder) : previous_(qgetenv("KVT_DEFAULTS_DIR")) {
    qputenv("KVT_DEFAULTS_DIR", QByteArray::fromStdString(folder));
  }
  ~TScopedDefaultsFolder() {
    // A variable that was unset before is removed again rather than left set to an empty value, so
    // later tests see the environment as it was.
    if (previous_.isNull())
      qunsetenv("KVT_DEFAULTS_DIR");
    else
      qputenv("KVT_DEFAULTS_DIR", previous_);
  }

 private:
  QByteArray previous_;
};

// %02d pads day and month to two digits and %04d pads the year to four. The 16 bytes hold those
// ten characters and the terminator with room to spare. This is the date form the page heading is
// expected to carry.
std::string DayText(TDay day) {
  const TYearMonthDay date = DecodeDate(day);
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.day, date.month, date.year);
  return text;
}

// Every line, the last one included, gets a CRLF after it. An empty string in the list therefore
// becomes a blank line, and a non-empty list always ends in "\r\n".
std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

class StatsReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh SQLite file in the test's folder with no tables. Tests that need the log tables call
    // CreateLogTables themselves.
    connection.Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
  }

  // The trailing slash matters because the folder is joined directly to file names, as in the
  // expected "not found" message.
  std::string Folder() const { return dir.path().string() + "/"; }
  // Today's report file in that folder. Its presence tells the tests whether anything was written.
  std::string ReportFile() const { return ReportFileName(Folder(), LocalToday()); }
  void WriteDefinitions(const std::string& reports) {
    dir.write("reports.xml", "<Reports>" + reports + "</Reports>");
  }

  // Builds the report with the fake resolver and gives the page ("" when no file was written).
  std::string Build(int logTypes, const std::string& mailTo = {}) {
    TReportSettings settings;
    settings.logTypes = logTypes;
    settings.mailTo = mailTo;
    settings.host = "127.0.0.1";
    settings.port = 1;  // nothing listens there: a mail attempt would fail the test
    BuildAndSendReport(settings, connection, Folder(), [this](const std::string& address) {
      lookedUp.push_back(address);
      if (address == "10.0.0.66") return THostNameLookupResult{"<b>evil</b>", {}};
      if (address == "10.0.0.99") return THostNameLookupResult{{}, "Temporary failure in name resolution"};
      return THostNameLookupResult{"host-" + address, {}};
    });
    // A missing file gives an empty string, which no built page can equal because every page
    // starts with Head.
    return std::filesystem::exists(ReportFile()) ? ReadFileBytes(ReportFile()) : std::string();
  }

  // The opening tags and the dated heading that every built page starts with.
  std::string Head() const {
    return Crlf({"<html><body><pre>", "<H1>KVT Statistics of " + DayText(LocalToday()) + "</H1>"});
  }

  TTempDir dir;
  TTempDir defaults;  // empty: no default reports.xml
  // Declared after defaults so that folder already exists when its path is read here. Members are
  // destroyed in reverse order, so the variable is restored before that folder goes away.
  TScopedDefaultsFolder defaultsFolder{defaults.path().string()};
  Connection connection;
  // Addresses passed to the fake resolver, in the order asked.
  std::vector<std::string> lookedUp;
};

TEST_F(StatsReportTest, WritesTheSelectedSectionsInTheirOrderWithoutMail) {
  // The POP3 section is defined but its bit is not in the mask, so it must not appear. The SMTP
  // section is expected before the antivirus one although the file lists it later, so the page
  // follows the builder's section order, not the file's.
  WriteDefinitions(
      "<AVReports><R TITLE=\"Viruses\" DESCRIPTION=\"Infected files\">"
      "  <FIELD CAPTION=\"Virus\" WIDTH=\"8\"/>"
      "  <SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"SELECT av_VirusName FROM antivirus ORDER BY "
      "1\"/></R></AVReports>"
      "<POP3Reports><R TITLE=\"Not selected\"/></POP3Reports>"
      "<SMTPReports><R TITLE=\"Results\" DESCRIPTION=\"By code\">"
      "  <FIELD CAPTION=\"Bytes\" WIDTH=\"11\" ALIGN=\"RIGHT\" FORMAT=\"#,##0\"/>"
      "  <FIELD CAPTION=\"Code\" WIDTH=\"6\" ALIGN=\"CENTER\" OPTIONS=\"SMTP_RES_DECODE\"/>"
      "  <SQL SYNTAXES=\"SQLITE\" "
      "       EXPRESSION=\"SELECT SUM(lg_Size), lg_Error FROM smtp GROUP BY lg_Error ORDER BY lg_Error\"/>"
      "</R></SMTPReports>");
  CreateLogTables(connection);
  connection.Execute("INSERT INTO smtp(lg_Error,lg_Size) VALUES ('SDME',1200000),('SDME',34567),('OK',5)");
  connection.Execute("INSERT INTO antivirus(av_VirusName) VALUES ('W32/Zafi.B@mm'),('Eicar')");
  // An older report of today already exists, so the comparison also proves the file is replaced
  // rather than appended to.
  dir.write(std::filesystem::path(ReportFile()).filename().string(), "an older report of today");

  ::testing::internal::CaptureStdout();
  // Worked values: the SDME bytes sum to 1200000 + 34567 = 1,234,567 under "#,##0", right-aligned
  // in 11. The code is centred in 6 and followed by its decoded text. The 13-character virus name
  // does not fit WIDTH 8 and shows as ######## instead of being cut.
  const std::string page = Build(kTableMaskSMTP | kTableMaskAntiVirus);
  // Standard output gets one start line and one line per selected report, in page order.
  const std::string output = ::testing::internal::GetCapturedStdout();

  // clang-format off
  EXPECT_EQ(page, Head() + Crlf({
      "<HR>", "<H2>Results</H2>", "<HR>", "By code<BR>",
      "      Bytes  Code  ",
      "          5   OK   OK",
      "  1,234,567  SDME  Sender Domain Must Exists",
      "", "",
      "<HR>", "<H2>Viruses</H2>", "<HR>", "Infected files<BR>",
      "Virus    ",
      "Eicar    ",
      "######## ",
      "", "",
      "</pre></body></html>"}));
  // clang-format on
  EXPECT_EQ(output, "Starting building report\nPreparing report \"Results\"\nPreparing report \"Viruses\"\n");
  // No temporary file is left beside the report.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    // The starts_with check admits the database together with any side files SQLite keeps beside
    // it.
    EXPECT_TRUE(name == "reports.xml" || entry.path() == ReportFile() || name.starts_with("kvt.db")) << name;
  }
}

TEST_F(StatsReportTest, FirstReportWithoutSqlShowsTheErrorAndLaterOnesRepeatTheLastQuery) {
  // First has only a MySQL statement and Third only an MSSQLSERVER one, so neither has a SQLite
  // query. Second is the only report with a statement for this connection.
  WriteDefinitions(
      "<SMTPReports>"
      "<R TITLE=\"First\"><FIELD CAPTION=\"A\"/><SQL SYNTAXES=\"MYSQL\" EXPRESSION=\"SELECT 'mysql'\"/></R>"
      "<R TITLE=\"Second\"><FIELD CAPTION=\"B\" WIDTH=\"5\"/><SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"SELECT "
      "'lite'\"/></R>"
      "<R TITLE=\"Third\"><FIELD CAPTION=\"C\" WIDTH=\"5\"/><SQL SYNTAXES=\"MSSQLSERVER\" "
      "EXPRESSION=\"x\"/></R>"
      "</SMTPReports>");
  // The expected error line is whatever the connection throws for an empty query text, with
  // newlines turned into spaces, so the test does not depend on the driver's wording.
  std::string emptyQueryError;
  try {
    connection.Query("");
  } catch (const TDbError& e) {
    emptyQueryError = QString::fromStdString(e.what()).replace('\n', ' ').toStdString();
  }
  ASSERT_FALSE(emptyQueryError.empty()) << "an empty query text ran";

  // clang-format off
  EXPECT_EQ(Build(kTableMaskSMTP), Head() + Crlf({
      "<HR>", "<H2>First</H2>", "<HR>", "<BR>", "A          ", emptyQueryError,
      "<HR>", "<H2>Second</H2>", "<HR>", "<BR>", "B     ", "lite  ", "", "",
      "<HR>", "<H2>Third</H2>", "<HR>", "<BR>", "C     ", "lite  ", "", "",
      "</pre></body></html>"}));
  // clang-format on
}

TEST_F(StatsReportTest, ErrorsStayInsideTheirReport) {
  // Bad align fails before its header, with the value shown uppercased. Too few fields prints its
  // header and then the count check. Not a number shows NULL as 0 under FORMAT "0" and stops at
  // 'abc'. Each errored report ends at its error line without the two blank lines.
  WriteDefinitions(
      "<SMTPReports>"
      "<R TITLE=\"Bad align\"><SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"SELECT 1, 2\"/>"
      "  <FIELD CAPTION=\"A\" WIDTH=\"3\"/><FIELD ALIGN=\"middle\"/></R>"
      "<R TITLE=\"Too few fields\"><FIELD CAPTION=\"A\" WIDTH=\"3\"/><FIELD CAPTION=\"B\" WIDTH=\"3\"/>"
      "  <FIELD CAPTION=\"C\" WIDTH=\"3\"/></R>"
      "<R TITLE=\"Not a number\"><FIELD CAPTION=\"N\" WIDTH=\"3\" FORMAT=\"0\"/>"
      "  <SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"SELECT NULL UNION ALL SELECT 'abc'\"/></R>"
      "</SMTPReports>");
  // clang-format off
  EXPECT_EQ(Build(kTableMaskSMTP), Head() + Crlf({
      "<HR>", "<H2>Bad align</H2>", "<HR>", "<BR>",
      "Invalid value \"MIDDLE\".",
      "<HR>", "<H2>Too few fields</H2>", "<HR>", "<BR>", "A   B   C   ",
      "The query returns fewer fields (2) than the report has columns (3).",
      "<HR>", "<H2>Not a number</H2>", "<HR>", "<BR>", "N   ", "0   ",
      "'abc' is not a valid integer value",
      "</pre></body></html>"}));
  // clang-format on
}

// A bad definition cannot make a page of gigabytes: columns are at most kMaxFieldWidth wide and a
// report shows at most kMaxReportRows rows, then says that it was cut.
TEST_F(StatsReportTest, WideColumnsAndLongResultsAreBounded) {
  // "&lt;" is the XML escape for "<" inside the attribute; %1 is the row count filled in by
  // countTo.
  const std::string counting =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i &lt; %1) SELECT i FROM n";
  auto countTo = [&](long long rows) { return QString::fromStdString(counting).arg(rows).toStdString(); };
  WriteDefinitions(
      "<SMTPReports>"
      "<R TITLE=\"Too wide\"><FIELD CAPTION=\"A\" WIDTH=\"100000000\"/>"
      "  <SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"SELECT 1\"/></R>"
      "<R TITLE=\"At the limit\"><FIELD CAPTION=\"N\" WIDTH=\"5\"/>"
      "  <SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"" +
      countTo(kMaxReportRows) +
      "\"/></R>"
      "<R TITLE=\"Endless\"><FIELD CAPTION=\"N\" WIDTH=\"1000\" ALIGN=\"RIGHT\"/>"
      "  <SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"" +
      countTo(1000000000000LL) +
      "\"/></R>"
      "</SMTPReports>");
  // Splitting on CRLF and grouping with PageReports gives one entry per report in page order.
  const QStringList page = QString::fromStdString(Build(kTableMaskSMTP)).split("\r\n");
  const std::vector<TPageReport> reports = PageReports(page);
  ASSERT_EQ(reports.size(), 3u) << page.join("\n").toStdString();

  EXPECT_TRUE(
      reports[0].lines.contains("WIDTH 100000000 is too wide: a column holds at most 1000 characters."))
      << reports[0].lines.join("\n").toStdString();

  const QString cutLine = "... the report is cut here: it shows its first 10000 rows only.";
  // A result of exactly kMaxReportRows rows is shown whole with no cut note: only rows past the
  // limit are dropped.
  EXPECT_TRUE(reports[1].EndedNormally());
  EXPECT_EQ(reports[1].DataRows(), 10000);
  EXPECT_FALSE(reports[1].lines.contains(cutLine));

  const QStringList& endless = reports[2].lines;
  const qsizetype at = endless.indexOf(cutLine);
  ASSERT_GE(at, 0) << endless.mid(0, 10).join("\n").toStdString();
  // The last row kept is 10000 right-aligned in 1000 characters, that is 995 spaces, five digits
  // and the separator space.
  EXPECT_EQ(endless.at(at - 1), QString(1000 - 5, ' ') + "10000 ");
  // After the note come only the two blank lines that end every report, so no row follows the cut.
  EXPECT_EQ(endless.mid(at + 1), QStringList({"", ""}));
  // A coarse bound of about 10100 lines of 1002 characters, far below what the uncut billion-row
  // query would produce.
  EXPECT_LT(page.join("\r\n").size(), 10100 * 1002);
}

// The whole page is bounded too: 50 of the widest columns over 10,000 rows would write 500 MB.
// The report that reaches the limit is cut with a note; the reports after it show only the note.
TEST_F(StatsReportTest, APageThatWouldPassItsLimitIsCutWithANote) {
  std::string fields;
  std::string columns;
  // Fifty 1000-wide columns make each row 50 * 1001 characters with separators. Ten thousand such
  // rows would pass the page limit long before the end.
  for (int i = 0; i < 50; ++i) {
    fields += "<FIELD CAPTION=\"C\" WIDTH=\"1000\"/>";
    columns += i == 0 ? "i" : ", i";
  }
  WriteDefinitions(
      "<SMTPReports><R TITLE=\"Wide\">" + fields +
      "<SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
      "WHERE i &lt; 10000) SELECT " +
      columns +
      " FROM n\"/></R>"
      "<R TITLE=\"After\"><FIELD CAPTION=\"N\"/><SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"SELECT 1\"/></R>"
      "</SMTPReports>");
  const std::string page = Build(kTableMaskSMTP);
  // The page ends within the last tenth below the limit, so the cut happens near the limit and not
  // early.
  EXPECT_LE(qsizetype(page.size()), kMaxReportPageChars);
  EXPECT_GT(qsizetype(page.size()), kMaxReportPageChars / 10 * 9);
  const QStringList lines = QString::fromStdString(page).split("\r\n");
  const std::vector<TPageReport> reports = PageReports(lines);
  ASSERT_EQ(reports.size(), 2u);
  const QString note = "... the report is cut here: the page has reached its limit of 32 MB.";
  const QStringList& wide = reports[0].lines;
  ASSERT_GE(wide.size(), 8);
  EXPECT_EQ(wide.mid(wide.size() - 3), QStringList({note, "", ""}));
  // The row before the note is complete: whole rows only, never part of one.
  EXPECT_EQ(wide.at(wide.size() - 4).size(), 50 * 1001) << "whole rows only";
  // A report after the cut keeps its rule and title, then shows the note alone, with no second
  // rule, description or blank lines.
  EXPECT_EQ(reports[1].lines, QStringList({"<HR>", "<H2>After</H2>", note}));
  // The closing tags are still written after a cut. The empty last element is what split leaves
  // after the final CRLF.
  EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"</pre></body></html>", ""}));
}

TEST_F(StatsReportTest, ValuesCaptionsAndHostNamesCannotBecomeMarkup) {
  // The XML caption "&lt;Domain&gt;" is read as "<Domain>" and must be escaped again on the page.
  // REVERSE_HOSTNAME appends the resolved name after the IP column.
  WriteDefinitions(
      "<SMTPReports><R TITLE=\"Peers\">"
      "<FIELD CAPTION=\"&lt;Domain&gt;\" WIDTH=\"20\"/><FIELD CAPTION=\"IP\" OPTIONS=\"REVERSE_HOSTNAME\"/>"
      "<SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"SELECT lg_FromDomain, lg_FromIP FROM smtp ORDER BY lg_AI\"/>"
      "</R></SMTPReports>");
  CreateLogTables(connection);
  connection.Execute(
      "INSERT INTO smtp(lg_FromDomain,lg_FromIP) VALUES "
      "('<script>x</script>','10.0.0.66'),('a&b','10.0.0.99'),('c','10.0.0.7')");

  ::testing::internal::CaptureStdout();
  const std::string page = Build(kTableMaskSMTP);
  const std::string output = ::testing::internal::GetCapturedStdout();

  // Widths count the text as shown, not its entities.
  // clang-format off
  EXPECT_EQ(page, Head() + Crlf({
      "<HR>", "<H2>Peers</H2>", "<HR>", "<BR>",
      "&lt;Domain&gt;             IP         ",
      "&lt;script&gt;x&lt;/script&gt;   10.0.0.66  &lt;b&gt;evil&lt;/b&gt;",
      "a&amp;b                  10.0.0.99  ",
      "c                    10.0.0.7   host-10.0.0.7",
      "", "",
      "</pre></body></html>"}));
  // clang-format on
  EXPECT_EQ(lookedUp, (std::vector<std::string>{"10.0.0.66", "10.0.0.99", "10.0.0.7"}));
  EXPECT_NE(output.find("GetHostByAddr of 10.0.0.66 >>> <b>evil</b>\n"), std::string::npos) << output;
  EXPECT_NE(output.find("ERROR (Temporary failure in name resolution)\n"), std::string::npos) << output;
  EXPECT_NE(output.find("GetHostByAddr of 10.0.0.7 >>> host-10.0.0.7\n"), std::string::npos) << output;
}

TEST_F(StatsReportTest, WithoutLogTypesNothingIsBuiltOrMailed) {
  // No reports.xml either: any attempt to build would fail, and the mail host does not listen.
  ::testing::internal::CaptureStdout();
  // With a zero mask the call neither throws nor prints, and no report file appears.
  EXPECT_NO_THROW(Build(0, "admin@example.com"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(std::filesystem::exists(ReportFile()));
}

TEST_F(StatsReportTest, MissingDefinitionFileEndsTheRunBeforeAnyMail) {
  try {
    // Neither the report folder nor the defaults folder has reports.xml, so the build throws a
    // TError naming the expected path.
    Build(kTableMaskSMTP, "admin@example.com");
    FAIL() << "built without reports.xml";
  } catch (const TError& e) {
    EXPECT_EQ(std::string(e.what()), "Report definition file \"" + Folder() + "reports.xml\" not found.");
  }
  // The failure leaves no report file behind.
  EXPECT_FALSE(std::filesystem::exists(ReportFile()));
}

TEST_F(StatsReportTest, MissingDefinitionFileIsTakenFromTheDefaults) {
  // Only the defaults folder has reports.xml. The build uses it, and the last check shows it is
  // copied into the report folder.
  defaults.write("reports.xml",
                 "<Reports><SMTPReports><R TITLE=\"Default\"><FIELD WIDTH=\"1\"/>"
                 "<SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"SELECT 7\"/></R></SMTPReports></Reports>");
  EXPECT_EQ(Build(kTableMaskSMTP), Head() + Crlf({"<HR>", "<H2>Default</H2>", "<HR>", "<BR>", "# ", "7 ", "",
                                                  "", "</pre></body></html>"}));
  EXPECT_TRUE(std::filesystem::exists(dir.file("reports.xml")));
}

// Every report shipped in data/reports.xml runs on a day of imported logs and finds rows.
TEST_F(StatsReportTest, EveryShippedReportRunsOnTheFixtureDay) {
  // KVT_SOURCE_DIR is a compile-time path to the source tree, so this reads the definitions that
  // ship with the program.
  const std::string shipped = ReadFileBytes(KVT_SOURCE_DIR "/data/reports.xml");
  ASSERT_FALSE(shipped.empty());
  dir.write("reports.xml", shipped);
  testing::ImportFixtureDay(connection, false);

  // Latin-1 maps every byte to one character, so any byte in the page survives the conversion.
  const QString page = QString::fromLatin1(QByteArray::fromStdString(Build(kTableMaskAll)));
  const std::vector<TPageReport> reports = PageReports(page.split("\r\n"));

  const TReportDefinitions definitions =
      LoadReportDefinitions(QString::fromStdString(dir.file("reports.xml")));
  std::size_t expectedReports = 0;
  // kTableMaskAll selects every section, so the expected count is the total of reports across all
  // sections.
  for (const auto& section : definitions.sections) expectedReports += section.size();
  ASSERT_EQ(reports.size(), expectedReports) << page.toStdString();
  for (const TPageReport& report : reports) {
    SCOPED_TRACE(report.title.toStdString());
    EXPECT_TRUE(report.EndedNormally()) << report.lines.join("\n").toStdString();
    EXPECT_GT(report.DataRows(), 0) << report.lines.join("\n").toStdString();
  }
  // At least one shipped report resolves host names through the fake resolver.
  EXPECT_FALSE(lookedUp.empty());
}

}  // namespace
}  // namespace kvt
