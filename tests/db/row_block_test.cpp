/*
 * Checks TRowBlock, which gathers appended rows cell by cell and hands each cell back as the value
 * a given SQL dialect binds. Dates and times come back as text for SQLite, and as a QDate and a
 * QDateTime on 1899-12-30 for SQL Server and Access. Texts are cut per column and kept as UTF-8,
 * and an Append that throws takes back the cells it had added. Logs are split into parts, each
 * encoded by its own TLogTextEncoder, before their raw lines are dropped. The last test checks
 * every analyzer's text columns against TRow::kMaxText.
 */
#include "db/row_block.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

#include "core/antispam_log_analyzer.h"
#include "core/antivirus_log_analyzer.h"
#include "core/kvt_error.h"
#include "core/log_text_codec.h"
#include "core/pop3_log_analyzer.h"
#include "core/smtp_log_analyzer.h"
#include "db/row_sink_factory.h"
#include "db/table_statements.h"

namespace kvt {
namespace {

// Seven cells, one of each kind the tests read back; the text holds a single Latin-1 byte for é.
TRow sampleRow(TDay day) {
  TRow row;
  row.addText("caf\xe9 au lait");
  row.addNull();
  row.addQuotedInteger(1234);
  row.addFloat(0.95);
  row.addDate(day);
  // 10*3600 + 55*60 + 43 = 39343 seconds after midnight, which each dialect must give back as
  // 10:55:43.
  row.addTime(10 * 3600 + 55 * 60 + 43);
  row.addUnassigned();
  return row;
}

TEST(RowBlockTest, ValuesAsEachDialectBindsThem) {
  struct TCase {
    TSQLSyntax syntax;
    QVariant day, time;
  } cases[] = {
      {ssSQLite, QString("2007-01-31"), QString("10:55:43")},
      {ssMSSQLServer, QDate(2007, 1, 31), QDateTime(QDate(1899, 12, 30), QTime(10, 55, 43))},
      {ssMSAccess, QDate(2007, 1, 31), QDateTime(QDate(1899, 12, 30), QTime(10, 55, 43))},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.syntax));
    TRowBlock block(c.syntax);
    block.Append(sampleRow(EncodeDate(2007, 1, 31)), {4});  // the text cut to 4 characters
    ASSERT_EQ(block.RowCount(), 1u);
    ASSERT_EQ(block.ColumnCount(), 7u);
    // The cut counts characters, not bytes: "café" is 4 characters but 5 bytes once é becomes the
    // two UTF-8 bytes shown on the next line.
    EXPECT_EQ(block.Value(0, 0), QVariant(QString::fromUtf8("caf\u00e9")));  // Latin-1 read as such
    EXPECT_EQ(block.Text(block.Cell(0, 0)), "caf\xc3\xa9");                    // kept as UTF-8
    EXPECT_TRUE(block.Value(0, 1).isNull());
    EXPECT_EQ(block.Value(0, 1).typeId(), QMetaType::QString);  // typed NULL for ODBC
    EXPECT_EQ(block.Value(0, 2), QVariant(qlonglong(1234)));
    EXPECT_EQ(block.Value(0, 3), QVariant(0.95));
    EXPECT_EQ(block.Value(0, 4), c.day);
    EXPECT_EQ(block.Value(0, 5), c.time);
    // An unassigned cell also binds as NULL.
    EXPECT_TRUE(block.Value(0, 6).isNull());
  }
}

TEST(RowBlockTest, ARowThatFailsLeavesTheBlockAsItWas) {
  TRowBlock block(ssSQLite);
  block.Append(sampleRow(EncodeDate(2007, 1, 31)), {});
  // A day past 9999-12-31 has no text; the cells of the row before it are taken back.
  EXPECT_THROW(block.Append(sampleRow(EncodeDate(9999, 12, 31) + 1), {}), TError);
  // A single cell against a block that already holds seven columns, so Append must reject it.
  TRow shortRow;
  shortRow.addInteger(1);
  EXPECT_THROW(block.Append(shortRow, {}), TError);
  block.Append(sampleRow(EncodeDate(2007, 2, 1)), {});
  // Only the two good rows count, so neither failed Append left a partial row behind.
  ASSERT_EQ(block.RowCount(), 2u);
  // The third good-or-bad row lands at index 1 with its own day, which shows the failed rows'
  // cells did not shift it.
  EXPECT_EQ(block.Value(1, 4), QVariant(QString("2007-02-01")));
  EXPECT_EQ(block.Value(1, 0), QVariant(QString::fromUtf8("caf\u00e9 au lait")));
}

TEST(RowBlockTest, LogsAreEncodedPartByPartIntoTheirStoredForm) {
  TRowBlock block(ssSQLite);
  std::vector<std::string> lines;
  for (int i = 0; i < 5; ++i) {
    // Each line carries a CRLF, i*3000 filler bytes (0 up to 12000) and a Latin-1 byte, so the
    // logs differ in size and content.
    lines.push_back(std::to_string(i) + " first line\r\n" + std::string(std::size_t(i) * 3000, 'z') + " \xe9");
    TRow row;
    row.addInteger(i);
    row.addLog(lines.back());
    block.Append(row, {});
  }
  EXPECT_TRUE(block.HasLogs());
  block.SplitForEncoding(2);
  TLogTextEncoder first, second;  // one per thread in the importer
  // The parts are encoded in reverse order with separate encoders, showing that neither part
  // depends on the other.
  block.EncodeLogs(1, second);
  block.EncodeLogs(0, first);
  block.DropRawLogs();  // the stored forms stand alone
  for (std::size_t r = 0; r < block.RowCount(); ++r) {
    SCOPED_TRACE(r);
    const TRowBlock::TCell& cell = block.Cell(r, 1);
    ASSERT_TRUE(TRowBlock::Encoded(cell));
    // Decoding the stored form gives back the original bytes, CRLF and Latin-1 byte included.
    EXPECT_EQ(DecodeLogText(block.Text(cell)), lines[r]);
    EXPECT_EQ(block.Value(r, 1).toString().toStdString(), std::string(block.Text(cell)));
  }
}

TEST(RowBlockTest, BytesCountTextsAndLogsUntilTheRawLinesAreDropped) {
  TRowBlock block(ssSQLite);
  // Measured from the empty block so that the check does not depend on the block's fixed overhead.
  const std::size_t empty = block.Bytes();
  TRow row;
  row.addText(std::string(1000, 't'));
  row.addLog(std::string(50000, 'l'));
  block.Append(row, {});
  // 1000 text bytes plus 50000 raw log bytes make 51000.
  EXPECT_GE(block.Bytes(), empty + 51000);
  // With one part, every row is encoded by the single EncodeLogs call on part 0.
  block.SplitForEncoding(1);
  TLogTextEncoder encoder;
  block.EncodeLogs(0, encoder);
  block.DropRawLogs();
  EXPECT_LT(block.Bytes(), 2000u);  // the text and 50,000 equal bytes compressed
}

// The SMTP analyzer cuts the texts of its rows to TRow::kMaxText: no column may hold more.
TEST(RowBlockTest, NoTextColumnIsWiderThanTheLongestRowText) {
  // The analyzers are built only to report their table specs; nothing is stored.
  TNullRowSink sink;
  const TSMTPLogAnalyzer smtp(sink);
  const TPOP3LogAnalyzer pop3(sink);
  const TAntiSpamLogAnalyzer antiSpam(sink);
  const TAntiVirusLogAnalyzer antiVirus(sink);
  for (const TLogAnalyzer* analyzer : std::initializer_list<const TLogAnalyzer*>{&smtp, &pop3, &antiSpam, &antiVirus}) {
    const TTableSpec& spec = analyzer->TableSpec();
    // One width per column of the spec, so the index i also names the column in the failure
    // message.
    const std::vector<int> widths = TextColumnWidths(spec.logType, spec.columns);
    for (std::size_t i = 0; i < widths.size(); ++i)
      EXPECT_LE(std::size_t(widths[i]), TRow::kMaxText) << spec.columns[i];
  }
}

}  // namespace
}  // namespace kvt
