/*
 * Builds the window shared by the key statistics reports: a top filter panel, the grid with a
 * totals row and the reason-code panel to its right. RunQuery builds a TKeyStatisticsQuery from
 * the base filter and the checked codes, then passes its statement and summary statement to the
 * summary router. The router's callback sets the statement and runs it behind the progress window.
 * qAfterOpen computes the totals, arranges and fits the columns, refreshes the totals row and
 * hides the progress window.
 */
#include "app/reports/key_statistics_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/reports/progress_window.h"
#include "app/reports/reason_code_list.h"
#include "app/reports/report_columns.h"
#include "app/reports/summary_router.h"
#include "app/reports/total_db_grid.h"
#include "app/shell/code_texts.h"
#include "app/shell/data_module.h"
#include "reports/chunked_result_model.h"
#include "reports/summary_statements.h"

namespace kvt {

namespace {

// Statistics have one row per key: the whole result comes in the first chunk, so the totals
// are those of every row.
constexpr int kStatisticsChunk = 1000000;

}  // namespace

Tfrm_KeyStatistics::Tfrm_KeyStatistics(TKeyStatisticsQuery::TKey key, QWidget* parent)
    : Tfrm_Base(parent), key_(key) {
  q->setChunkSize(kStatisticsChunk);
  pnlTop = new QWidget(this);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  top_ = new QHBoxLayout(pnlTop);
  top_->setContentsMargins(8, 4, 8, 4);
  top_->setSpacing(4);

  pnlRight = CreateSMTPReasonCodePanel(this, lstOptions);

  grd = new TTotalDBGrid(this);
  grd->setObjectName(QStringLiteral("grd"));
  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(4);
  middle->addWidget(grd->container(), 1);
  middle->addWidget(pnlRight);
  body()->addWidget(pnlTop);
  body()->addLayout(middle, 1);
  attachGrid(grd);

  // The key picks the presentation: Domain and User have their own, and any other key uses
  // IPStatistics.
  presentation_ = WindowPresentation(key == TKeyStatisticsQuery::TKey::Domain ? TReport::DomainStatistics
                                     : key == TKeyStatisticsQuery::TKey::User ? TReport::UserStatistics
                                                                              : TReport::IPStatistics);
  ConfigureColumns(*q, presentation_);
  // Totals stay blank while no result is open; QStringList::value gives an empty string for a
  // column past the list.
  grd->TotalText = [this](int column) { return q->isOpen() ? Totals.value(column) : QString(); };
  summaries_ = new TSummaryRouter(this, stb, btRun, btCancel);
}

TKeyStatisticsQuery Tfrm_KeyStatistics::Query() {
  TKeyStatisticsQuery query(DM().cnn.Syntax(), key_);
  fillBaseFilter(query.base);
  query.codes = lstOptions->checkedCodes();
  return query;
}

// A fresh query is built on each call, so the conditions reflect the controls as they are now.
void Tfrm_KeyStatistics::AddConditions(TWHEREStrings& where) { Query().AddConditions(where); }

void Tfrm_KeyStatistics::RunQuery() {
  const TKeyStatisticsQuery query = Query();
  // Cleared before the run so that no stale totals remain from the previous result.
  Totals.clear();
  summaries_->Run(query, query.Statement(), SummaryStatement(query), [this](const QString& statement) {
    setStatement(statement);
    runBehindProgress();
  });
}

bool Tfrm_KeyStatistics::cancelOtherStatements() { return summaries_->Cancel(); }

void Tfrm_KeyStatistics::qAfterOpen() {
  // Because the chunk size holds the whole result, these totals cover every row.
  Totals = ModelTotalTexts(*q, presentation_);
  Tfrm_Base::qAfterOpen();
  ArrangeColumns(*grd, *q, presentation_);
  // Only visible columns are fitted, each starting from its current width.
  for (int c = 0; c < q->columnCount(); ++c)
    if (!grd->isColumnHidden(c)) grd->fitColumn(c, grd->columnWidth(c));
  grd->updateTotals();
  hideProgress();
}

void Tfrm_KeyStatistics::qFailed(const QString& error) {
  // The progress window is hidden before the base class reports the error.
  hideProgress();
  Tfrm_Base::qFailed(error);
}

int Tfrm_KeyStatistics::CopyColumnField() { return currentColumn(); }

}  // namespace kvt
