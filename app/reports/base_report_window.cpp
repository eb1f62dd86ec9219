/*
 * Builds the part every report window shares: a toolbar with Run, Cancel and the base filters
 * (date range, IP, server, session type), an empty body layout between toolbar and status bar, and
 * a status bar with elapsed seconds and status text. A run shows the seconds on a one-second timer
 * and opens the statement on the chunked result model q through the window's own read-only
 * connection; q's opened and failed signals end the run. Header clicks run the statement again
 * with a sort text. Copying first fetches every row, then builds the text off the user-interface
 * thread; copyRun_ counts copies so that the result of a copy ended meanwhile is dropped.
 */
#include "app/reports/base_report_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/reports/background_query.h"
#include "app/reports/date_picker.h"
#include "app/reports/list_window.h"
#include "app/reports/memo_window.h"
#include "app/reports/progress_window.h"
#include "app/reports/report_columns.h"
#include "app/reports/total_db_grid.h"
#include "app/shell/data_module.h"
#include "app/shell/error_box.h"
#include "app/shell/localizer.h"
#include "reports/chunked_result_model.h"
#include "reports/result_copy_text.h"
#include "reports/utf8_text_mime_data.h"
#include "reports/value_texts.h"

namespace kvt {

namespace {

// The icons made so far; it goes with the application (icons must not outlive it).
class TIconCache : public QObject {
 public:
  using QObject::QObject;
  // Keyed by the QStyle::StandardPixmap value; ReportIcon adds each icon the first time it is
  // asked for.
  QHash<int, QIcon> icons;
};

QLabel* toolbarLabel(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

// Widgets come first, then the model q, the layout and the connections; the server list is asked
// for last, in the background, so the window shows before it arrives.
Tfrm_Base::Tfrm_Base(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Report"));
  tlb = new QToolBar(this);
  tlb->setObjectName(QStringLiteral("tlb"));
  tlb->setIconSize(QSize(20, 20));
  tlb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

  pnlRun = new QWidget(tlb);
  pnlRun->setObjectName(QStringLiteral("pnlRun"));
  btRun = new QToolButton(pnlRun);
  btRun->setObjectName(QStringLiteral("btRun"));
  btRun->setText(QStringLiteral("Run"));
  btRun->setToolTip(QStringLiteral("Run the search (Enter in a filter field)"));
  btRun->setIcon(ReportIcon(QStyle::SP_MediaPlay));
  btRun->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btCancel = new QToolButton(pnlRun);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btCancel->setText(QStringLiteral("Cancel"));
  btCancel->setToolTip(QStringLiteral("Stop the running query"));
  btCancel->setIcon(ReportIcon(QStyle::SP_BrowserStop));
  btCancel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Cancel stays disabled until startQuery or copyResult enables it; finishRun and finishCopy
  // disable it again.
  btCancel->setEnabled(false);
  auto* runLayout = new QHBoxLayout(pnlRun);
  runLayout->setContentsMargins(2, 0, 6, 0);
  runLayout->addWidget(btRun);
  runLayout->addWidget(btCancel);
  tlb->addWidget(pnlRun);
  tlb->addSeparator();

  lbFrom = toolbarLabel(QStringLiteral("lbFrom"), QStringLiteral("    From:"), tlb);
  dtpFrom = new TDatePicker(true, tlb);
  dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
  dtpFrom->setHint(QStringLiteral("From the date"));
  lbTo = toolbarLabel(QStringLiteral("lbTo"), QStringLiteral("    To:"), tlb);
  dtpTo = new TDatePicker(false, tlb);
  dtpTo->setObjectName(QStringLiteral("dtpTo"));
  dtpTo->setHint(QStringLiteral("To the date"));
  lbIP = toolbarLabel(QStringLiteral("lbIP"), QStringLiteral("    IP:"), tlb);
  txtIP = new QLineEdit(tlb);
  txtIP->setObjectName(QStringLiteral("txtIP"));
  txtIP->setToolTip(QStringLiteral("From/to the IP"));
  txtIP->setPlaceholderText(QStringLiteral("any, or 192.168.*"));
  txtIP->setFixedWidth(130);
  tlbIPList = new QToolButton(tlb);
  tlbIPList->setObjectName(QStringLiteral("tlbIPList"));
  tlbIPList->setToolTip(QStringLiteral("IP list"));
  tlbIPList->setIcon(ReportIcon(QStyle::SP_FileDialogDetailedView));
  lbServer = toolbarLabel(QStringLiteral("lbServer"), QStringLiteral(" Server : "), tlb);
  cmbServer = new QComboBox(tlb);
  cmbServer->setObjectName(QStringLiteral("cmbServer"));
  cmbServer->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  lbSessionType = toolbarLabel(QStringLiteral("lbSessionType"), QStringLiteral(" Session type: "), tlb);
  cmbSessionType = new QComboBox(tlb);
  cmbSessionType->setObjectName(QStringLiteral("cmbSessionType"));
  // The item order matters: fillBaseFilter maps index 1 to Server, 2 to Client and any other index
  // to All.
  cmbSessionType->addItems({QStringLiteral("(All)"), QStringLiteral("Server"), QStringLiteral("Client")});
  for (QWidget* w : std::initializer_list<QWidget*>{lbFrom, dtpFrom, lbTo, dtpTo, lbIP, txtIP, tlbIPList, lbServer,
                                                    cmbServer, lbSessionType, cmbSessionType})
    tlb->addWidget(w);

  stb = new QStatusBar(this);
  stb->setObjectName(QStringLiteral("stb"));
  stb->setSizeGripEnabled(false);
  stbElapsed = new QLabel(stb);
  stbElapsed->setObjectName(QStringLiteral("stbElapsed"));
  stbElapsed->setFixedWidth(50);
  stbElapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  stbElapsed->setToolTip(QStringLiteral("Seconds the last query took"));
  stbText = new QLabel(stb);
  stbText->setObjectName(QStringLiteral("stbText"));
  stb->addWidget(stbElapsed);
  stb->addWidget(stbText, 1);

  // While a query runs, tmrTimer writes the whole seconds since StartTick at each tick.
  tmr = new QTimer(this);
  tmr->setObjectName(QStringLiteral("tmr"));
  tmr->setInterval(1000);

  // The window reads through a connection of its own: its statements never wait behind another
  // window's, and Cancel or closing stops only them.
  q = new TChunkedResultModel(OpenWindowConnection(this, true), this);
  q->setObjectName(QStringLiteral("q"));

  popGrid = new QMenu(this);
  popGrid->setObjectName(QStringLiteral("popGrid"));
  mnuCopy = popGrid->addAction(QStringLiteral("Copy"));
  mnuCopy->setObjectName(QStringLiteral("mnuCopy"));
  mnuCopyColumn = popGrid->addAction(QStringLiteral("Copy column"));
  mnuCopyColumn->setObjectName(QStringLiteral("mnuCopyColumn"));
  mnuCopyAllData = popGrid->addAction(QStringLiteral("Copy all data"));
  mnuCopyAllData->setObjectName(QStringLiteral("mnuCopyAllData"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tlb);
  // Gets stretch 1, so whatever is added here takes all the height between toolbar and status bar.
  body_ = new QVBoxLayout;
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(0);
  layout->addLayout(body_, 1);
  layout->addWidget(stb);

  connect(btRun, &QToolButton::clicked, this, &Tfrm_Base::tlbRunClick);
  connect(btCancel, &QToolButton::clicked, this, &Tfrm_Base::btCancelClick);
  connect(tmr, &QTimer::timeout, this, &Tfrm_Base::tmrTimer);
  connect(tlbIPList, &QToolButton::clicked, this, &Tfrm_Base::tlbIPListClick);
  connect(mnuCopy, &QAction::triggered, this, &Tfrm_Base::mnuCopyClick);
  connect(mnuCopyColumn, &QAction::triggered, this, &Tfrm_Base::mnuCopyColumnClick);
  connect(mnuCopyAllData, &QAction::triggered, this, &Tfrm_Base::mnuCopyAllDataClick);
  connect(q, &TChunkedResultModel::opened, this, [this] { RunGuarded(this, [this] { qAfterOpen(); }); });
  connect(q, &TChunkedResultModel::fetched, this, [this] { qAfterFetch(); });
  connect(q, &TChunkedResultModel::failed, this, [this](const QString& error) { qFailed(error); });
  // Matters only during a copy (copyColumn_ set by copyResult): once every row is fetched the copy
  // text is built; if building throws, finishCopy restores the buttons and cursor.
  connect(q, &TChunkedResultModel::allFetched, this, [this] {
    if (!copyColumn_) return;
    const int column = *copyColumn_;
    if (!RunGuarded(this, [this, column] { copyText(column); })) finishCopy();
  });
  // Ctrl+F9 reads the language file again and applies it to this window.
  auto* reload = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9), this, nullptr, nullptr,
                               Qt::WidgetWithChildrenShortcut);
  connect(reload, &QShortcut::activated, this, [this] {
    const QString error = TLocalizer::instance().loadLanguageFile();
    LocalizeForm(this);
    if (!error.isEmpty()) ShowErrorBox(this, error);
  });

  // Enter or Return in these fields runs the search through eventFilter.
  for (QWidget* w : QList<QWidget*>{dtpFrom->edit(), dtpTo->edit(), txtIP}) bindEnterKey(w);

  // The base conditions, the date range and the IP list use FieldPrefix and TableName; the
  // server list always comes from the smtp table.
  const QDate today = QDate::currentDate();
  dtpFrom->setDate(today);
  dtpTo->setDate(today);
  // Index 0 stays "(All)", which fillBaseFilter turns into an empty server; the names read later
  // are appended after it, and a failed read goes to the error box.
  cmbServer->addItem(QStringLiteral("(All)"));
  cmbServer->setCurrentIndex(0);
  QueryInBackground(this, TDM::ServerListStatement(ltSMTP), [this](const TQueryResult& servers) {
    cmbServer->addItems(TDM::ServerNamesOf(servers));
  });
}

Tfrm_Base::~Tfrm_Base() = default;

void Tfrm_Base::fillBaseFilter(TBaseFilter& filter) const {
  filter.fromChecked = dtpFrom->isChecked();
  filter.from = dtpFrom->date();
  filter.toChecked = dtpTo->isChecked();
  filter.to = dtpTo->date();
  filter.ip = txtIP->text();
  // An empty server means no server condition.
  filter.server = cmbServer->currentIndex() > 0 ? cmbServer->currentText() : QString();
  switch (cmbSessionType->currentIndex()) {
    case 1:
      filter.sessionType = TBaseFilter::TSessionType::Server;
      break;
    case 2:
      filter.sessionType = TBaseFilter::TSessionType::Client;
      break;
    default:
      filter.sessionType = TBaseFilter::TSessionType::All;
  }
}

void Tfrm_Base::AddConditions(TWHEREStrings& where) {
  // Conditions use the shared connection's dialect with this window's FieldPrefix and TableName.
  TReportQuery query(DM().cnn.Syntax(), FieldPrefix, TableName);
  fillBaseFilter(query.base);
  query.AddConditions(where);
}

QString Tfrm_Base::BuildWhere() {
  TWHEREStrings where;
  AddConditions(where);
  return where.WhereClause();
}

// -1 makes CopyColumn copy every visible column, as copyText treats a negative column as all.
int Tfrm_Base::CopyColumnField() { return -1; }

// Calls the base RunQuery by name, bypassing any override; if starting throws, the progress this
// window showed is hidden before the exception goes on.
void Tfrm_Base::runBehindProgress() {
  showProgress();
  try {
    Tfrm_Base::RunQuery();
  } catch (...) {
    hideProgress();
    throw;
  }
}

void Tfrm_Base::showProgress() {
  // Marks this window as the one showing the progress, so only its hideProgress closes it.
  showsProgress_ = true;
  ShowProgress(QString(), 100, false);
}

// Only the window that showed it closes it: another window's run may show it now.
void Tfrm_Base::hideProgress() {
  if (!showsProgress_) return;
  showsProgress_ = false;
  HideProgress();
}

// A plain run drops the sort of the run before; only grdTitleBtnClick keeps sort_ by calling
// startQuery directly.
void Tfrm_Base::RunQuery() {
  setStatusText(QString());  // "Cancelled." or an error of the run before
  sort_.clear();
  resort_ = false;
  if (grid_) grid_->horizontalHeader()->setSortIndicatorShown(false);
  startQuery(statement_);
}

void Tfrm_Base::startQuery(const QString& statement) {
  try {
    StartTick.start();
    running_ = true;
    btCancel->setEnabled(true);
    stbElapsed->setText(QStringLiteral("0"));
    tmr->start();
    // The connection is asked for at each run, so a database switched to since the window opened
    // is the one read.
    q->setConnection(WindowConnection(this));
    q->open(statement);
    // Reached only when open did not throw, so only dates actually run are saved.
    DM().SaveDateRange(dtpFrom->date(), dtpTo->date());
    setCursor(Qt::BusyCursor);
  } catch (...) {
    // Restores timer, buttons and cursor before the exception reaches the caller.
    finishRun();
    throw;
  }
}

void Tfrm_Base::finishRun() {
  tmr->stop();
  running_ = false;
  btCancel->setEnabled(false);
  // Also re-enables Run, which tlbRunClick disables for the length of a run.
  btRun->setEnabled(true);
  unsetCursor();
}

void Tfrm_Base::qAfterOpen() {
  // Must come before finishRun, because tmrTimer writes nothing once running_ is false.
  tmrTimer();  // the final count of seconds stays
  finishRun();
  // Puts the current cell on the first row in the first visible column when there was none, which
  // also shows the row position.
  if (showsRowPosition_ && grid_ && q->rowCount() > 0 && !grid_->currentIndex().isValid())
    grid_->setCurrentIndex(q->index(0, grid_->horizontalHeader()->logicalIndex(0)));
}

void Tfrm_Base::showRowPosition(int row, int count) {
  // row is zero-based and shown one-based: row 0 of 25 gives RowPositionText(1, 25).
  if (showsRowPosition_ && row >= 0) setStatusText(RowPositionText(row + 1, count));
}

void Tfrm_Base::qFailed(const QString& error) {
  if (copyColumn_) finishCopy();
  finishRun();
  ShowErrorBox(this, error);
}

void Tfrm_Base::tlbRunClick() {
  // Run stays disabled until finishRun; it is re-enabled here only when RunQuery throws before the
  // query starts.
  btRun->setEnabled(false);
  if (!RunGuarded(this, [this] { RunQuery(); })) btRun->setEnabled(true);
}

void Tfrm_Base::btCancelClick() {
  if (copyColumn_) {
    // During a copy the query itself has already finished, so only the fetching of the remaining
    // rows stops.
    q->stopFetchingAll();  // the rows read so far stay
    finishCopy();
    setStatusText(QStringLiteral("Cancelled."));
    return;
  }
  // Called before the check, so statements of the window's other kinds are stopped even when q is
  // idle.
  const bool others = cancelOtherStatements();
  if (!running_ && !others) return;
  if (running_) q->cancel();
  finishRun();
  hideProgress();
  setStatusText(QStringLiteral("Cancelled."));
}

void Tfrm_Base::tmrTimer() {
  // Milliseconds are truncated: 2,999 ms shows "2".
  if (running_ && StartTick.isValid()) stbElapsed->setText(QString::number(StartTick.elapsed() / 1000));
}

void Tfrm_Base::setStatusText(const QString& text) { stbText->setText(text); }
QString Tfrm_Base::statusText() const { return stbText->text(); }
QString Tfrm_Base::elapsedText() const { return stbElapsed->text(); }

void Tfrm_Base::bindEnterKey(QWidget* widget) { widget->installEventFilter(this); }

bool Tfrm_Base::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QWidget*>(watched)) {
      RunGuarded(this, [this] { RunQuery(); });
      // The key is consumed, so it goes no further than starting the search.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Closing never waits: the window's running statements are stopped and their connection closes
// in the background.
void Tfrm_Base::closeEvent(QCloseEvent* event) {
  // Ending the copy first advances copyRun_, so a copy text finished later is dropped.
  if (copyColumn_) finishCopy();
  cancelOtherStatements();
  q->cancel();
  finishRun();
  hideProgress();
  QWidget::closeEvent(event);
}

void Tfrm_Base::attachGrid(TTotalDBGrid* grid) {
  grid_ = grid;
  grid->setModel(q);
  // The menu position arrives in viewport coordinates, hence the mapping through the viewport.
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid, &QWidget::customContextMenuRequested, this,
          [this, grid](const QPoint& at) { popGrid->popup(grid->viewport()->mapToGlobal(at)); });
  grid->horizontalHeader()->setSectionsClickable(true);
  connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &Tfrm_Base::grdTitleBtnClick);
  connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { showRowPosition(current.row(), q->rowCount()); });
}

void Tfrm_Base::grdTitleBtnClick(int column) {
  // Ignored while a query runs or before a result exists; column is a logical index into q's
  // column names.
  if (running_ || !q->isOpen() || column < 0 || column >= q->columnNames().size()) return;
  const QString field = q->columnNames().at(column);
  sort_ = NextSortText(sort_, field);
  // Both header calls run under the if, joined by a comma expression; the indicator shows
  // descending when the sort text ends in " DESC".
  if (grid_)
    grid_->horizontalHeader()->setSortIndicator(
        column, sort_.endsWith(QStringLiteral(" DESC")) ? Qt::DescendingOrder : Qt::AscendingOrder),
        grid_->horizontalHeader()->setSortIndicatorShown(true);
  // Marks a re-sort of the same statement; RunQuery clears it again.
  resort_ = true;
  RunGuarded(this, [this] { startQuery(SortedStatement(statement_, sort_)); });
}

// -1 when there is no grid, no open result or no current cell.
int Tfrm_Base::currentRow() const {
  if (!grid_ || !q->isOpen()) return -1;
  const QModelIndex index = grid_->currentIndex();
  return index.isValid() ? index.row() : -1;
}

int Tfrm_Base::currentColumn() const {
  if (!grid_) return -1;
  const QModelIndex index = grid_->currentIndex();
  return index.isValid() ? index.column() : -1;
}

QString Tfrm_Base::currentValue(const QString& field) const {
  const int row = currentRow();
  return row < 0 ? QString() : q->value(row, field).toString();
}

// failed gets the error of the date-range read; without it the error box shows it.
void Tfrm_Base::InitDateRange(std::function<void(const QString& error)> failed) {
  TReportQuery query(DM().cnn.Syntax(), FieldPrefix, TableName);
  QueryInBackground(
      this, query.DateRangeStatement(), [this](const TQueryResult& range) { applyDateRange(range); },
      std::move(failed));
}

void Tfrm_Base::applyDateRange(const TQueryResult& range) {
  // Expects one row holding the first and last date of the data; each valid one becomes the
  // picker's limit and value.
  if (!range.rows.empty() && range.rows.front().size() >= 2) {
    const QDate first = DateOfValue(range.rows.front().at(0));
    const QDate last = DateOfValue(range.rows.front().at(1));
    if (first.isValid()) {
      dtpFrom->setMinimumDate(first);
      dtpFrom->setDate(first);
    }
    if (last.isValid()) {
      dtpTo->setMaximumDate(last);
      dtpTo->setDate(last);
    }
  }
  QDate storedFrom = dtpFrom->date();
  QDate storedTo = dtpTo->date();
  // Starts from the dates just set, so whatever LoadDateRange leaves in place is compared below.
  DM().LoadDateRange(storedFrom, storedTo);
  // The stored range narrows the data's range and is ignored where it would leave it.
  if (dtpFrom->date() < storedFrom && dtpTo->date() > storedFrom) dtpFrom->setDate(storedFrom);
  if (dtpTo->date() > storedTo && dtpFrom->date() < storedTo) dtpTo->setDate(storedTo);
  // Records that the data's range has been applied to the pickers.
  dateRangeRead_ = true;
}

void Tfrm_Base::tlbIPListClick() {
  TReportQuery query(DM().cnn.Syntax(), FieldPrefix, TableName);
  // No cache is passed, so the IP list is read again at every click.
  PickFromStatement(this, tlbIPList, query.IPListStatement(), nullptr,
                    [this](const QString& ip) { txtIP->setText(ip); });
}

void Tfrm_Base::CopyText(const QString& text) {
  QClipboard* clipboard = QApplication::clipboard();
  // Clearing first drops any other formats held from an earlier copy.
  clipboard->clear();
  clipboard->setText(text);
}

// The rows the model holds, titles first, values as the grid shows them, tab-separated; the
// grid's hidden columns are left out. The text is built off the user-interface thread.
void Tfrm_Base::copyText(int column) {
  // The columns as the grid shows them.
  QList<int> columns;
  // Walks columns in visual order, so the copy follows the grid's column order: visual 0 may be
  // logical 2.
  for (int visual = 0; visual < q->columnCount(); ++visual) {
    const int c = grid_ ? grid_->horizontalHeader()->logicalIndex(visual) : visual;
    if ((column < 0 || c == column) && !(grid_ && grid_->isColumnHidden(c))) columns << c;
  }
  // The copy's number; the callback acts only if no finishCopy ran since.
  const unsigned copy = copyRun_;
  BuildResultCopyText(ResultCopySource(*q, columns), this, [this, copy](const QByteArray& utf8) {
    if (copy != copyRun_) return;  // cancelled, failed or closed meanwhile
    finishCopy();
    setStatusText(QString());
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(new TUtf8TextMimeData(utf8));
  });
}

void Tfrm_Base::copyResult(int column) {
  // One copy at a time, and only on a finished, open result.
  if (!q->isOpen() || running_ || copyColumn_) return;
  copyColumn_ = column;
  btRun->setEnabled(false);
  btCancel->setEnabled(true);
  setStatusText(QStringLiteral("Copying..."));
  setCursor(Qt::BusyCursor);
  // With rows still unread, the allFetched handler in the constructor continues the copy.
  if (!q->atEnd())
    q->fetchAll();
  else if (!RunGuarded(this, [this, column] { copyText(column); }))
    finishCopy();
}

void Tfrm_Base::finishCopy() {
  copyColumn_.reset();
  // Advancing the count makes any pending copy callback return without touching the clipboard.
  ++copyRun_;
  btCancel->setEnabled(false);
  btRun->setEnabled(true);
  unsetCursor();
}

void Tfrm_Base::CopyAllData() { copyResult(-1); }

void Tfrm_Base::CopyColumn() { copyResult(CopyColumnField()); }

void Tfrm_Base::mnuCopyClick() {
  const int row = currentRow();
  if (row < 0 || !grid_) return;
  // Copies the current cell's text as the grid shows it.
  CopyText(q->displayText(row, grid_->currentIndex().column()));
}

void Tfrm_Base::mnuCopyColumnClick() {
  RunGuarded(this, [this] { CopyColumn(); });
}

void Tfrm_Base::mnuCopyAllDataClick() {
  RunGuarded(this, [this] { CopyAllData(); });
}

// One submenu per service; each item carries the service's index as data, with Web only for a
// service with a URL and WhoIs only for one with a WhoIs entry.
void Tfrm_Base::BuildWhoIsMenu(QMenu* menu, const std::function<void(QAction* item)>& handler) {
  const TWhoIsList& services = DM().WhoIs.IPWhoIs;
  for (int i = 0; i < services.size(); ++i) {
    QMenu* service = menu->addMenu(services[i].Name);
    if (!services[i].URL.isEmpty()) {
      QAction* web = service->addAction(QStringLiteral("W&eb"));
      web->setData(i);
      connect(web, &QAction::triggered, this, [handler, web] { handler(web); });
    }
    if (!services[i].WhoIs.isEmpty()) {
      QAction* whois = service->addAction(QStringLiteral("W&hoIs"));
      whois->setData(i);
      connect(whois, &QAction::triggered, this, [handler, whois] { handler(whois); });
    }
  }
}

void Tfrm_Base::WhoIsMenuClick(QAction* item, const QString& value) {
  const TWaitCursor wait;
  const int index = item->data().toInt();
  // Compared case-insensitively with the ampersand included; any other text queries the service
  // and shows the answer in a text window.
  if (item->text().compare(QStringLiteral("w&eb"), Qt::CaseInsensitive) != 0)
    ShowTextWindow(this, DM().QueryWhoIs(index, value));
  else
    DM().OpenIPWhoIsPage(index, value);
}

QIcon ReportIcon(QStyle::StandardPixmap icon) {
  // Parented to qApp, so it is deleted with the application; QPointer then reads null and a later
  // call would build a new cache.
  static QPointer<TIconCache> cache;
  if (!cache) cache = new TIconCache(qApp);
  auto found = cache->icons.constFind(icon);
  if (found == cache->icons.constEnd())
    found = cache->icons.insert(icon, QApplication::style()->standardIcon(icon));
  return *found;
}

QWidget* OpenReportWindow(const std::function<Tfrm_Base*()>& create, const QString& caption) {
  Tfrm_Base* window = nullptr;
  try {
    // create may throw; window then stays null and the delete below does nothing.
    window = create();
    // The window opens at once; a failed read of its date range closes it again with the error.
    window->InitDateRange([window, caption](const QString& error) {
      QMessageBox::information(window, caption, error);
      // Inside an MDI area the frame is closed so that the frame goes along with the window.
      if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        frame->close();
      else
        window->close();
    });
    return window;
  } catch (const std::exception& error) {
    QMessageBox::information(window, caption, QString::fromUtf8(error.what()));
  }
  delete window;
  return nullptr;
}

}  // namespace kvt
