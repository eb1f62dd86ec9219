/*
 * Tests the report definition reader and the walk over a report's children. ParseReportDefinitions
 * turns XML text into one list of reports per log type. WalkReportChildren turns one report's
 * children into a field list and sets the query text from the SQL elements that apply to the given
 * dialect. SqlAppliesTo decides which dialects a SYNTAXES list names. Invalid values and missing
 * or broken files end in a TError whose message the tests compare.
 */
#include "importer/report_definition.h"

#include <gtest/gtest.h>

#include "core/kvt_error.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// The name "reports.xml" is passed as the source name for any error the parse raises.
TReportDefinitions Parse(const char* xml) { return ParseReportDefinitions(QByteArray(xml), "reports.xml"); }

// The one report of an SMTP section holding the given children.
TReportDefinition OneReport(const std::string& children) {
  const std::string xml = "<Reports><SMTPReports><Report>" + children + "</Report></SMTPReports></Reports>";
  TReportDefinitions definitions = ParseReportDefinitions(QByteArray::fromStdString(xml), "reports.xml");
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
  // returning void; at(0) still stops the test if the section is empty.
  EXPECT_EQ(definitions.sections[ltSMTP].size(), 1u);
  return definitions.sections[ltSMTP].at(0);
}

// Returns the walk's exception text, or "no error" when it succeeds, so each case compares one
// string. The query it fills is discarded.
std::string WalkError(const TReportDefinition& report) {
  QString query;
  try {
    WalkReportChildren(report, ssSQLite, query);
  } catch (const TError& e) {
    return e.what();
  }
  return "no error";
}

// Element names inside a section are not checked (R, A and B all become reports), and an unknown
// section such as Other is skipped. A missing TITLE becomes "**TITOLO**", a missing DESCRIPTION
// becomes empty, and the POP3 and AntiSpam sections stay empty.
TEST(ReportDefinitionTest, ReadsSectionsReportsAndDefaults) {
  const TReportDefinitions definitions = Parse(
      "<Root>"
      "  <AVReports><R TITLE=\"Viruses\" DESCRIPTION=\"Found today\"/></AVReports>"
      "  <Other><R/></Other>"
      "  <SMTPReports><A/><B TITLE=\"Second\"/></SMTPReports>"
      "</Root>");
  ASSERT_EQ(definitions.sections[ltSMTP].size(), 2u);
  EXPECT_EQ(definitions.sections[ltSMTP][0].title, "**TITOLO**");
  EXPECT_EQ(definitions.sections[ltSMTP][0].description, "");
  EXPECT_EQ(definitions.sections[ltSMTP][1].title, "Second");
  EXPECT_TRUE(definitions.sections[ltPOP3].empty());
  EXPECT_TRUE(definitions.sections[ltAntiSpam].empty());
  ASSERT_EQ(definitions.sections[ltAntiVirus].size(), 1u);
  EXPECT_EQ(definitions.sections[ltAntiVirus][0].description, "Found today");
}

// SQL and Note are counted but yield no field, and lower-case "field" is read as a field. The
// default caption numbers the child from zero among all children: SQL is 0, Note is 1, field is 2,
// so it becomes "Campo2". The other defaults are width 10, left alignment, no options and an empty
// format.
TEST(ReportDefinitionTest, FieldDefaultsAndCaptionsCountEveryChild) {
  const TReportDefinition report =
      OneReport("<SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"SELECT 1\"/><Note/><field/><FIELD CAPTION=\"Hits\"/>");
  QString query;
  const TxmlFieldList fields = WalkReportChildren(report, ssSQLite, query);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].Caption, "Campo2");
  EXPECT_EQ(fields[0].Width, 10);
  EXPECT_EQ(fields[0].Align, raLeft);
  EXPECT_EQ(fields[0].Options, 0);
  EXPECT_EQ(fields[0].Format, "");
  EXPECT_EQ(fields[1].Caption, "Hits");
  EXPECT_EQ(query, "SELECT 1");
}

// ALIGN is trimmed and matched without case, and 1000 is the widest accepted WIDTH. OPTIONS may be
// split by commas or spaces and matched without case. In every case shown, only the last named
// known option is kept. A partial name such as SMTP_RES is not recognised and leaves 0.
TEST(ReportDefinitionTest, ReadsWidthAlignAndOptions) {
  struct TCase {
    const char* attributes;
    int width;
    TReportAlign align;
    std::uint8_t options;
  };
  const TCase cases[] = {
      {"WIDTH=\"25\" ALIGN=\" right \"", 25, raRight, 0},
      {"WIDTH=\"1000\"", 1000, raLeft, 0},
      {"ALIGN=\"Center\" FORMAT=\"#,##0\"", 10, raCenter, 0},
      {"OPTIONS=\"REVERSE_HOSTNAME,SMTP_RES_DECODE\"", 10, raLeft, kFieldOptionSMTPResultDecode},
      {"OPTIONS=\"reverse_hostname  pop3_res_decode\"", 10, raLeft, kFieldOptionPOP3ResultDecode},
      {"OPTIONS=\"POP3_RES_DECODE,SMTP_RES_DECODE\"", 10, raLeft, kFieldOptionSMTPResultDecode},
      {"OPTIONS=\"REVERSE_HOSTNAME\"", 10, raLeft, kFieldOptionReverseHostName},
      {"OPTIONS=\"SMTP_RES\"", 10, raLeft, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.attributes);
    QString query;
    const TxmlFieldList fields =
        WalkReportChildren(OneReport(std::string("<FIELD ") + c.attributes + "/>"), ssSQLite, query);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].Width, c.width);
    EXPECT_EQ(fields[0].Align, c.align);
    EXPECT_EQ(fields[0].Options, c.options);
  }
}

// The ALIGN message shows the value trimmed and upper-cased (" middle " becomes MIDDLE). A WIDTH
// that is not a number, empty, or beyond the int range (99999999999) fails as an invalid integer.
// 1001 and 2147483647 parse, but then fail the 1000-character limit.
TEST(ReportDefinitionTest, InvalidWidthOrAlignFailsTheWalk) {
  struct TCase {
    const char* attributes;
    const char* message;
  };
  const TCase cases[] = {
      {"ALIGN=\" middle \"", "Invalid value \"MIDDLE\"."},
      {"ALIGN=\"\"", "Invalid value \"\"."},
      {"WIDTH=\"ten\"", "'ten' is not a valid integer value"},
      {"WIDTH=\"\"", "'' is not a valid integer value"},
      {"WIDTH=\"99999999999\"", "'99999999999' is not a valid integer value"},
      {"WIDTH=\"1001\"", "WIDTH 1001 is too wide: a column holds at most 1000 characters."},
      {"WIDTH=\"2147483647\"", "WIDTH 2147483647 is too wide: a column holds at most 1000 characters."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.attributes);
    EXPECT_EQ(WalkError(OneReport(std::string("<FIELD ") + c.attributes + "/>")), c.message);
  }
}

// Names are split on commas or spaces and matched without case. An empty list applies to no
// dialect. TSQLSyntax(4) lies outside the named dialects, so it fails even when all four names are
// listed.
TEST(ReportDefinitionTest, SqlAppliesWhenSyntaxesNameTheDialect) {
  struct TCase {
    const char* syntaxes;
    TSQLSyntax syntax;
    bool applies;
  };
  const TCase cases[] = {
      {"MYSQL", ssMySQL, true},
      {"mysql, sqlite", ssSQLite, true},
      {"MYSQL MSACCESS", ssMSSQLServer, false},
      {"MSSQLSERVER", ssMSSQLServer, true},
      {"MSSQLSERVER", ssMySQL, false},
      {"MSACCESS", ssMSAccess, true},
      {"", ssSQLite, false},
      {"MYSQL,MSACCESS,MSSQLSERVER,SQLITE", TSQLSyntax(4), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.syntaxes) + " for " + std::to_string(c.syntax));
    EXPECT_EQ(SqlAppliesTo(c.syntaxes, c.syntax), c.applies);
  }
}

// The SQL element's name is matched without case. Each applicable SQL overwrites the query in
// child order, so the SQLITE walk ends on "last".
TEST(ReportDefinitionTest, LastApplicableSqlWinsAndTheTextCarriesOver) {
  const TReportDefinition report = OneReport(
      "<SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"first\"/>"
      "<sql SYNTAXES=\"MYSQL\" EXPRESSION=\"mysql\"/>"
      "<Sql SYNTAXES=\"SQLITE\" EXPRESSION=\"last\"/>");
  QString query = "previous";
  WalkReportChildren(report, ssSQLite, query);
  EXPECT_EQ(query, "last");

  // A report without an applicable SQL element keeps the text of the report before it.
  query = "previous";
  WalkReportChildren(report, ssMSSQLServer, query);
  EXPECT_EQ(query, "previous");
}

// Children are walked in order and the throw at the invalid ALIGN stops the walk. The first SQL
// has already set the text, and the later one is never read.
TEST(ReportDefinitionTest, SqlBeforeAnInvalidFieldHasSetTheText) {
  const TReportDefinition report = OneReport(
      "<SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"before\"/><FIELD ALIGN=\"UP\"/>"
      "<SQL SYNTAXES=\"SQLITE\" EXPRESSION=\"after\"/>");
  QString query;
  EXPECT_THROW(WalkReportChildren(report, ssSQLite, query), TError);
  EXPECT_EQ(query, "before");
}

// A missing file gets an exact message with its path. For the unclosed SMTPReports only the path
// is checked, not the rest of the parser's message.
TEST(ReportDefinitionTest, MissingOrBrokenFilesNameTheFile) {
  testing::TTempDir dir;
  const QString missing = QString::fromStdString(dir.file("reports.xml"));
  try {
    LoadReportDefinitions(missing);
    FAIL() << "loaded a missing file";
  } catch (const TError& e) {
    EXPECT_EQ(std::string(e.what()), "Report definition file \"" + dir.file("reports.xml") + "\" not found.");
  }

  const QString broken = QString::fromStdString(dir.write("broken.xml", "<Root><SMTPReports></Root>"));
  try {
    LoadReportDefinitions(broken);
    FAIL() << "loaded a broken file";
  } catch (const TError& e) {
    EXPECT_NE(std::string(e.what()).find(dir.file("broken.xml")), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace kvt
