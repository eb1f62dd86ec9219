#include "db/prepared_row_sink.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <chrono>
#include <thread>

#include "core/log_text_codec.h"
#include "db/db_error.h"
#include "db/row_sink_factory.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

TTableSpec sampleSpec() {
  TTableSpec s;
  s.table = "t";
  s.columnQuery = "SELECT a,b,c,d,e,f,g FROM t WHERE 1=0";
  s.columns = {"a", "b", "c", "d", "e", "f", "g"};
  return s;
}

TRow sampleRow(const std::string& text) {
  TRow row;
  row.addText(text);
  row.addNull();
  row.addQuotedInteger(1234);
  row.addFloat(0.95);
  row.addDate(EncodeDate(2007, 1, 31));
  row.addTime(10 * 3600 + 55 * 60 + 43);
  row.addUnassigned();
  return row;
}

TEST(PreparedRowSinkTest, InsertStatementListsTheColumnsInRowOrder) {
  EXPECT_EQ(TPreparedRowSink::InsertStatement(sampleSpec()), "INSERT INTO t(a,b,c,d,e,f,g) VALUES (?,?,?,?,?,?,?)");
}

class PreparedRowSinkSQLiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir_.file("kvt.db")), ssSQLite);
    db_.Execute("CREATE TABLE t(a TEXT, b TEXT, c INTEGER, d REAL, e TEXT, f TEXT, g TEXT DEFAULT 'x')");
  }
  // A table "a" of anti-spam columns (their widths apply), and the spec that stores into it.
  TTableSpec antiSpamTable(std::vector<std::string> columns) {
    std::string definition;
    for (const std::string& column : columns) definition += (definition.empty() ? "" : ", ") + column + " TEXT";
    db_.Execute(QString::fromStdString("CREATE TABLE a(" + definition + ")"));
    TTableSpec spec;
    spec.logType = ltAntiSpam;
    spec.table = "a";
    spec.columnQuery = "SELECT " + columns.front() + " FROM a WHERE 1=0";
    spec.columns = std::move(columns);
    return spec;
  }

  testing::TTempDir dir_;
  Connection db_;
};

TEST_F(PreparedRowSinkSQLiteTest, StoresRawValuesInBlocksAndEverythingAtFinish) {
  std::unique_ptr<TRowSink> sink = std::make_unique<TPreparedRowSink>(db_, 3);
  sink->begin(sampleSpec());
  for (int i = 0; i < 7; ++i) sink->store(sampleRow(i == 0 ? "o'neil\\x" : "plain"));
  sink->finish();
  EXPECT_EQ(sink->rowsStored(), 7);

  const TQueryResult all = db_.Query("SELECT a,b,c,d,e,f,g FROM t ORDER BY rowid");
  ASSERT_EQ(all.rows.size(), 7u);
  const QVariantList& first = all.rows[0];
  EXPECT_EQ(first[0].toString(), "o'neil\\x");  // bound raw: no escaping on this path
  EXPECT_TRUE(first[1].isNull());
  EXPECT_EQ(first[2].toLongLong(), 1234);
  EXPECT_DOUBLE_EQ(first[3].toDouble(), 0.95);
  EXPECT_EQ(first[4].toString(), "2007-01-31");
  EXPECT_EQ(first[5].toString(), "10:55:43");
  EXPECT_TRUE(first[6].isNull());
}

TEST_F(PreparedRowSinkSQLiteTest, AMissingTableFailsAtBegin) {
  TTableSpec spec = sampleSpec();
  spec.columnQuery = "SELECT a FROM missing WHERE 1=0";
  TPreparedRowSink sink(db_);
  EXPECT_THROW(sink.begin(spec), TDbError);
}

TEST_F(PreparedRowSinkSQLiteTest, TheFactoryPicksTheDialectsPath) {
  EXPECT_NE(dynamic_cast<TPreparedRowSink*>(MakeRowSink(db_).get()), nullptr);
}

}  // namespace
}  // namespace kvt

namespace kvt {
namespace {

TEST_F(PreparedRowSinkSQLiteTest, TextsAreCutToTheirColumnsWidthAsTheOtherEnginesStoreThem) {
  const TTableSpec spec = antiSpamTable({"as_RSCharset", "as_Action", "as_Log"});
  TRow row;
  row.addText("koi8-r");                      // char(1)
  row.addText(std::string(30, 'x'));         // varchar(20)
  row.addText(std::string(5000, 'y'));       // text: no limit
  TPreparedRowSink sink(db_);
  sink.begin(spec);
  sink.store(row);
  sink.finish();
  const TQueryResult stored = db_.Query("SELECT as_RSCharset, as_Action, length(as_Log) FROM a");
  ASSERT_EQ(stored.rows.size(), 1u);
  EXPECT_EQ(stored.rows[0][0].toString(), "k");
  EXPECT_EQ(stored.rows[0][1].toString(), QString(20, 'x'));
  EXPECT_EQ(stored.rows[0][2].toInt(), 5000);
}

// Rows with long logs leave in small blocks: a block goes once it takes its bytes, long before
// its row count, so the blocks on their way bound the import's memory.
TEST_F(PreparedRowSinkSQLiteTest, ABlockGoesOnceItTakesItsBytes) {
  const TTableSpec spec = antiSpamTable({"as_RSCharset", "as_Log"});
  TPreparedRowSink sink(db_, 1000, 64 * 1024);
  sink.begin(spec);
  for (int i = 0; i < 2; ++i) {
    TRow row;
    row.addText("u");
    row.addLog(std::string(40 * 1024, 'x'));
    sink.store(row);
  }
  // The block is stored in the background; it never would be before finish() if only its rows
  // counted.
  qlonglong stored = 0;
  for (int wait = 0; wait < 1000 && stored < 2; ++wait) {
    stored = db_.Query("SELECT COUNT(*) FROM a").rows[0][0].toLongLong();
    if (stored < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(stored, 2);
  sink.finish();
}

// The stored log is bound as UTF-8 text: SQLite keeps it as TEXT, and it reads back as the lines.
TEST_F(PreparedRowSinkSQLiteTest, StoredLogsAreTextsThatDecodeToTheirLines) {
  const TTableSpec spec = antiSpamTable({"as_RSCharset", "as_Log"});
  TRow row;
  row.addText("u");
  row.addLog("1 first line\r\n2 second line \xE9\r\n");
  TPreparedRowSink sink(db_);
  sink.begin(spec);
  sink.store(row);
  sink.finish();
  const TQueryResult stored = db_.Query("SELECT typeof(as_Log), as_Log FROM a");
  ASSERT_EQ(stored.rows.size(), 1u);
  EXPECT_EQ(stored.rows[0][0].toString(), "text");
  EXPECT_EQ(DecodeLogText(stored.rows[0][1].toString().toStdString()), "1 first line\r\n2 second line \xE9\r\n");
}

}  // namespace
}  // namespace kvt
