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
  EXPECT_TRUE(model.isRunning());
  ASSERT_TRUE(waitFor([&] { return opened.count() == 1; }));
  EXPECT_EQ(model.rowCount(), 5);
  EXPECT_EQ(model.columnCount(), 2);
  EXPECT_EQ(model.columnIndex("LG_FROMIP"), 1);
  EXPECT_TRUE(model.canFetchMore());
  const long long all = db->count("SELECT COUNT(*) FROM smtp");
  while (!model.atEnd()) {
    model.fetchMore();
    EXPECT_FALSE(model.canFetchMore());  // one chunk at a time
    ASSERT_TRUE(waitFor([&] { return !model.isRunning(); }));
  }
  EXPECT_EQ(model.rowCount(), all);
  EXPECT_FALSE(model.canFetchMore());
  const auto first = db->connection.Query("SELECT lg_AI FROM smtp ORDER BY lg_AI LIMIT 1");
  EXPECT_EQ(model.value(0, "lg_ai"), first.rows.at(0).at(0));
}

TEST_F(ChunkedResultModel, ReopeningWithOrderBySortsAndAFailureIsReported) {
  TChunkedResultModel model(db->connection);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  TSMTPSearchQuery q(ssSQLite);
  q.base.fromChecked = false;
  QString sort;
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
    sort = NextSortText(sort, "MailSize");
    model.open(SortedStatement(q.Statement(), sort));
    ASSERT_TRUE(waitFor([&] { return model.isOpen(); }));
    EXPECT_DOUBLE_EQ(model.value(0, "MailSize").toDouble(), expectedFirst(order));
  }
  QSignalSpy failed(&model, &TChunkedResultModel::failed);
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
  waitFor([&] { return timer.elapsed() > 200; });
  ASSERT_TRUE(model.isRunning());
  model.cancel();
  EXPECT_FALSE(model.isRunning());
  EXPECT_FALSE(model.isOpen());
  // The connection answers again soon, and the cancelled statement reports nothing.
  QElapsedTimer answer;
  answer.start();
  db->connection.WaitUntilIdle();
  EXPECT_LT(answer.elapsed(), 5000);
  EXPECT_GT(db->count("SELECT COUNT(*) FROM smtp"), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(opened.count(), 0);
  EXPECT_EQ(failed.count(), 0);
}

TEST_F(ChunkedResultModel, FormattersAndLabelsShapeTheDisplay) {
  TChunkedResultModel model(db->connection);
  model.setHeaderLabel("lg_duration", "Duration");
  model.setFormatter("LG_DURATION", [](const QVariant& v) { return QString("<%1>").arg(v.toInt()); });
  model.open("SELECT lg_Duration, lg_Error FROM smtp LIMIT 3");
  ASSERT_TRUE(waitFor([&] { return model.isOpen(); }));
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_TRUE(model.atEnd());
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Duration");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "lg_Error");
  EXPECT_EQ(model.data(model.index(0, 0)).toString(),
            QString("<%1>").arg(model.value(0, 0).toInt()));
}

// A copy's text is built on another thread from what was taken of the model: the same text as
// the model's own, whatever becomes of the model afterwards.
TEST_F(ChunkedResultModel, ACopySourceGivesTheModelsTextWithoutIt) {
  auto model = std::make_unique<TChunkedResultModel>(db->connection);
  model->setHeaderLabel("lg_duration", "Duration");
  model->setFormatter("LG_DURATION", [](const QVariant& v) { return QString("<%1>").arg(v.toInt()); });
  model->open("SELECT lg_Error, lg_Duration FROM smtp ORDER BY lg_AI LIMIT 3");
  ASSERT_TRUE(waitFor([&] { return model->isOpen(); }));
  const QString expected = ResultCopyText(*model, model->rows(), {1, 0});
  ASSERT_TRUE(expected.startsWith("Duration\tlg_Error\n<"));
  ASSERT_EQ(expected.count('\n'), 3);
  TResultCopySource source = ResultCopySource(*model, {1, 0});
  model.reset();
  QString built;
  QObject receiver;
  BuildResultCopyText(std::move(source), &receiver, [&built](const QString& text) { built = text; });
  ASSERT_TRUE(waitFor([&] { return !built.isEmpty(); }));
  EXPECT_EQ(built, expected);
}

}  // namespace
}  // namespace kvt
