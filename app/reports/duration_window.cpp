/*
 * Builds the duration report: a totals grid fed by the base result model, the report's column
 * presentation, and a summary router tied to the status bar and the Run and Cancel buttons.
 * RunQuery gives the router the statement and its summary statement, and the router calls back
 * with the statement that the base run opens. When the first rows arrive, qAfterOpen computes the
 * totals texts, lets the base finish the open, then arranges and fits the columns and refreshes
 * the totals row.
 */
#include "app/reports/duration_window.h"

#include <QVBoxLayout>

#include "app/reports/report_columns.h"
#include "app/reports/summary_router.h"
#include "app/reports/total_db_grid.h"
#include "app/shell/data_module.h"
#include "app/shell/help_system.h"
#include "app/shell/localizer.h"
#include "app/shell/window_factory.h"
#include "reports/chunked_result_model.h"
#include "reports/summary_statements.h"

namespace kvt {

void Tfrm_Duration::RegisterWindow() {
  TWindowFactories::instance().registerWindow(
      {kClassName, [] { return OpenReportWindow([] { return new Tfrm_Duration; }, QStringLiteral("Errore")); }});
}

Tfrm_Duration::Tfrm_Duration(QWidget* parent) : Tfrm_Base(parent) {
  setObjectName(QStringLiteral("frm_Duration"));
  setWindowTitle(QStringLiteral("Duration"));
  help::SetHelpContext(this, kHelpContext);
  q->setChunkSize(1000);  // one row per result code
  grd = new TTotalDBGrid(this);
  grd->setObjectName(QStringLiteral("grd"));
  body()->addWidget(grd->container(), 1);
  attachGrid(grd);

  presentation_ = WindowPresentation(TReport::Duration);
  ConfigureColumns(*q, presentation_);
  // While no result is open the totals row stays blank; a column past the end of Totals also gives
  // an empty text.
  grd->TotalText = [this](int column) { return q->isOpen() ? Totals.value(column) : QString(); };
  summaries_ = new TSummaryRouter(this, stb, btRun, btCancel);
  LocalizeForm(this);
}

TDurationQuery Tfrm_Duration::Query() {
  TDurationQuery query(DM().cnn.Syntax());
  fillBaseFilter(query.base);
  return query;
}

void Tfrm_Duration::RunQuery() {
  const TDurationQuery query = Query();
  summaries_->Run(query, query.Statement(), SummaryStatement(query), [this](const QString& statement) {
    setStatement(statement);
    Tfrm_Base::RunQuery();
  });
}

// Cancel also stops the router's statements; the result says whether one of them was running.
bool Tfrm_Duration::cancelOtherStatements() { return summaries_->Cancel(); }

void Tfrm_Duration::qAfterOpen() {
  // Filled before the base step and the grid refresh below, because the grid's TotalText reads
  // Totals.
  Totals = ModelTotalTexts(*q, presentation_);
  Tfrm_Base::qAfterOpen();
  ArrangeColumns(*grd, *q, presentation_);
  for (int c = 0; c < q->columnCount(); ++c) grd->fitColumn(c, grd->columnWidth(c));
  grd->updateTotals();
}

// "Copy column" copies the grid's current column, which is -1 (all columns) when there is none.
int Tfrm_Duration::CopyColumnField() { return currentColumn(); }

}  // namespace kvt
