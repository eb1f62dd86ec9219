/*
 * Shows configuration advice computed from a report query's rows. The Run button opens the busy
 * window and sends the tuning query through the summary router, which hands back the statement
 * that the base window then runs. When the result opens, its rows go to TuningAdvice, and each
 * warning becomes a list row with its solution. The busy window is hidden when the result opens,
 * when the query fails, or at once when starting the run returns false.
 */
#include "app/reports/tuning_window.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/reports/progress_window.h"
#include "app/reports/report_columns.h"
#include "app/reports/summary_router.h"
#include "app/shell/data_module.h"
#include "app/shell/error_box.h"
#include "app/shell/localizer.h"
#include "app/shell/window_factory.h"
#include "reports/chunked_result_model.h"
#include "reports/summary_statements.h"

namespace kvt {

void Tfrm_Tuning::RegisterWindow() {
  // The date pickers start at today: the range is not read from the data.
  TWindowFactories::instance().registerWindow({kClassName, []() -> QWidget* {
                                                 // A std::exception thrown while the window is built
                                                 // is caught here: its text is shown in a message box
                                                 // and the factory returns null instead of a window.
                                                 try {
                                                   return new Tfrm_Tuning;
                                                 } catch (const std::exception& e) {
                                                   QMessageBox::information(nullptr, QStringLiteral("Errore"),
                                                                            QString::fromUtf8(e.what()));
                                                   return nullptr;
                                                 }
                                               }});
}

Tfrm_Tuning::Tfrm_Tuning(QWidget* parent) : Tfrm_Base(parent) {
  setObjectName(QStringLiteral("frm_Tuning"));
  setWindowTitle(QStringLiteral("frm_Tuning"));
  q->setChunkSize(1000000);  // one row per day, all of them for the advice
  lstv = new QTreeWidget(this);
  lstv->setObjectName(QStringLiteral("lstv"));
  lstv->setRootIsDecorated(false);
  lstv->setSelectionBehavior(QAbstractItemView::SelectRows);
  const TReportPresentation presentation = WindowPresentation(TReport::Tuning);
  QStringList titles;
  for (const TPresentedColumn& column : presentation.columns) titles << column.title;
  lstv->setHeaderLabels(titles);
  // Widths come from the same presentation as the titles, taken by column position.
  for (std::size_t c = 0; c < presentation.columns.size(); ++c) lstv->setColumnWidth(int(c), presentation.columns[c].width);
  body()->addWidget(lstv, 1);
  // The status shows the selected row's place among the listed rows; a null item, as when the list
  // is cleared, leaves the status unchanged.
  connect(lstv, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item) showRowPosition(lstv->indexOfTopLevelItem(item), lstv->topLevelItemCount());
  });
  // The Run button shows the busy window; Enter runs without it.
  disconnect(btRun, nullptr, this, nullptr);
  connect(btRun, &QToolButton::clicked, this, [this] {
    showProgress();
    // A false from RunGuarded hides the busy window at once; otherwise it stays until qAfterOpen
    // or qFailed hides it.
    if (!RunGuarded(this, [this] { RunQuery(); })) hideProgress();
  });
  summaries_ = new TSummaryRouter(this, stb, btRun, btCancel);
  LocalizeForm(this);
}

void Tfrm_Tuning::RunQuery() {
  // The statement text follows the connection's SQL syntax, and fillBaseFilter sets query.base
  // before any statement is built from the query.
  TGlobalStatisticsQuery query = TuningQuery(DM().cnn.Syntax());
  fillBaseFilter(query.base);
  // The router gets both the row-level statement and the summary form. Whichever one reaches the
  // callback is stored first and only then run by the base window.
  summaries_->Run(query, query.Statement(), SummaryStatement(query), [this](const QString& statement) {
    setStatement(statement);
    Tfrm_Base::RunQuery();
  });
}

// Cancelling goes to the router, and its answer is returned unchanged.
bool Tfrm_Tuning::cancelOtherStatements() { return summaries_->Cancel(); }

void Tfrm_Tuning::qAfterOpen() {
  Tfrm_Base::qAfterOpen();
  // The advice reads a column-and-row copy of the whole result; the chunk size set in the
  // constructor puts every day's row in it.
  TQueryResult result;
  result.columns = q->columnNames();
  result.rows = q->rows().toVector();
  WarningList = TuningAdvice(result);
  // Old rows are cleared so that a second run replaces the list. With no warnings the list stays
  // empty and no row is selected.
  lstv->clear();
  for (const TWarning& w : WarningList) new QTreeWidgetItem(lstv, {w.Warning, w.Solution});
  if (lstv->topLevelItemCount() > 0) lstv->setCurrentItem(lstv->topLevelItem(0));
  // Hidden only after the list is filled.
  hideProgress();
}

void Tfrm_Tuning::qFailed(const QString& error) {
  // Hidden before the base class handles the error.
  hideProgress();
  Tfrm_Base::qFailed(error);
}

}  // namespace kvt
