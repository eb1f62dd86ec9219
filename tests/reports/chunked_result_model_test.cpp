/*
 * Tests of TChunkedResultModel on the SQLite report database. open() starts a statement in the
 * background and emits opened once the first chunk has arrived; fetchMore() reads one more chunk,
 * fetchAll() reads the rest and then emits allFetched, and failed carries an error text. Because
 * results arrive asynchronously, each test drives the event loop through waitFor until the model
 * reaches the state it checks. Cancelling, header labels, per-column formatters, the match of
 * values with a direct Query, and a copy text built apart from the model are covered too.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <memory>

#include "reports/chunked_result_model.h"
#include "reports/result_copy_text.h"
#include "reports/smtp_search_query.h"
#include "tests/reports/report_database.h"

namespace kvt {
namespace {

class ChunkedResultModel : public testing::TReportDatabaseTest {
 protected:
  // Processes events until cond holds (or 10 s pass).
  static bool waitFor(const std::function<bool()>& cond) {
    QElapsedTimer timer;
    timer.start();
    while (!cond() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
  }
};

TEST_F(ChunkedResultModel, FetchesInChunksUntilEveryRowIsRead) {
  TChunkedResultModel model(db->connection);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.setChunkSize(5);
  QSignalSpy opened(&model, &TChunkedResultModel::opened);
  model.open("SELECT lg_AI,lg_FromIP FROM smtp ORDER BY lg_AI");
  // open() returns before any row has arrived: the model is running but not yet open.
  EXPECT_TRUE(model.isRunning());
  ASSERT_TRUE(waitFor([&] { return opened.count() == 1; }));
  EXPECT_EQ(model.rowCount(), 5);
  EXPECT_EQ(model.columnCount(), 2);
  // Column names are matched in any case: "LG_FROMIP" finds lg_FromIP at index 1.
  EXPECT_EQ(model.columnIndex("LG_FROMIP"), 1);
  EXPECT_TRUE(model.canFetchMore());
  const long long all = db->count("SELECT COUNT(*) FROM smtp");
  while (!model.atEnd()) {
    model.fetchMore();
    // While a chunk is being read canFetchMore is false, so a view cannot queue a second fetch;
    // with 23 rows and chunks of 5, open gives 5 and four fetches give 10, 15, 20 and 23.
    EXPECT_FALSE(model.canFetchMore());  // one chunk at a time
    ASSERT_TRUE(waitFor([&] { return !model.isRunning(); }));
  }
  EXPECT_EQ(model.rowCount(), all);
  EXPECT_FALSE(model.canFetchMore());
  const auto first = db->connection.Query("SELECT lg_AI FROM smtp ORDER BY lg_AI LIMIT 1");
  // value() also takes a column name in any case.
  EXPECT_EQ(model.value(0, "lg_ai"), first.rows.at(0).at(0));
}

TEST_F(ChunkedResultModel, ReopeningWithOrderBySortsAndAFailureIsReported) {
  TChunkedResultModel model(db->connection);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  TSMTPSearchQuery q(ssSQLite);
  q.base.fromChecked = false;
  QString sort;
  // MailSize is expected to be lg_Size in KiB: a first lg_Size of 2048 must show as 2.0.
  const auto expectedFirst = [&](const char* order) {
    return db->connection.Query("SELECT lg_Size FROM smtp ORDER BY lg_Size " + QString(order) + " LIMIT 1")
        .rows.at(0)
        .at(0)
        .toDouble() /
           1024.0;
  };
  const char* orders[] = {"ASC", "DESC", "ASC"};
  for (const char* order : orders) {
    SCOPED_TRACE(order);
    // Sorting on the same column again flips the order, ASC, DESC, then ASC, as the orders list
    // expects; each open() of the same model replaces the previous result.
    sort = NextSortText(sort, "MailSize");
    model.open(SortedStatement(q.Statement(), sort));
    ASSERT_TRUE(waitFor([&] { return model.isOpen(); }));
    EXPECT_DOUBLE_EQ(model.value(0, "MailSize").toDouble(), expectedFirst(order));
  }
  QSignalSpy failed(&model, &TChunkedResultModel::failed);
  // A bad statement leaves the model closed, empty and idle, and failed carries the engine's
  // message naming the missing table.
  model.open("SELECT nothing FROM nowhere");
  ASSERT_TRUE(waitFor([&] { return failed.count() == 1; }));
  EXPECT_TRUE(failed.at(0).at(0).toString().contains("nowhere"));
  EXPECT_FALSE(model.isOpen());
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_FALSE(model.isRunning());
}

TEST_F(ChunkedResultModel, CancelStopsARunningStatementAndLeavesTheConnectionUsable) {
  TChunkedResultModel model(db->connection);
  QSignalSpy opened(&model, &TChunkedResultModel::opened);
  QSignalSpy failed(&model, &TChunkedResultModel::failed);
  // A statement that runs for a long time before its first row.
  model.open(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200000000) "
      "SELECT count(*) FROM n");
  QElapsedTimer timer;
  timer.start();
  // Waiting 200 ms lets the statement get under way, so cancel meets a running statement.
  waitFor([&] { return timer.elapsed() > 200; });
  ASSERT_TRUE(model.isRunning());
  model.cancel();
  EXPECT_FALSE(model.isRunning());
  EXPECT_FALSE(model.isOpen());
  // The connection answers again soon, and the cancelled statement reports nothing.
  QElapsedTimer answer;
  answer.start();
  // Being idle within 5 s shows the statement was stopped rather than run to its end.
  db->connection.WaitUntilIdle();
  EXPECT_LT(answer.elapsed(), 5000);
  EXPECT_GT(db->count("SELECT COUNT(*) FROM smtp"), 0);
  // Any signal still queued from the cancelled run is delivered here, so the zero counts show it
  // sent none.
  QCoreApplication::processEvents();
  EXPECT_EQ(opened.count(), 0);
  EXPECT_EQ(failed.count(), 0);
}

TEST_F(ChunkedResultModel, FormattersAndLabelsShapeTheDisplay) {
  TChunkedResultModel model(db->connection);
  model.setHeaderLabel("lg_duration", "Duration");
  // The label and formatter are keyed in cases other than the column's lg_Duration; the formatter
  // changes only data(), while value() stays the raw number.
  model.setFormatter("LG_DURATION", [](const QVariant& v) { return QString("<%1>").arg(v.toInt()); });
  model.open("SELECT lg_Duration, lg_Error FROM smtp LIMIT 3");
  ASSERT_TRUE(waitFor([&] { return model.isOpen(); }));
  EXPECT_EQ(model.rowCount(), 3);
  // Three rows fit in the first chunk, so the model is at its end at once.
  EXPECT_TRUE(model.atEnd());
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Duration");
  // A column without a label shows its name as the engine gives it.
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "lg_Error");
  EXPECT_EQ(model.data(model.index(0, 0)).toString(),
            QString("<%1>").arg(model.value(0, 0).toInt()));
}

// Values read in chunks into the model's compact rows are the ones the connection gives.
TEST_F(ChunkedResultModel, ValuesReadInChunksAreTheConnectionsOwn) {
  const char* statements[] = {
      "SELECT * FROM smtp ORDER BY lg_AI",
      "SELECT 9223372036854775807, -1, 2.5, 'Zürich – 日本', '', NULL, x'00ff', CAST(NULL AS BLOB), 'x'",
  };
  for (const char* statement : statements) {
    SCOPED_TRACE(statement);
    TChunkedResultModel model(db->connection);
    // Seven rows a chunk splits the smtp rows over several chunks, so rows from every chunk are
    // compared.
    model.setChunkSize(7);
    QSignalSpy all(&model, &TChunkedResultModel::allFetched);
    model.open(statement);
    ASSERT_TRUE(waitFor([&] { return model.isOpen(); }));
    model.fetchAll();
    ASSERT_TRUE(waitFor([&] { return all.count() == 1; }));
    const TQueryResult direct = db->connection.Query(statement);
    ASSERT_EQ(model.rowCount(), int(direct.rows.size()));
    // rows() is the compact store itself; its row count must match too.
    ASSERT_EQ(model.rows().rowCount(), qsizetype(direct.rows.size()));
    for (int r = 0; r < model.rowCount(); ++r) {
      ASSERT_EQ(model.columnCount(), direct.rows[r].size());
      for (int c = 0; c < model.columnCount(); ++c) {
        const QVariant got = model.value(r, c), want = direct.rows[r][c];
        // The type is compared first, so a value of another type fails even where the equality
        // check could still agree.
        ASSERT_EQ(got.metaType(), want.metaType()) << "row " << r << " column " << c;
        ASSERT_EQ(got.isNull(), want.isNull()) << "row " << r << " column " << c;
        ASSERT_EQ(got, want) << "row " << r << " column " << c;
      }
    }
  }
}

// A copy's text is built on another thread from what was taken of the model: the titles and the
// grid's texts, tab-separated, one line a row, as UTF-8; the same whatever becomes of the model.
TEST_F(ChunkedResultModel, ACopyIsTheGridsTextWithoutTheModel) {
  const char* statements[] = {
      "SELECT * FROM (SELECT lg_Error, lg_Duration FROM smtp ORDER BY lg_AI LIMIT 3) "
      "UNION ALL SELECT 'Zürich – 日本', NULL UNION ALL SELECT '', 7",
      // More lines than the text's room is measured on.
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000) "
      "SELECT 'Zeile ' || i || ' ü', i FROM n",
  };
  for (const char* statement : statements) {
    SCOPED_TRACE(statement);
    auto model = std::make_unique<TChunkedResultModel>(db->connection);
    // A chunk far larger than either result holds every row, so once the model is open the whole
    // result is there.
    model->setChunkSize(100000);
    model->setHeaderLabel("lg_duration", "Duration");
    model->setFormatter("LG_DURATION", [](const QVariant& v) { return QString("<%1>").arg(v.toInt()); });
    model->open(statement);
    ASSERT_TRUE(waitFor([&] { return model->isOpen(); }));
    // Columns are taken in the order {1, 0}: the titles use the label "Duration" and the cells use
    // the formatter's output, as the copy must.
    QStringList lines{model->headerData(1, Qt::Horizontal).toString() + '\t' +
                      model->headerData(0, Qt::Horizontal).toString()};
    for (int r = 0; r < model->rowCount(); ++r)
      lines << model->data(model->index(r, 1)).toString() + '\t' + model->data(model->index(r, 0)).toString();
    const QByteArray expected = lines.join('\n').toUtf8();
    // More than two line breaks are required; the second statement gives a thousand rows plus the
    // title line.
    ASSERT_GT(expected.count('\n'), 2);
    EXPECT_EQ(ResultCopyText(ResultCopySource(*model, {1, 0})), expected);
    TResultCopySource source = ResultCopySource(*model, {1, 0});
    // The model is destroyed before the text is built, so the taken source alone must be enough.
    model.reset();
    QByteArray built;
    QObject receiver;
    BuildResultCopyText(std::move(source), &receiver, [&built](const QByteArray& text) { built = text; });
    // The built text arrives through the event loop, hence the wait.
    ASSERT_TRUE(waitFor([&] { return !built.isEmpty(); }));
    EXPECT_EQ(built, expected);
  }
}

}  // namespace
}  // namespace kvt
