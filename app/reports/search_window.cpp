#include "app/reports/search_window.h"

#include <QEvent>
#include <QHeaderView>
#include <QMdiSubWindow>

#include "app/reports/total_db_grid.h"
#include "app/shell/data_module.h"
#include "reports/chunked_result_model.h"
#include "reports/smtp_search_query.h"

namespace kvt {

void TSearchWindow::startSearch(const QString& statement, const QString& aggregate) {
  setStatement(statement);
  aggregate_ = aggregate;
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
  const QString title = windowTitle() + QStringLiteral(" (") + tabName_ + QLatin1Char(')');
  if (frame->windowTitle() != title) frame->setWindowTitle(title);
}

void TSearchWindow::showSearchResult(TTotalDBGrid& grid) {
  // A new result resets the grid's columns.
  ArrangeColumns(grid, *q, presentation_);
  Tfrm_Base::qAfterOpen();
  if (!isResort()) runTotals(grid);
  grid.updateTotals();  // a resort keeps the run's totals, which the columns must fit again
  if (q->rowCount() > 0) grid.setCurrentIndex(q->index(0, grid.horizontalHeader()->logicalIndex(0)));
  qAfterScroll();
  if (totalsKnown) setStatusText(FoundRowsText(FoundRows));
}

QString TSearchWindow::MailSizeTotalText() const {
  return (totalsKnown ? Totals : TSearchTotals{}).MailSizeText();
}

void TSearchWindow::runTotals(TTotalDBGrid& grid) {
  const unsigned run = ++totalsRun_;
  DM().cnn.QueryAsync(aggregate_, {}, this, [this, run, &grid](const TQueryResult& result, const QString& error) {
    if (run != totalsRun_) return;
    if (!error.isEmpty()) {
      setStatusText(error.section(QLatin1Char('\n'), 0, 0));
      return;
    }
    Totals = ReadSearchTotals(result);
    FoundRows = Totals.FoundRows;
    totalsKnown = true;
    grid.updateTotals();
    setStatusText(FoundRowsText(FoundRows));
  });
}

}  // namespace kvt
