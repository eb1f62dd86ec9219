/*
 * Tests for placeholders of the form ":[name:default:TYPE:format]" in SQL text. ScanParameters
 * finds every occurrence, BuildSQLText turns the editor lines into the text that is run, and
 * ApplyParameters puts each input's value in. The date helpers convert between a default's text
 * and a QDate, using the placeholder's format or the locale's short format.
 */
#include "app/console/sql_parameters.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace kvt {
namespace {

// Expected fields in order: name, type, default, format, and the exact text the scan matched.
struct TScanCase {
  const char* text;
  TParameterList parameters;
};

TEST(SQLParameters, ScanGivesOneParameterPerOccurrence) {
  // Fields split at every colon and empty fields are skipped, so a colon inside a default shifts
  // the rest: in ":[t:12:00:TIME]", "00" is read as an unknown type, which gives text. With five
  // fields the last one is the format. An unclosed placeholder ends at a line break or at the end
  // of the text, and its matched text gets a closing "]". "::" and "b:c" are not placeholders.
  const TScanCase cases[] = {
      {"select * from smtp where lg_FromDomain = ':[Domain:example]'", {{"Domain", ptText, "example", "", ":[Domain:example]"}}},
      {"where lg_Date >= ':[From:01/01/2005:DATE:yyyy-mm-dd]'", {{"From", ptDate, "01/01/2005", "yyyy-mm-dd", ":[From:01/01/2005:DATE:yyyy-mm-dd]"}}},
      {":[From::DATE]", {{"From", ptText, "DATE", "", ":[From::DATE]"}}},
      {"limit :[n:10:INTEGER]", {{"n", ptInteger, "10", "", ":[n:10:INTEGER]"}}},
      {"':[t:12:00:TIME]'", {{"t", ptText, "12", "TIME", ":[t:12:00:TIME]"}}},
      {":[a:1:datetime:x:y]", {{"a", ptDateTime, "1", "y", ":[a:1:datetime:x:y]"}}},
      {"where a=':[x]' or b=':[x]'", {{"x", ptText, "", "", ":[x]"}, {"x", ptText, "", "", ":[x]"}}},
      {"where a = ':[x:1\r\n and b = 2", {{"x", ptText, "1", "", ":[x:1]"}}},
      {"where a = ':[x:1", {{"x", ptText, "1", "", ":[x:1]"}}},
      {"-- :[c:2]\nselect '12:30' :[", {{"c", ptText, "2", "", ":[c:2]"}, {"", ptText, "", "", ":[]"}}},
      {"select a::text, b:c from t :", {}},
  };
  for (const TScanCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ScanParameters(QString::fromLatin1(c.text)), c.parameters);
  }
}

// BuildSQLText puts CRLF before each line, trims leading indentation and cuts everything from "--"
// on, even inside quotes. ApplyParameters replaces each placeholder the scan found with the first
// value given for that text, inserts values unescaped, and never scans the inserted values again.
TEST(SQLParameters, BuildAndApplyGiveTheTextThatIsRun) {
  const struct {
    const char* what;
    QStringList lines;
    QStringList values;
    const char* run;
  } cases[] = {
      {"value inside the user's quotes", {"select * from smtp", "  where lg_FromDomain = ':[Domain:example]'"}, {"example"},
       "\r\nselect * from smtp\r\nwhere lg_FromDomain = 'example'"},
      {"comments are cut, even inside quotes", {"select '--x' from smtp", "-- whole line"}, {}, "\r\nselect '\r\n"},
      {"first input replaces every occurrence", {"select ':[x]', ':[x]'"}, {"one", "two"}, "\r\nselect 'one', 'one'"},
      {"unclosed placeholder stays", {"select ':[x:1"}, {"5"}, "\r\nselect ':[x:1"},
      {"values are inserted as typed", {"where a = ':[v]'"}, {"O'Brien"}, "\r\nwhere a = 'O'Brien'"},
      {"a value that looks like a placeholder stays as typed", {"where a = ':[a]' and b = ':[b]'"}, {":[b]", "2"},
       "\r\nwhere a = ':[b]' and b = '2'"},
      {"a placeholder is what the scan found, not text inside another", {":[b] :[a:[b]"}, {"1", "2"}, "\r\n1 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString text = BuildSQLText(c.lines);
    EXPECT_EQ(ApplyParameters(text, ScanParameters(c.lines.join("\r\n")), c.values), QString::fromLatin1(c.run));
  }
}

TEST(SQLParameters, DatesUseTheFormatOrTheShortDateFormat) {
  const QLocale saved;
  // The UK locale makes the short date format day/month/year; the original locale is restored at
  // the end.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
  const TParameter withFormat = ScanParameters(":[From:01/01/2005:DATE:yyyy-mm-dd]").front();
  const QDate date = DateParameterDefault(withFormat);
  EXPECT_EQ(date, QDate(2005, 1, 1));
  // The placeholder's "yyyy-mm-dd" uses mm for month, so the text is written with the month as
  // digits.
  EXPECT_EQ(DateParameterText(withFormat, QDate(2005, 1, 31)), "2005-01-31");
  const TParameter plain = ScanParameters(":[To:31/12/2005:DATE]").front();
  EXPECT_EQ(DateParameterDefault(plain), QDate(2005, 12, 31));
  EXPECT_EQ(DateParameterText(plain, QDate(2005, 12, 31)), "31/12/2005");
  // A default that does not parse gives an invalid QDate.
  EXPECT_FALSE(DateParameterDefault(ScanParameters(":[To:yesterday:DATE]").front()).isValid());
  // In the placeholder style, mm in a date becomes MM and nn becomes mm for minutes; mm right
  // after hh already means minutes and stays.
  EXPECT_EQ(QtDateFormat("dd/mm/yyyy hh:nn"), "dd/MM/yyyy hh:mm");
  EXPECT_EQ(QtDateFormat("hh:mm"), "hh:mm");
  QLocale::setDefault(saved);
}

}  // namespace
}  // namespace kvt
