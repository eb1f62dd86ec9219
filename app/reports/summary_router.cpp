#include "app/reports/summary_router.h"

#include <QLabel>
#include <QStatusBar>
#include <QToolButton>
#include <memory>

#include "app/reports/background_query.h"
#include "app/shell/error_box.h"
#include "reports/summary_route.h"

namespace kvt {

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
  const int run = ++run_;
  start_ = std::move(start);
  note_->clear();
  note_->hide();
  if (summary.isEmpty()) {
    checking_ = false;
    finish(run, raw, QString());
    return;
  }
  checking_ = true;
  cancelButton_->setEnabled(true);
  auto check = std::make_shared<TSummaryCheck>(query);
  // A database without the summary tables answers from the rows, as one never summarized.
  const auto fromState = [this, run, raw, summary, withMonths = SummaryStatementBuilder(query)](
                             const TSummaryState& state) {
    const TStatisticsRoute route = ChooseRoute(raw, summary, state, withMonths);
    finish(run, route.statement, route.statusText);
  };
  QueryInBackground(
      window_, TSummaryCheck::MarkStatement(),
      [this, run, raw, check, fromState](const TQueryResult& mark) {
        if (run != run_) return;
        if (mark.rows.empty()) {
          fromState(check->State(mark, {}));
          return;
        }
        QueryInBackground(
            window_, check->DaysStatement(mark.rows.front().value(0)),
            [this, run, mark, check, fromState](const TQueryResult& days) {
              if (run != run_) return;
              QueryInBackground(
                  window_, TSummaryCheck::SealedStatement(),
                  [this, run, mark, days, check, fromState](const TQueryResult& sealed) {
                    if (run == run_) fromState(check->State(mark, days, sealed));
                  },
                  // Summaries made before the month rollups: the day rows answer.
                  [this, run, mark, days, check, fromState](const QString&) {
                    if (run == run_) fromState(check->State(mark, days));
                  });
            },
            // The rows answer; their statement reports what went wrong.
            [this, run, raw](const QString&) { finish(run, raw, QString()); });
      },
      [run, this, fromState](const QString&) {
        if (run == run_) fromState(TSummaryState{});
      });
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
  if (!RunGuarded(window_, [&] { start_(statement); }) && runButton_) runButton_->setEnabled(true);
  note_->setText(note);
  note_->setToolTip(note);
  note_->setVisible(!note.isEmpty());
}

}  // namespace kvt
