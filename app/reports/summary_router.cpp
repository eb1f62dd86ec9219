/*
 * Chooses whether a statistics window reads the summaries or the log rows.
 * CheckSummariesInBackground chains up to three background statements (mark, days, sealed), each
 * started from the previous answer. Every path ends in give, which calls done only while wanted()
 * holds. TSummaryRouter::Run numbers each run. Only the latest run reaches finish, which starts
 * the chosen statement and sets the status-bar note. A later Run or a Cancel advances run_, so
 * older answers are dropped.
 */
#include "app/reports/summary_router.h"

#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

#include "app/reports/background_query.h"
#include "app/shell/error_box.h"
#include "reports/summary_route.h"

namespace kvt {

void CheckSummariesInBackground(QWidget* window, const TSummaryCheck& check,
                                std::function<void(const std::optional<TSummaryState>& state)> done,
                                std::function<bool()> wanted) {
  const auto give = [done, wanted](const std::optional<TSummaryState>& state) {
    if (wanted()) done(state);
  };
  QueryInBackground(
      window, check.MarkStatement(),
      [window, check, give, wanted](const TQueryResult& mark) {
        if (!wanted()) return;
        // With no mark row there are no days to look up, so the state comes from the mark alone.
        if (mark.rows.empty()) {
          give(check.State(mark, {}));
          return;
        }
        QueryInBackground(
            window, check.DaysStatement(mark.rows.front().value(0)),
            [window, check, give, wanted, mark](const TQueryResult& days) {
              if (!wanted()) return;
              QueryInBackground(
                  window, TSummaryCheck::SealedStatement(),
                  [check, give, mark, days](const TQueryResult& sealed) { give(check.State(mark, days, sealed)); },
                  // Summaries made before the month rollups: the day rows answer.
                  [check, give, mark, days](const QString&) { give(check.State(mark, days)); });
            },
            // smtp_sum_days dropped by hand: the rows answer, and say why.
            [check, give, mark](const QString&) {
              TSummaryState state = check.State(mark, {});
              state.incomplete = true;
              give(state);
            });
      },
      [give](const QString&) { give(TSummaryState{}); });
}

TSummaryRouter::TSummaryRouter(QWidget* window, QStatusBar* statusBar, QToolButton* runButton, QToolButton* cancelButton)
    : QObject(window), window_(window), runButton_(runButton), cancelButton_(cancelButton) {
  setObjectName(QStringLiteral("summaryRouter"));
  note_ = new QLabel(statusBar);
  note_->setObjectName(QStringLiteral("stbSummaries"));
  // It never widens the window: a narrow one cuts the text, whose whole stays in the tool tip.
  note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  note_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  note_->hide();
  statusBar->addPermanentWidget(note_, 4);
}

QString TSummaryRouter::Note() const { return note_->text(); }

void TSummaryRouter::Run(const TReportQuery& query, const QString& raw, const QString& summary,
                         std::function<void(const QString& statement)> start) {
  // For example, the first Run gets run 1. A later Run or Cancel makes run_ 2, so wanted() turns
  // false for run 1 and its answer is dropped.
  const int run = ++run_;
  start_ = std::move(start);
  note_->clear();
  note_->hide();
  // An empty summary starts raw at once, without a check or a note.
  if (summary.isEmpty()) {
    checking_ = false;
    finish(run, raw, QString());
    return;
  }
  checking_ = true;
  cancelButton_->setEnabled(true);
  CheckSummariesInBackground(
      window_, TSummaryCheck(query),
      [this, run, raw, summary, withMonths = SummaryStatementBuilder(query)](const std::optional<TSummaryState>& state) {
        if (!state) {
          // A missing state falls back to raw with no note.
          finish(run, raw, QString());
          return;
        }
        const TStatisticsRoute route = ChooseRoute(raw, summary, *state, withMonths);
        finish(run, route.statement, route.statusText);
      },
      [this, run] { return run == run_; });
}

bool TSummaryRouter::Cancel() {
  if (!checking_) return false;
  checking_ = false;
  ++run_;
  return true;
}

void TSummaryRouter::finish(int run, const QString& statement, const QString& note) {
  if (run != run_) return;
  checking_ = false;
  // If RunGuarded returns false, the run button is enabled again so the user can retry. The note
  // is set either way.
  if (!RunGuarded(window_, [&] { start_(statement); }) && runButton_) runButton_->setEnabled(true);
  note_->setText(note);
  note_->setToolTip(note);
  note_->setVisible(!note.isEmpty());
}

}  // namespace kvt
