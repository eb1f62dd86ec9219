/*
 * Drives TMySQLRowSink against a fake executor that records every SQL text it is handed, and
 * checks when pending rows leave as one multi-row INSERT: past the row count, past a million
 * characters of pending text, and at finish(). begin() sends the spec's column query first, so
 * sent[0] is that query and inserts start at sent[1]. A failed flush, whether synchronous or
 * asynchronous, keeps its rows, and a later statement sends them ahead of newer ones. The last
 * tests check the cut to a column's width and that the longest whole log still fits a MySQL column
 * once encoded.
 */
#include "db/mysql_row_sink.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cstdint>
#include <string>

#include "core/log_text_codec.h"
#include "db/db_error.h"

namespace kvt {
namespace {

// Records what would be sent; fails the statements it is told to.
class TFakeExecutor : public TSqlExecutor {
 public:
  TSQLSyntax Syntax() const override { return ssMySQL; }
  void Execute(const QString& sql) override {
    sent << sql;
    // failNext counts the statements still to fail. The statement is recorded before it throws, so
    // sent also shows the ones that failed.
    if (failNext > 0) {
      --failNext;
      throw TDbError("server has gone away");
    }
  }
  // Runs the statement at once on the calling thread and stores any exception in the future. A
  // failure then shows only when the sink reads that future.
  std::shared_future<void> ExecuteAsync(const QString& sql) override {
    std::promise<void> done;
    try {
      Execute(sql);
      done.set_value();
    } catch (...) {
      done.set_exception(std::current_exception());
    }
    // Counted whether the statement failed or not.
    ++asyncCalls;
    return done.get_future().share();
  }
  bool IsExecuting() const override { return false; }
  void WaitUntilIdle() override {}

  QStringList sent;
  int failNext = 0;
  int asyncCalls = 0;
};

// maxRows 0 leaves only the character bound, as the length test shows with nine large rows still
// pending.
TTableSpec spec(std::size_t maxRows, bool async) {
  TTableSpec s;
  s.table = "t";
  s.columnQuery = "SELECT a FROM t WHERE 1=0";
  s.insertHead = "INSERT LOW_PRIORITY INTO t(a)VALUES ";
  s.columns = {"a"};
  s.batch.maxRows = maxRows;
  s.batch.async = async;
  return s;
}

TRow textRow(const std::string& text) {
  TRow row;
  row.addText(text);
  return row;
}

TEST(MySQLRowSinkTest, RowCountRuleSendsOnTheFourHundredAndFirstRow) {
  TFakeExecutor db;
  TMySQLRowSink sink(db);
  sink.begin(spec(400, false));
  ASSERT_EQ(db.sent, QStringList{"SELECT a FROM t WHERE 1=0"});
  // 400 rows equal maxRows and stay pending. Only the 401st row passes the count, and then all 401
  // values go out in one INSERT.
  for (int i = 0; i < 400; ++i) sink.store(textRow("x"));
  EXPECT_EQ(db.sent.size(), 1);
  sink.store(textRow("x"));
  ASSERT_EQ(db.sent.size(), 2);
  EXPECT_EQ(db.sent[1].count("('x')"), 401);
  sink.store(textRow("y"));
  // finish() sends the one remaining row as a statement of its own.
  sink.finish();
  ASSERT_EQ(db.sent.size(), 3);
  EXPECT_EQ(db.sent[2], "INSERT LOW_PRIORITY INTO t(a)VALUES ('y')");
}

TEST(MySQLRowSinkTest, LengthRuleSendsOnceThePendingTextPassesAMillionCharacters) {
  TFakeExecutor db;
  TMySQLRowSink sink(db);
  sink.begin(spec(0, false));
  const std::string big(100001, 'a');  // "('" + 100001 + "')" = 100005 characters
  for (int i = 0; i < 9; ++i) sink.store(textRow(big));
  EXPECT_EQ(db.sent.size(), 1);
  // The total is exactly 9 × 100005 = 900045, so it counts neither the insert head nor the commas,
  // and it is still below a million.
  EXPECT_EQ(sink.Pending().TotalLength, 9u * 100005u);
  // The tenth row brings the total to 1000050, past the bound, and all ten rows go in one
  // statement.
  sink.store(textRow(big));
  ASSERT_EQ(db.sent.size(), 2);
  EXPECT_EQ(sink.Pending().Count(), 0u);
  sink.finish();
  EXPECT_EQ(db.sent.size(), 2);  // nothing left to send
}

// A table batched by rows (anti-virus) is bounded by characters too: a few rows of long lines
// would otherwise make a batch of hundreds of megabytes.
TEST(MySQLRowSinkTest, RowCountRuleAlsoSendsOnceThePendingTextPassesAMillionCharacters) {
  TFakeExecutor db;
  TMySQLRowSink sink(db);
  sink.begin(spec(400, false));
  // Each row is 500005 characters. Two rows pass a million long before the 400-row count is
  // reached.
  const std::string big(500001, 'a');
  sink.store(textRow(big));
  sink.store(textRow(big));
  ASSERT_EQ(db.sent.size(), 2);
  EXPECT_EQ(db.sent[1].count("('a"), 2);
  EXPECT_EQ(sink.Pending().Count(), 0u);
}

TEST(MySQLRowSinkTest, ValuesAreJoinedWithCommasAndEscapedOnce) {
  TFakeExecutor db;
  TMySQLRowSink sink(db);
  sink.begin(spec(0, false));
  sink.store(textRow("o'neil\\x"));
  sink.store(textRow("b"));
  sink.finish();
  // The quote and the backslash are each doubled once. Rows are joined by a bare comma.
  EXPECT_EQ(db.sent.last(), "INSERT LOW_PRIORITY INTO t(a)VALUES ('o''neil\\\\x'),('b')");
}

TEST(MySQLRowSinkTest, AFailedFlushKeepsItsRowsForTheNextOne) {
  TFakeExecutor db;
  TMySQLRowSink sink(db);
  // With maxRows 1, the second stored row triggers a flush.
  sink.begin(spec(1, false));
  sink.store(textRow("a"));
  db.failNext = 1;
  EXPECT_THROW(sink.store(textRow("b")), TDbError);
  // The throw leaves store(), yet both rows stay pending.
  EXPECT_EQ(sink.Pending().Count(), 2u);
  sink.store(textRow("c"));
  // The next flush sends the earlier rows and the new one together, in their order.
  EXPECT_EQ(db.sent.last(), "INSERT LOW_PRIORITY INTO t(a)VALUES ('a'),('b'),('c')");
  EXPECT_EQ(sink.Pending().Count(), 0u);
}

TEST(MySQLRowSinkTest, AFailedAsynchronousBatchIsSentAgainBeforeNewerRows) {
  TFakeExecutor db;
  TMySQLRowSink sink(db);
  sink.begin(spec(1, true));
  sink.store(textRow("a"));
  db.failNext = 1;
  sink.store(textRow("b"));  // sent asynchronously; its failure shows at the next flush
  EXPECT_EQ(db.asyncCalls, 1);
  sink.store(textRow("c"));
  // Storing d triggers the next flush, which reads the failed batch and throws. At finish the
  // failed rows still come first, ahead of c and d.
  EXPECT_THROW(sink.store(textRow("d")), TDbError);
  sink.finish();
  EXPECT_EQ(db.sent.last(), "INSERT LOW_PRIORITY INTO t(a)VALUES ('a'),('b'),('c'),('d')");
}

}  // namespace
}  // namespace kvt

namespace kvt {
namespace {

TEST(MySQLRowSinkTest, TextsAreCutToTheirColumnsWidthBeforeEscaping) {
  TFakeExecutor db;
  TMySQLRowSink sink(db);
  TTableSpec s = spec(0, false);
  s.logType = ltAntiSpam;
  s.columns = {"as_RSBody"};  // char(1)
  sink.begin(s);
  sink.store(textRow("'quoted"));
  sink.finish();
  // as_RSBody is one character wide, so "'quoted" is cut to its leading quote. Escaping then
  // doubles that quote, which gives ''''.
  EXPECT_EQ(db.sent.last(), "INSERT LOW_PRIORITY INTO t(a)VALUES ('''')");
}

// What the MySQL sink lets a log column hold whole encodes to less than its 65,535 bytes, even
// for bytes zlib cannot shrink.
TEST(MySqlLogColumnTest, TheLongestWholeLogFitsItsColumnEncoded) {
  // Pseudo-random bytes from XOR-shift steps. Data like this is the hardest case for the encoder
  // to shrink.
  std::string noise(TMySQLRowSink::kMySqlLogTextSize, '\0');
  std::uint32_t state = 2463534242u;
  for (char& c : noise) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    c = static_cast<char>(state);
  }
  TLogTextEncoder encoder;
  EXPECT_LE(encoder.Encode(noise).size(), 65535u);
}

}  // namespace
}  // namespace kvt
