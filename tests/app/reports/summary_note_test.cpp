// The statistics windows read the summary tables when these hold the range, and tell in their
// status bar when a day changed outside KVT made them read the log rows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProcess>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/reports/date_picker.h"
#include "app/reports/domain_statistics_window.h"
#include "app/reports/duration_window.h"
#include "app/reports/global_window.h"
#include "app/reports/ip_statistics_window.h"
#include "app/reports/summary_router.h"
#include "app/reports/tuning_window.h"
#include "app/reports/user_statistics_window.h"
#include "reports/chunked_result_model.h"
#include "tests/app/reports/report_test_environment.h"
#include "tests/support/summaries.h"

namespace kvt {
namespace {

using testing::WaitFor;

struct TWindowCase {
  const char* name;
  std::function<Tfrm_Base*()> create;
};

const TWindowCase kWindows[] = {
    {"global", [] { return new Tfrm_Globale; }},
    {"duration", [] { return new Tfrm_Duration; }},
    {"domain statistics", [] { return new Tfrm_DomainStatistics; }},
    {"user statistics", [] { return new Tfrm_UserStatistics; }},
    {"IP statistics", [] { return new Tfrm_IPStatistics; }},
    {"tuning", [] { return new Tfrm_Tuning; }},
};

// Runs the window and returns its note ("" when hidden).
QString runAndNote(Tfrm_Base& window) {
  window.findChild<QToolButton*>("btRun")->click();
  const auto* router = window.findChild<TSummaryRouter*>();
  EXPECT_TRUE(WaitFor([&] { return !router->Checking() && !window.isRunning() && window.result()->isOpen(); }));
  const auto* note = window.findChild<QLabel*>("stbSummaries");
  return note->isVisibleTo(&window) ? note->text() : QString();
}

TEST(SummaryNoteTest, AWindowNamesTheDaysItReadFromTheLogRows) {
  for (const TWindowCase& c : kWindows) {
    SCOPED_TRACE(c.name);
    testing::TReportEnvironment env;
    testing::Summarize(env.dataModule.cnn);
    std::unique_ptr<Tfrm_Base> window(c.create());
    ASSERT_TRUE(testing::InitDateRangeAndWait(*window));
    window->show();
    if (auto* users = dynamic_cast<Tfrm_UserStatistics*>(window.get())) {
      ASSERT_TRUE(WaitFor([&] { return !users->domainsLoading(); }));
      // The domain lists came from the summaries, alike.
      QStringList lists;
      for (const auto* model : users->findChildren<TChunkedResultModel*>())
        if (model->statement().contains("DISTINCT")) lists << model->statement();
      ASSERT_EQ(lists.size(), 2);
      for (const QString& statement : lists) EXPECT_TRUE(statement.contains("FROM smtp_sum_domain ")) << statement.toStdString();
      const auto raw = [&](const QString& sql) {
        QStringList domains;
        for (const QVariantList& row : env.dataModule.cnn.Query(sql).rows) domains << row.at(0).toString();
        return domains;
      };
      EXPECT_EQ(users->ReceivedDomains, raw(TKeyStatisticsQuery::ReceivedDomainsStatement()));
      EXPECT_EQ(users->SentDomains, raw(TKeyStatisticsQuery::SentDomainsStatement()));
    }
    // The fixture day only: the tuning window starts at today.
    window->findChild<TDatePicker*>("dtpFrom")->setDate(QDate(2007, 1, 31));
    EXPECT_EQ(runAndNote(*window).toStdString(), "");
    EXPECT_TRUE(window->result()->statement().contains("smtp_sum_")) << window->result()->statement().toStdString();
    const int rows = window->result()->rowCount();
    EXPECT_GT(rows, 0);

    // Another program deletes a session of the day.
    const QString file = env.dataModule.cnn.Query("PRAGMA database_list").rows.at(0).at(2).toString();
    ASSERT_EQ(QProcess::execute("sqlite3", {file, "DELETE FROM smtp WHERE lg_AI=(SELECT MAX(lg_AI) FROM smtp WHERE "
                                                  "lg_Error='OK' AND lg_ClientSession='N')"}),
              0);
    EXPECT_EQ(runAndNote(*window).toStdString(),
              "Summaries not used for 2007-01-31 (changed outside KVT): read from the log rows, the other days from the "
              "summaries. Rebuild them with \"kvtreport summarize\" or KVT's \"Rebuild summaries\".");
    // The day from its rows, beside the summaries of the others.
    EXPECT_TRUE(window->result()->statement().contains("smtp_raw")) << window->result()->statement().toStdString();
    EXPECT_GT(window->result()->rowCount(), 0);
    EXPECT_LE(window->result()->rowCount(), rows);
    // Moving in the grid changes the status text, not the note.
    EXPECT_FALSE(window->findChild<QLabel*>("stbSummaries")->text().isEmpty());
  }
}

}  // namespace
}  // namespace kvt
