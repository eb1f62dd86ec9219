// Result rows kept compactly give back every value with the type and value they were given.
#include "db/result_rows.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPointF>
#include <QTimeZone>
#include <cmath>
#include <limits>

namespace kvt {
namespace {

// A value with the name SCOPED_TRACE shows when its checks fail.
struct TValueCase {
  const char* name;
  QVariant value;
};

// Every kind of value the drivers give (SQLite: integers, doubles, texts, blobs; MySQL besides:
// unsigned and 32-bit integers, days, times, date-times), their NULLs, and a few others.
std::vector<TValueCase> ValueCases() {
  const QDate day(2007, 1, 31);
  const QTime time(23, 59, 58, 999);
  return {
      {"invalid", QVariant()},
      {"NULL integer", QVariant(QMetaType::fromType<qlonglong>())},
      {"NULL int", QVariant(QMetaType::fromType<int>())},
      {"NULL text", QVariant(QMetaType::fromType<QString>())},
      {"NULL double", QVariant(QMetaType::fromType<double>())},
      {"NULL day", QVariant(QMetaType::fromType<QDate>())},
      {"NULL date-time", QVariant(QMetaType::fromType<QDateTime>())},
      {"NULL blob", QVariant(QMetaType::fromType<QByteArray>())},
      {"false", false},
      {"true", true},
      {"int 0", 0},
      {"int -1", -1},
      {"int min", std::numeric_limits<int>::min()},
      {"int max", std::numeric_limits<int>::max()},
      {"uint max", std::numeric_limits<uint>::max()},
      {"64-bit 0", qlonglong(0)},
      {"64-bit key", qlonglong(1000001)},
      {"64-bit min", std::numeric_limits<qlonglong>::min()},
      {"64-bit max", std::numeric_limits<qlonglong>::max()},
      {"unsigned 64-bit max", std::numeric_limits<qulonglong>::max()},
      {"double", 4392.67},
      {"double -0", -0.0},
      {"double tiny", 5e-324},
      {"double huge", -1.7e308},
      {"double infinity", std::numeric_limits<double>::infinity()},
      {"empty text", QString("")},
      {"null QString", QString()},
      {"ASCII text", QString("mail.example.com")},
      {"Latin-1 text", QString::fromLatin1("caf\xe9 \xff\xa0")},
      {"non-Latin-1 text", QString::fromUtf8("Zürich – Ωμέγα 日本 😀")},
      {"lone surrogate", QString(QChar(0xd800)) + "x"},
      {"text with NUL", QString("a") + QChar(0) + "b"},
      {"long text", QString(70000, QChar('x'))},
      {"decimal as text", QString("12.50")},
      {"blob", QByteArray("\x00\x01\xff z", 5)},
      {"empty blob", QByteArray("")},
      {"null QByteArray", QByteArray()},
      {"day", day},
      {"day 1", QDate(1, 1, 1)},
      {"invalid day", QDate()},
      {"time", time},
      {"midnight", QTime(0, 0)},
      {"invalid time", QTime()},
      {"local date-time", QDateTime(day, time)},
      {"UTC date-time", QDateTime(day, time, Qt::UTC)},
      {"offset date-time", QDateTime(day, time, Qt::OffsetFromUTC, 3600)},
      {"zone date-time", QDateTime(day, time, QTimeZone("Europe/Rome"))},
      {"invalid date-time", QDateTime()},
      {"float", 1.5f},
      {"other type", QPointF(1.5, -2)},
  };
}

// First type, nullness and equality. QVariant equality lets -0.0 equal 0.0, a null string equal an
// empty one, and date-times at the same instant match across zones. The checks after it tell these
// apart: the sign bit, whether the text is null, the time spec and offset, and whether the byte
// array is null.
void ExpectSame(const QVariant& got, const QVariant& want) {
  EXPECT_EQ(got.metaType(), want.metaType());
  EXPECT_EQ(got.isNull(), want.isNull());
  EXPECT_EQ(got, want);
  // What formatters read: the text, and for date-times their zone.
  EXPECT_EQ(got.toString(), want.toString());
  EXPECT_EQ(got.toString().isNull(), want.toString().isNull());
  if (want.typeId() == QMetaType::QDateTime) {
    EXPECT_EQ(got.toDateTime().timeSpec(), want.toDateTime().timeSpec());
    EXPECT_EQ(got.toDateTime().offsetFromUtc(), want.toDateTime().offsetFromUtc());
  }
  if (want.typeId() == QMetaType::Double) {
    EXPECT_EQ(std::signbit(got.toDouble()), std::signbit(want.toDouble()));
  }
  if (want.typeId() == QMetaType::QByteArray) {
    EXPECT_EQ(got.toByteArray().isNull(), want.toByteArray().isNull());
  }
}

TEST(ResultRows, EveryValueComesBackWithItsTypeAndValue) {
  const std::vector<TValueCase> cases = ValueCases();
  // One row of every value, and each value alone in a row of its own between two others.
  std::vector<QVariantList> rows(1);
  for (const TValueCase& c : cases) {
    rows[0] << c.value;
    rows.push_back({42, c.value, QString("after")});
  }
  const TResultRows stored(rows);
  ASSERT_EQ(stored.rowCount(), qsizetype(rows.size()));
  QVariantList read;
  stored.readRow(0, read);
  ASSERT_EQ(read.size(), qsizetype(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ExpectSame(read[qsizetype(i)], cases[i].value);
    // Read both ways: a whole row at once, and one value at a time.
    ExpectSame(stored.value(0, int(i)), cases[i].value);
    const qsizetype row = qsizetype(i) + 1;
    ExpectSame(stored.value(row, 1), cases[i].value);
    EXPECT_EQ(stored.value(row, 2), QVariant(QString("after")));
  }
}

TEST(ResultRows, RowsOfEveryLengthAcrossBlocksAndOutsideTheRows) {
  // Enough rows for several blocks, of different lengths (an empty row too).
  std::vector<QVariantList> rows;
  // Row r has r % 4 values, so every fourth row is empty. For example, row 9999 holds 99990, 99991
  // and 99992.
  for (int r = 0; r < 10000; ++r) {
    QVariantList row;
    for (int c = 0; c < r % 4; ++c) row << QString::number(r * 10 + c);
    rows.push_back(row);
  }
  TResultRowsBuilder builder;
  for (const QVariantList& row : rows) {
    for (const QVariant& v : row) builder.add(v);
    builder.endRow();
  }
  // A value after the last endRow() belongs to no row, and take() leaves it out.
  builder.add(QString("a row never ended is left out"));
  EXPECT_EQ(builder.rowCount(), 10000);
  const TResultRows stored = builder.take();
  // take() leaves the builder empty.
  EXPECT_EQ(builder.rowCount(), 0);
  EXPECT_EQ(stored.rowCount(), 10000);
  EXPECT_EQ(stored.toVector(), rows);
  EXPECT_EQ(stored.value(9999, 2), QVariant(QString("99992")));
  const struct {
    qsizetype row;
    int column;
  } outside[] = {{-1, 0}, {10000, 0}, {4, 0}, {5, 1}, {7, 3}, {7, -1}};
  for (const auto& o : outside) {
    SCOPED_TRACE(QString("row %1 column %2").arg(o.row).arg(o.column).toStdString());
    EXPECT_FALSE(stored.value(o.row, o.column).isValid());
  }
}

// The model hands its rows to other threads while it reads on: a copy never changes.
TEST(ResultRows, ACopyKeepsItsRowsWhileTheOriginalGrowsAndIsCleared) {
  TResultRows rows(std::vector<QVariantList>{{1, "a"}, {2, "b"}});
  // Copied before the original grows and is cleared.
  const TResultRows copy = rows;
  rows.append(TResultRows(std::vector<QVariantList>{{3, "c"}}));
  EXPECT_EQ(rows.rowCount(), 3);
  EXPECT_EQ(rows.value(2, 1), QVariant("c"));
  rows.clear();
  EXPECT_TRUE(rows.isEmpty());
  // The copy still holds the first two rows after the append and the clear.
  EXPECT_EQ(copy.toVector(), (std::vector<QVariantList>{{1, "a"}, {2, "b"}}));
}

// What the storage is for: a row of a search result, 19 values, takes a fraction of its
// QVariantList.
TEST(ResultRows, ARowOfTextsAndNumbersTakesAboutItsTextsLength) {
  const QVariantList row{qlonglong(1000000),
                         "mail01",
                         qlonglong(123456),
                         "192.168.100.200",
                         "2007-01-31",
                         "12:34:56",
                         "<20070131123456.ABCDEF@example.com>",
                         qlonglong(12),
                         "someone",
                         "example.com",
                         "another.one",
                         "example.org",
                         qlonglong(54321),
                         "mx.example.com",
                         "Y",
                         "N",
                         "Y",
                         qlonglong(24),
                         "OK"};
  // Adds up the characters of each value's text, numbers counted by their digits. For this row
  // that is 155.
  qsizetype textBytes = 0;
  for (const QVariant& v : row) textBytes += v.toString().size();
  const TResultRows stored(std::vector<QVariantList>(1000, row));
  // The bound allows each row its text plus 2 per value plus 8: 155 + 38 + 8 = 201, so 201000 for
  // the 1000 rows.
  EXPECT_LT(stored.byteSize(), 1000 * (textBytes + 2 * row.size() + 8));
}

}  // namespace
}  // namespace kvt
