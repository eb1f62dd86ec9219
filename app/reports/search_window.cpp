/*
 * Runs a search as two results: the row statement and an aggregate with the same filters.
 * startSearch clears the previous totals and starts the rows. When the first chunk arrives,
 * showSearchResult arranges the columns and, except on a resort, opens the aggregate in a second
 * model. showTotals copies that model's rows into Totals and FoundRows, sets totalsKnown and
 * repaints the totals row. totalsKnown tells every reader whether those fields belong to the
 * current run.
 */
#include "app/reports/search_window.h"

#include <QEvent>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QToolButton>

#include "app/reports/background_query.h"
#include "app/reports/total_db_grid.h"
#include "app/shell/data_module.h"
#include "reports/chunked_result_model.h"
#include "reports/smtp_search_query.h"

namespace kvt {

void TSearchWindow::startSearch(const QString& statement, const QString& aggregate) {
  if (totals_) totals_->cancel();  // the aggregate of the run before
  setStatement(statement);
  aggregate_ = aggregate;
  // These are cleared before RunQuery, so the new run shows no count from the previous one until
  // its own aggregate answers.
  totalsKnown = false;
  FoundRows = 0;
  Totals = {};
  setStatusText(QString());
  Tfrm_Base::RunQuery();
}

void TSearchWindow::presentColumns(TReport report, const QString& tabName) {
  tabName_ = tabName;
  setShowsRowPosition(false);
  presentation_ = WindowPresentation(report);
  ConfigureColumns(*q, presentation_);
}

bool TSearchWindow::event(QEvent* event) {
  const bool handled = Tfrm_Base::event(event);
  // The MDI frame copies the caption into its title (the tab's text) before this runs.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::WindowTitleChange ||
      event->type() == QEvent::Show)
    updateTabTitle();
  return handled;
}

void TSearchWindow::updateTabTitle() {
  auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (!frame || tabName_.isEmpty()) return;
  // For example, caption "Mail search" and tabName "SMTP" give "Mail search (SMTP)". The frame's
  // title is set only when it differs.
  const QString title = windowTitle() + QStringLiteral(" (") + tabName_ + QLatin1Char(')');
  if (frame->windowTitle() != title) frame->setWindowTitle(title);
}

void TSearchWindow::showSearchResult(TTotalDBGrid& grid) {
  // A new result resets the grid's columns.
  ArrangeColumns(grid, *q, presentation_);
  Tfrm_Base::qAfterOpen();
  // On a resort the aggregate is not run again, so the run's Totals and FoundRows stay.
  if (!isResort()) runTotals(grid);
  grid.updateTotals();  // a resort keeps the run's totals, which the columns must fit again
  // logicalIndex(0) picks the leftmost visual section, which ArrangeColumns has made the first
  // presented column.
  if (q->rowCount() > 0) grid.setCurrentIndex(q->index(0, grid.horizontalHeader()->logicalIndex(0)));
  qAfterScroll();
  if (totalsKnown) setStatusText(FoundRowsText(FoundRows));
}

QString TSearchWindow::MailSizeTotalText() const {
  // Until totalsKnown is set, a default-constructed TSearchTotals gives the text, so values of an
  // earlier run are never shown.
  return (totalsKnown ? Totals : TSearchTotals{}).MailSizeText();
}

void TSearchWindow::runTotals(TTotalDBGrid& grid) {
  // The model and its two connections are created once and reused by later runs, so each answer
  // reaches showTotals once.
  if (!totals_) {
    totals_ = new TChunkedResultModel(WindowConnection(this), this);
    connect(totals_, &TChunkedResultModel::opened, this, &TSearchWindow::showTotals);
    connect(totals_, &TChunkedResultModel::failed, this, [this](const QString& error) {
      btCancel->setEnabled(isRunning());
      // Only the first line of the error goes to the status bar.
      setStatusText(error.section(QLatin1Char('\n'), 0, 0));
    });
  }
  totalsGrid_ = &grid;
  totals_->setConnection(WindowConnection(this));
  totals_->open(aggregate_);
  btCancel->setEnabled(true);
}

void TSearchWindow::showTotals() {
  TQueryResult result;
  result.columns = totals_->columnNames();
  result.rows = totals_->rows().toVector();
  // The rows are copied before close. isRunning then decides whether Cancel stays enabled for the
  // row statement.
  totals_->close();
  btCancel->setEnabled(isRunning());
  Totals = ReadSearchTotals(result);
  FoundRows = Totals.FoundRows;
  totalsKnown = true;
  totalsGrid_->updateTotals();
  setStatusText(FoundRowsText(FoundRows));
}

bool TSearchWindow::cancelOtherStatements() {
  // This returns false when no aggregate exists or none is running, leaving the rest of the
  // cancelling to the caller.
  if (!totals_ || !totals_->isRunning()) return false;
  totals_->cancel();
  return true;
}

}  // namespace kvt
