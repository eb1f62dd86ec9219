// What reports show: exact decimals, totals from exact sums, and titles from the language file.
#include <gtest/gtest.h>

#include <QLocale>

#include "reports/decimal_text.h"
#include "reports/language_document.h"
#include "reports/report_presentation.h"

namespace kvt {
namespace {

// Sets the default QLocale to US English for each test, so expected texts use comma grouping and a
// decimal point on any machine. TearDown restores the previous default.
class EnglishLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // A default-constructed QLocale is a copy of the current default, which is saved here for
    // TearDown.
    saved_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  void TearDown() override { QLocale::setDefault(saved_); }

 private:
  QLocale saved_;
};

using DecimalText = EnglishLocale;

// RoundedDecimal gives plain text with exactly the requested decimals, and LocaleDecimal gives the
// same digits with group separators. Rounding is half away from zero on the decimal value. For
// example, the double 4498089/1024.0 and the text "4392.6650" both give 4392.67, "-0.001" gives
// "0.00" without a sign, and NULL or non-numeric input gives an empty text.
TEST_F(DecimalText, RoundsTheDecimalTheEngineMeantNotItsDouble) {
  struct TCase {
    const char* name;
    QVariant value;
    int decimals;
    const char* plain;
    const char* shown;
  } cases[] = {
      // 4,498,089 bytes in kB: MySQL's DECIMAL text, SQLite's exact double and its 4-decimal REAL.
      {"decimal text", QVariant(QStringLiteral("4392.6650")), 2, "4392.67", "4,392.67"},
      {"exact double", QVariant(4498089 / 1024.0), 2, "4392.67", "4,392.67"},
      {"rounded double", QVariant(4392.665), 2, "4392.67", "4,392.67"},
      {"below the half", QVariant(QStringLiteral("4392.6649")), 2, "4392.66", "4,392.66"},
      {"carry into the whole part", QVariant(QStringLiteral("999999.995")), 2, "1000000.00", "1,000,000.00"},
      {"negative half away from zero", QVariant(-2.5), 0, "-3", "-3"},
      {"negative rounding to zero", QVariant(QStringLiteral("-0.001")), 2, "0.00", "0.00"},
      {"integer", QVariant(qlonglong(15560)), 0, "15560", "15,560"},
      {"integer text with decimals", QVariant(QStringLiteral("15560.0000")), 0, "15560", "15,560"},
      {"exponent", QVariant(QStringLiteral("1.5e3")), 2, "1500.00", "1,500.00"},
      {"no fraction given", QVariant(QStringLiteral("12")), 2, "12.00", "12.00"},
      {"NULL", QVariant(), 2, "", ""},
      {"not a number", QVariant(QStringLiteral("abc")), 2, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RoundedDecimal(c.value, c.decimals).toStdString(), c.plain);
    EXPECT_EQ(LocaleDecimal(c.value, c.decimals).toStdString(), c.shown);
  }
}

// WholeNumber rounds a half upward: "15560.5000" gives 15561 and 2.5 gives 3. A null value gives
// 0.
TEST_F(DecimalText, WholeNumbersOfEveryEngineType) {
  EXPECT_EQ(WholeNumber(QVariant(qlonglong(15560))), 15560);
  EXPECT_EQ(WholeNumber(QVariant(QStringLiteral("15560"))), 15560);
  EXPECT_EQ(WholeNumber(QVariant(QStringLiteral("15560.5000"))), 15561);
  EXPECT_EQ(WholeNumber(QVariant(2.5)), 3);
  EXPECT_EQ(WholeNumber(QVariant()), 0);
}

TEST_F(DecimalText, BytesComeBackExactlyFromFourDecimalKilobytes) {
  // Each byte count is turned into kB rounded to four decimals, and BytesOfKilobytes must recover
  // it exactly. For example, 1 byte is 0.0009765625 kB, stored as "0.0010", and 0.0010 × 1024 =
  // 1.024 rounds back to 1. The 17000000000 entry is beyond 32 bits.
  for (long long bytes : {0LL, 1LL, 511LL, 512LL, 1023LL, 4498089LL, 17000000000LL}) {
    SCOPED_TRACE(bytes);
    // MySQL's division keeps four decimals.
    const QString fourDecimals = RoundedDecimal(QVariant(double(bytes) / 1024.0), 4);
    EXPECT_EQ(BytesOfKilobytes(fourDecimals), bytes);
  }
  EXPECT_EQ(BytesAsUnits(4498089, 1024, 2).toStdString(), "4392.67");
  // BytesAsUnits rounds half away from zero: 512/1024 = 0.5 gives 1, 511 gives 0 and -512 gives
  // -1.
  EXPECT_EQ(BytesAsUnits(512, 1024, 0).toStdString(), "1");  // a half goes up
  EXPECT_EQ(BytesAsUnits(511, 1024, 0).toStdString(), "0");
  EXPECT_EQ(BytesAsUnits(-512, 1024, 0).toStdString(), "-1");
}

using Totals = EnglishLocale;

// Three groupings of the same sizes give the same total: each group's four decimals would not.
TEST_F(Totals, SizeTotalsComeFromTheExactBytesWhateverTheGrouping) {
  const TReportPresentation& p = ReportPresentation(TReport::IPStatistics);
  // The IP statistics' size column is found by its field name "Dimensione", not by its position.
  const int size = p.indexOf("Dimensione");
  // Sizes of 1 byte: each 0.0010 kB after MySQL's rounding (0.0009765625 exactly).
  const int groups = 3000;
  // total builds a totals row for groupCount rows. Each row's size cell holds perGroup bytes as
  // four-decimal kB text, and every other cell holds perGroup. Only the size column's text is
  // returned.
  const auto total = [&](int groupCount, int perGroup) {
    return TotalsRowTexts(p, groupCount, [&](int, int column) {
             return column == size ? QVariant(RoundedDecimal(QVariant(perGroup / 1024.0), 4)) : QVariant(perGroup);
           })
        .value(size);
  };
  // Summing 3000 texts of "0.0010" would give 3.00. The expected 2.93 is 3000/1024 = 2.9296875, so
  // the totals turn each kB text back into bytes before adding.
  EXPECT_EQ(total(groups, 1).toStdString(), "2.93");      // 3000 bytes = 2.9296875 kB
  EXPECT_EQ(total(1, groups).toStdString(), "2.93");      // one group of the same bytes
  EXPECT_EQ(total(groups / 3, 3).toStdString(), "2.93");  // three bytes a group
}

TEST_F(Totals, EachSummedColumnInItsOwnFormat) {
  const TReportPresentation& duration = ReportPresentation(TReport::Duration);
  const std::vector<QVariantList> rows = {
      {"OK", "15000", 1, 10, "5.5000", "3600", "1.2500"},
      {"AV", 560, 2, 20, "7.0000", 61, QString("0.2500")},
  };
  // Only some columns are summed, and the rest stay blank even when they hold numbers. Column 1
  // adds "15000" and 560 to 15,560. Column 5 adds 3600 and 61 seconds to 3661, shown as 01:01:01.
  // Column 6 adds 1.25 and 0.25 to 1.5, which rounds to "2".
  const QStringList texts = TotalsRowTexts(duration, int(rows.size()), [&](int r, int c) { return rows[r][c]; });
  EXPECT_EQ(texts, (QStringList{"", "15,560", "", "", "", "01:01:01", "2"}));
  // The key statistics label their totals row.
  const TReportPresentation& users = ReportPresentation(TReport::UserStatistics);
  // With zero rows, the user statistics still label column 0 of the totals row "Total".
  EXPECT_EQ(TotalsRowTexts(users, 0, [](int, int) { return QVariant(); }).value(0), "Total");
}

TEST_F(Totals, ValuesOfAColumnAreShownInOneFormat) {
  const TReportPresentation& global = ReportPresentation(TReport::Global);
  for (const char* field : {"Processed", "Succeeded", "ERROR"}) {
    SCOPED_TRACE(field);
    // A whole-number column shows its value with group separators in DisplayText and without them
    // in PlainText. MailSize keeps two decimals, rounded from the four it was given.
    EXPECT_EQ(DisplayText(*global.column(field), QVariant(QStringLiteral("11854"))), "11,854");
    EXPECT_EQ(PlainText(*global.column(field), QVariant(QStringLiteral("11854"))), "11854");
  }
  EXPECT_EQ(DisplayText(*global.column("MailSize"), QVariant(QStringLiteral("16503688.3550"))), "16,503,688.36");
}

TEST(ReportPresentationTest, EveryReportHasItsColumnsOnce) {
  for (TReport report : {TReport::Global, TReport::Duration, TReport::DomainStatistics, TReport::UserStatistics,
                         TReport::IPStatistics, TReport::SMTPSearch, TReport::POP3Search, TReport::Tuning}) {
    const TReportPresentation& p = ReportPresentation(report);
    SCOPED_TRACE(p.windowClass.toStdString());
    ASSERT_FALSE(p.columns.empty());
    for (const TPresentedColumn& c : p.columns) {
      // The column's index, taken as a pointer difference from the first column, must equal what
      // indexOf finds, so a field listed twice would fail here.
      EXPECT_EQ(p.indexOf(c.field), &c - &p.columns.front()) << c.field.toStdString();
      EXPECT_FALSE(c.title.isEmpty());
      EXPECT_FALSE(p.hidden.contains(c.field));
    }
  }
}

TEST(ReportPresentationTest, TitlesAndLabelsFollowTheLanguageFile) {
  TLanguageDocument document;
  // parse returns an empty string when it succeeds. Captions are keyed by form ID and by column ID
  // inside the grid's Fields element.
  ASSERT_EQ(document.parse(R"(<lang><FORMS>
  <f ID="Tfrm_Duration"><c ID="grd"><Fields><c ID="1" caption="Messaggi"/><c ID="6" caption="Dimensione [MB]"/></Fields></c></f>
  <f ID="Tfrm_UserStatistics"><STRINGS><s ID="sTotal" VALUE="Totale"/></STRINGS></f>
  <f ID="Tfrm_DomainStatistics"><STRINGS><s ID="sTotal" VALUE="Totale"/></STRINGS></f>
  <f ID="Tfrm_Globale"><STRINGS><s ID="sWeek" VALUE="Settimana"/></STRINGS></f>
</FORMS></lang>)"),
            "");
  // Localized gives a translated copy, and only columns with an entry in the document change.
  const TReportPresentation duration = ReportPresentation(TReport::Duration).Localized(document);
  EXPECT_EQ(duration.columns[0].title, "Result");  // no entry: the built-in title
  EXPECT_EQ(duration.columns[1].title, "Messaggi");
  EXPECT_EQ(duration.columns[6].title, "Dimensione [MB]");
  EXPECT_EQ(ReportPresentation(TReport::UserStatistics).Localized(document).totalsLabel, "Totale");
  // The domain statistics never translate their label.
  EXPECT_EQ(ReportPresentation(TReport::DomainStatistics).Localized(document).totalsLabel, "Total");
  // The Global report's first column title depends on the grouping. Week has a translation and
  // becomes "Settimana"; Month has none and keeps "Month".
  EXPECT_EQ(ReportPresentation(TReport::Global).Localized(document, TGroupBy::Week).columns[0].title, "Settimana");
  EXPECT_EQ(ReportPresentation(TReport::Global).Localized(document, TGroupBy::Month).columns[0].title, "Month");
}

}  // namespace
}  // namespace kvt
