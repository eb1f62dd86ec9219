/*
 * The SQL console window: a highlighted editor with completion, a strip of inputs rebuilt from the
 * ":[...]" placeholders after each edit, and a result grid fed chunk by chunk from a model.
 * Execute turns the editor lines and the input values into statement text, opens the window's own
 * connection on the first run, and opens the model. The model's opened, fetched, allFetched and
 * failed signals then end the run, record history, size the columns, pick the long-text field and
 * update the "row of total" status. The flags running_ and copying_ keep Execute, Refresh and Copy
 * apart. The counters countRun_ and copyRun_ let late callbacks from the background row count or
 * the copy text be dropped.
 */
#include "app/console/sql_window.h"

#include <Qsci/qsciapis.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/console/row_count_statement.h"
#include "app/console/saved_sql_dialog.h"
#include "app/reports/background_query.h"
#include "app/console/sql_history.h"
#include "app/reports/message_detail_window.h"
#include "app/shell/closable_panel.h"
#include "app/shell/data_module.h"
#include "app/shell/error_box.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/localizer.h"
#include "app/shell/toolbar_icons.h"
#include "app/shell/window_factory.h"
#include "core/kvt_error.h"
#include "db/query_task.h"
#include "db/shared_connection.h"
#include "db/sql_dialect.h"
#include "reports/chunked_result_model.h"
#include "reports/list_file_text.h"
#include "reports/result_copy_text.h"
#include "reports/utf8_text_mime_data.h"
#include "reports/value_texts.h"

namespace kvt {

namespace {

// Values of these fields are shown time-only by TimeText, which the constructor installs as their
// formatter.
const QStringList kTimeFields = {"pop_Time", "lg_Time", "as_Time", "av_Time"};
// Log fields always count as long text in qAfterOpen, and a non-empty value is shown and copied
// through DecodedLogText.
const QStringList kLogFields = {"lg_Log", "pop_Log", "as_Log", "av_Log"};
// Message-ID cells are drawn bold and underlined, show a pointing hand on hover, and open the
// message detail on click.
const QStringList kMessageIDFields = {"lg_MessageID", "av_MessageID", "as_MessageID"};
// The id given to showUserList; completionChosen ignores a list with any other id.
constexpr int kCompletionList = 1;
// The width cap, in pixels, that qAfterOpen applies after sizing the columns to their contents.
constexpr int kMaxColumnWidth = 100;
enum TNavStep { nsFirst, nsPrior, nsNext, nsLast };

// The match ignores case, so "LG_TIME" matches "lg_Time".
bool IsOneOf(const QString& field, const QStringList& names) { return names.contains(field, Qt::CaseInsensitive); }

// Cells of the long-text field read "(displayed below)"; message-ID cells look like links.
class TConsoleCellDelegate : public QStyledItemDelegate {
 public:
  // The window is the Qt parent, so the delegate is deleted with it.
  TConsoleCellDelegate(Tfrm_SQL* window) : QStyledItemDelegate(window), window_(window) {}

 protected:
  // Runs for every painted cell and reads the window's current column names and memo field each
  // time, so it follows a new result without being reset.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // value() gives an empty string for a column past the end of the names, and an empty name
    // matches nothing here.
    const QString field = window_->result()->columnNames().value(index.column());
    // The isEmpty test stops an empty memo field from matching a column whose name is empty.
    if (!window_->memoField().isEmpty() && field.compare(window_->memoField(), Qt::CaseInsensitive) == 0)
      option->text = QStringLiteral("(displayed below)");
    else if (IsOneOf(field, kMessageIDFields)) {
      option->font.setBold(true);
      option->font.setUnderline(true);
    }
  }

 private:
  Tfrm_SQL* window_;
};

// A date-time or time value is shown as hh:mm:ss only; a value of any other type falls back to its
// plain string.
QString TimeText(const QVariant& value) {
  const QTime time = TimeOfValue(value);
  if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QTime)
    return time.toString(QStringLiteral("hh:mm:ss"));
  return value.toString();
}

// A thin bar that resizes the control above or below it by dragging (the QSplitter of a
// layout whose panels keep fixed heights).
class TDragSizer : public QWidget {
 public:
  // resize receives each vertical mouse movement in pixels; the name becomes the object name.
  TDragSizer(const char* name, std::function<void(int dy)> resize, QWidget* parent)
      : QWidget(parent), resize_(std::move(resize)) {
    setObjectName(QString::fromLatin1(name));
    setFixedHeight(5);
    setCursor(Qt::SplitVCursor);
  }

 protected:
  // Uses global coordinates because the bar itself moves while the panel beside it resizes, and
  // local coordinates would then drift.
  void mousePressEvent(QMouseEvent* event) override { lastY_ = event->globalPosition().toPoint().y(); }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const int y = event->globalPosition().toPoint().y();
    // Example: pressed at y=300 and moved to 310, resize gets 10 and lastY_ becomes 310, so the
    // next move reports only its own step.
    resize_(y - lastY_);
    lastY_ = y;
  }

 private:
  std::function<void(int dy)> resize_;
  int lastY_ = 0;
};

}  // namespace

// Registers a factory entry so the shell can create this window from its class name.
void Tfrm_SQL::RegisterWindow() {
  TWindowClass windowClass;
  windowClass.className = kClassName;
  windowClass.create = [] { return new Tfrm_SQL; };
  windowClass.pressesButton = false;
  TWindowFactories::instance().registerWindow(windowClass);
}

Tfrm_SQL::Tfrm_SQL(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frm_SQL"));
  setWindowTitle(QStringLiteral("SQL"));
  setAttribute(Qt::WA_DeleteOnClose);
  // The connection of its own is opened at the first Execute (read-write: the console may change
  // the database).
  q = new TChunkedResultModel(BorrowConnection(DM().cnn), this);
  for (const QString& field : kTimeFields) q->setFormatter(field, TimeText);
  tmr = new QTimer(this);
  // A 200 ms tick updates the elapsed-time label five times a second while a statement runs.
  tmr->setInterval(200);
  // createLayout must run first: setupEditor uses memSQL and BuildQueryButtons uses tlbQueries,
  // and both are created there.
  createLayout();
  setupEditor();
  BuildQueryButtons();
  connect(tmr, &QTimer::timeout, this, &Tfrm_SQL::tmrTimer);
  // qAfterOpen runs inside RunGuarded, like the other steps that may throw.
  connect(q, &TChunkedResultModel::opened, this, [this] { RunGuarded(this, [this] { qAfterOpen(); }); });
  connect(q, &TChunkedResultModel::fetched, this, &Tfrm_SQL::qAfterFetch);
  // allFetched matters only during a copy, whose remaining rows popGrdCopyToClipboardClick asked
  // for. When copyResult fails, RunGuarded returns false and finishCopy clears the copying state
  // so the window is not left busy.
  connect(q, &TChunkedResultModel::allFetched, this, [this] {
    if (copying_ && !RunGuarded(this, [this] { copyResult(); })) finishCopy();
  });
  connect(q, &TChunkedResultModel::failed, this, &Tfrm_SQL::qFailed);
  // A reset can bring a new selection model, so the slot is connected again; UniqueConnection
  // prevents a second connection when the same model survives.
  connect(q, &QAbstractItemModel::modelReset, this, [this] {
    if (grd->selectionModel())
      connect(grd->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &Tfrm_SQL::qAfterScroll,
              Qt::UniqueConnection);
  });
  // Runs after every control exists and has its object name.
  LocalizeForm(this);
  UpdateHistoryButtons();
}

Tfrm_SQL::~Tfrm_SQL() = default;

// Stacks, top to bottom: the run buttons, the SQL panel and its sizer, the parameter strip, the
// grid, the memo sizer and memo, the navigator and the status bar.
void Tfrm_SQL::createLayout() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // Run button and the saved-query buttons.
  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("pnlTop"));
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(4, 4, 4, 4);
  tlbExecute = new QToolButton(top);
  tlbExecute->setObjectName(QStringLiteral("tlbExecute"));
  tlbExecute->setText(QStringLiteral("Execute"));
  tlbExecute->setToolTip(QStringLiteral("Execute (F5)"));
  tlbExecute->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  tlbExecute->setIconSize(QSize(24, 24));
  tlbExecute->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  tlbExecute->setFixedSize(64, 52);
  btCancel = new QToolButton(top);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btCancel->setText(QStringLiteral("Cancel"));
  btCancel->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
  btCancel->setIconSize(QSize(24, 24));
  btCancel->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  btCancel->setFixedSize(64, 52);
  // Cancel is enabled only while a run or a copy is in progress.
  btCancel->setEnabled(false);
  tlbQueries = new QToolBar(top);
  tlbQueries->setObjectName(QStringLiteral("tlbQueries"));
  tlbQueries->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tlbQueries->setIconSize(QSize(16, 16));
  tlbQueries->setFixedHeight(52);
  topLayout->addWidget(tlbExecute);
  topLayout->addWidget(btCancel);
  // Stretch 1: the saved-query toolbar takes the width the two buttons leave.
  topLayout->addWidget(tlbQueries, 1);
  layout->addWidget(top);

  // The collapsible SQL panel: its toolbar and the editor.
  pnlSQL = new TClosablePanel(QStringLiteral("SQL"), this);
  pnlSQL->setObjectName(QStringLiteral("pnlSQL"));
  // Heights in pixels of the panel when collapsed to its title and when expanded.
  pnlSQL->setClosedHeight(17);
  pnlSQL->setOpenedHeigth(188);
  auto* sqlLayout = new QVBoxLayout(pnlSQL->body());
  sqlLayout->setContentsMargins(0, 0, 0, 0);
  sqlLayout->setSpacing(0);
  tlbSQL = new QToolBar(pnlSQL->body());
  tlbSQL->setObjectName(QStringLiteral("tlbSQL"));
  tlbSQL->setIconSize(QSize(16, 16));
  // Adds an action to tlbSQL whose text and tooltip are both the hint.
  auto action = [this](const char* name, const QString& hint, QStyle::StandardPixmap icon) {
    QAction* a = tlbSQL->addAction(style()->standardIcon(icon), hint);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    return a;
  };
  tlbOpen = action("tlbOpen", QStringLiteral("Open"), QStyle::SP_DialogOpenButton);
  tlbPrevious = action("tlbPrevious", QStringLiteral("Previous SQL"), QStyle::SP_ArrowBack);
  tlbNext = action("tlbNext", QStringLiteral("Next SQL"), QStyle::SP_ArrowForward);
  tlbSave = action("tlbSave", QStringLiteral("Save"), QStyle::SP_DialogSaveButton);
  tlbSQL->addSeparator();
  tlbExport = action("tlbExport", QStringLiteral("Export sql file"), QStyle::SP_FileDialogDetailedView);
  tlbImport = action("tlbImport", QStringLiteral("Import sql file"), QStyle::SP_FileDialogStart);
  memSQL = new QsciScintilla(pnlSQL->body());
  memSQL->setObjectName(QStringLiteral("memSQL"));
  sqlLayout->addWidget(tlbSQL);
  sqlLayout->addWidget(memSQL, 1);
  layout->addWidget(pnlSQL);
  // Works only while the panel is expanded. The height stays between 60 and the window height
  // minus 200, and never below 60: in a 700 px window, 188 dragged by +400 becomes 500.
  layout->addWidget(new TDragSizer("splSQL", [this](int dy) {
    if (pnlSQL->isExpanded()) pnlSQL->setOpenedHeigth(qBound(60, pnlSQL->openedHeigth() + dy, qMax(60, height() - 200)));
  }, this));

  // Parameter strip.
  pnlParameters = new QWidget(this);
  pnlParameters->setObjectName(QStringLiteral("pnlParameters"));
  pnlParameters->setMinimumHeight(22);
  auto* parameterLayout = new QHBoxLayout(pnlParameters);
  parameterLayout->setContentsMargins(4, 2, 4, 2);
  // The stretch stays last: memSQLChange inserts its label and input pairs before it, starting
  // from index 0.
  parameterLayout->addStretch(1);
  // Shown only while the text has at least one placeholder.
  pnlParameters->hide();
  layout->addWidget(pnlParameters);

  // Result grid, long-text panel, navigator and status bar.
  grd = new QTableView(this);
  grd->setObjectName(QStringLiteral("grd"));
  grd->setModel(q);
  grd->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grd->setSelectionBehavior(QAbstractItemView::SelectRows);
  grd->setAlternatingRowColors(true);
  // Rows are the font height plus 6 pixels.
  grd->verticalHeader()->setDefaultSectionSize(grd->fontMetrics().height() + 6);
  grd->verticalHeader()->hide();
  grd->setItemDelegate(new TConsoleCellDelegate(this));
  grd->setContextMenuPolicy(Qt::CustomContextMenu);
  // Mouse tracking sends MouseMove to the viewport without a button held, which eventFilter needs
  // for the hand cursor.
  grd->viewport()->setMouseTracking(true);
  grd->viewport()->installEventFilter(this);
  // Stretch 1: the grid takes the height the fixed-height parts leave.
  layout->addWidget(grd, 1);
  mem = new QPlainTextEdit(this);
  mem->setObjectName(QStringLiteral("mem"));
  mem->setReadOnly(true);
  mem->setLineWrapMode(QPlainTextEdit::NoWrap);
  mem->setFont(QFont(QStringLiteral("Courier New"), 9));
  // The memo starts collapsed at height 0; ShowMemoPanel opens it when a result has a long-text
  // field.
  mem->setFixedHeight(0);
  // The sizer sits above the memo, so dragging down (positive dy) shrinks it; its height stays
  // between 30 and the window height minus 200.
  layout->addWidget(new TDragSizer("splMem", [this](int dy) {
    if (mem->height() == 0) return;  // collapsed: the next result with a long text opens it
    mem->setFixedHeight(qBound(30, mem->height() - dy, qMax(30, height() - 200)));
  }, this));
  layout->addWidget(mem);
  nav = new QToolBar(this);
  nav->setObjectName(QStringLiteral("nav"));
  nav->setIconSize(QSize(16, 16));
  // Moves the current cell by one navigator step and keeps its column.
  auto move = [this](TNavStep to) {
    if (to == nsLast)
      while (q->canFetchMore()) q->fetchMore();  // the rows read so far; more follow as they arrive
    const int rows = q->rowCount();
    // An empty result has nothing to select.
    if (rows == 0) return;
    // With no current cell it counts from row 0, so Next then selects row 1.
    int row = grd->currentIndex().isValid() ? grd->currentIndex().row() : 0;
    if (to == nsFirst) row = 0;
    else if (to == nsLast) row = rows - 1;
    else if (to == nsPrior) row = qMax(0, row - 1);
    else row = qMin(rows - 1, row + 1);
    // An invalid current index has column -1, which qMax turns into column 0.
    grd->setCurrentIndex(q->index(row, qMax(0, grd->currentIndex().column())));
  };
  nav->addAction(style()->standardIcon(QStyle::SP_MediaSkipBackward), QStringLiteral("First"), this,
                 [move] { move(nsFirst); })->setObjectName(QStringLiteral("navFirst"));
  nav->addAction(style()->standardIcon(QStyle::SP_MediaSeekBackward), QStringLiteral("Prior"), this,
                 [move] { move(nsPrior); })->setObjectName(QStringLiteral("navPrior"));
  nav->addAction(style()->standardIcon(QStyle::SP_MediaSeekForward), QStringLiteral("Next"), this,
                 [move] { move(nsNext); })->setObjectName(QStringLiteral("navNext"));
  nav->addAction(style()->standardIcon(QStyle::SP_MediaSkipForward), QStringLiteral("Last"), this,
                 [move] { move(nsLast); })->setObjectName(QStringLiteral("navLast"));
  // Reopens the statement of the open result. The running state it sets keeps Execute, another
  // Refresh and Copy out until finishRun.
  nav->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Refresh"), this, [this] {
    if (q->isOpen() && !running_ && !copying_) {
      running_ = true;
      startTick_.start();
      tmr->start();
      btCancel->setEnabled(true);
      setCursor(Qt::BusyCursor);
      q->open(q->statement());
    }
  })->setObjectName(QStringLiteral("navRefresh"));
  layout->addWidget(nav);
  stb = new QStatusBar(this);
  stb->setObjectName(QStringLiteral("stb"));
  stb->setSizeGripEnabled(false);
  stbText = new QLabel(stb);
  stbElapsed = new QLabel(stb);
  // The message label stretches to the left; the elapsed time stays at the right edge.
  stb->addWidget(stbText, 1);
  stb->addPermanentWidget(stbElapsed);
  layout->addWidget(stb);

  popGrd = new QMenu(this);
  popGrd->setObjectName(QStringLiteral("popGrd"));
  popGrd->addAction(QStringLiteral("Copy to clipboard"), this, &Tfrm_SQL::popGrdCopyToClipboardClick)
      ->setObjectName(QStringLiteral("popGrdCopyToClipboard"));
  popGrd->addAction(QStringLiteral("Execute"), this, &Tfrm_SQL::btExecuteClick)->setObjectName(QStringLiteral("popGrdExecute"));
  // The request position is relative to the viewport, so the viewport maps it to screen
  // coordinates.
  connect(grd, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { popGrd->popup(grd->viewport()->mapToGlobal(at)); });
  // A click on a message-ID cell opens the message detail through grdCellClick.
  connect(grd, &QAbstractItemView::clicked, this, &Tfrm_SQL::grdCellClick);

  connect(tlbExecute, &QToolButton::clicked, this, &Tfrm_SQL::btExecuteClick);
  connect(btCancel, &QToolButton::clicked, this, &Tfrm_SQL::btCancelClick);
  connect(tlbOpen, &QAction::triggered, this, &Tfrm_SQL::tlbOpenClick);
  connect(tlbPrevious, &QAction::triggered, this, &Tfrm_SQL::btPreviousClick);
  connect(tlbNext, &QAction::triggered, this, &Tfrm_SQL::btNextClick);
  connect(tlbSave, &QAction::triggered, this, &Tfrm_SQL::tlbSaveClick);
  connect(tlbExport, &QAction::triggered, this, &Tfrm_SQL::tlbExportClick);
  connect(tlbImport, &QAction::triggered, this, &Tfrm_SQL::tlbImportClick);
  // F5 anywhere in the window (the window sees it before the focused control).
  auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(f5, &QShortcut::activated, this, &Tfrm_SQL::btExecuteClick);
}

// The lexer owns the fonts and colours. Scintilla messages set scrolling and the completion list,
// and the shortcuts and menu run, complete or edit the text.
void Tfrm_SQL::setupEditor() {
  auto* lexer = new QsciLexerSQL(memSQL);
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::Monospace);
  lexer->setDefaultFont(font);
  lexer->setFont(font);
  // Each comment style is dark green on a grey background.
  for (int style : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                    QsciLexerSQL::CommentLineHash}) {
    lexer->setColor(Qt::darkGreen, style);
    lexer->setPaper(QColor(0xC0, 0xC0, 0xC0), style);
  }
  lexer->setColor(Qt::blue, QsciLexerSQL::Keyword);
  QFont bold = font;
  bold.setBold(true);
  lexer->setFont(bold, QsciLexerSQL::Keyword);
  lexer->setColor(Qt::red, QsciLexerSQL::Number);
  lexer->setColor(QColor(0xFF, 0x00, 0xFF), QsciLexerSQL::SingleQuotedString);
  lexer->setColor(QColor(0xFF, 0x00, 0xFF), QsciLexerSQL::DoubleQuotedString);
  memSQL->setLexer(lexer);
  memSQL->setUtf8(true);
  memSQL->setMarginType(0, QsciScintilla::NumberMargin);
  memSQL->setMarginWidth(0, QStringLiteral("0000"));
  memSQL->setMarginsFont(font);
  memSQL->setCaretLineVisible(true);
  memSQL->setCaretLineBackgroundColor(QColor(0xF2, 0xF6, 0xFC));
  memSQL->setBraceMatching(QsciScintilla::SloppyBraceMatch);
  memSQL->setAutoIndent(true);
  memSQL->setWrapMode(QsciScintilla::WrapNone);
  // The horizontal scroll bar follows the longest line instead of a fixed width.
  memSQL->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTH, 1);
  memSQL->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTHTRACKING, 1);
  // Completion: 8 lines, in the list's own order, any case, closed by "()[]. ".
  memSQL->SendScintilla(QsciScintilla::SCI_AUTOCSETMAXHEIGHT, 8);
  memSQL->SendScintilla(QsciScintilla::SCI_AUTOCSETORDER, 2 /* SC_ORDER_CUSTOM */);
  memSQL->SendScintilla(QsciScintilla::SCI_AUTOCSETIGNORECASE, 1);
  // Any of these characters, typed while the list is open, closes it.
  memSQL->SendScintilla(QsciScintilla::SCI_AUTOCSTOPS, static_cast<unsigned long>(0), "()[]. ");
  // Set before textChanged is connected, so no parameter scan runs for it; this text has no
  // placeholder anyway.
  memSQL->setText(QStringLiteral("select * \nfrom smtp"));
  memSQL->setContextMenuPolicy(Qt::CustomContextMenu);
  popSQL = new QMenu(this);
  popSQL->setObjectName(QStringLiteral("popSQL"));
  popSQL->addAction(QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), memSQL, &QsciScintilla::cut)
      ->setObjectName(QStringLiteral("popSQLCut"));
  popSQL->addAction(QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), memSQL, &QsciScintilla::copy)
      ->setObjectName(QStringLiteral("popSQLCopy"));
  popSQL->addAction(QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), memSQL, &QsciScintilla::paste)
      ->setObjectName(QStringLiteral("popSQLPaste"));
  popSQL->addSeparator();
  popSQL->addAction(QStringLiteral("Execute"), QKeySequence(Qt::Key_F9), this, &Tfrm_SQL::btExecuteClick)
      ->setObjectName(QStringLiteral("popSQLExecute"));
  connect(memSQL, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popSQL->popup(memSQL->mapToGlobal(at)); });
  // F9 acts only while the editor or one of its children has the focus.
  auto* f9 = new QShortcut(QKeySequence(Qt::Key_F9), memSQL, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(f9, &QShortcut::activated, this, &Tfrm_SQL::btExecuteClick);
  auto* complete = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space), memSQL, nullptr, nullptr,
                                 Qt::WidgetWithChildrenShortcut);
  connect(complete, &QShortcut::activated, this, &Tfrm_SQL::showCompletion);
  connect(memSQL, &QsciScintilla::SCN_CHARADDED, this, [this](int ch) {
    // After Scintilla has handled the character: "." also ends an open list.
    if (ch == '.') QTimer::singleShot(0, this, &Tfrm_SQL::showCompletion);
  });
  connect(memSQL, &QsciScintilla::userListActivated, this, &Tfrm_SQL::completionChosen);
  // SetSQLText sets loadingText_ to skip the rescan; tlbQueryClick and tlbOpenClick call
  // memSQLChange themselves after loading.
  connect(memSQL, &QsciScintilla::textChanged, this, [this] {
    if (!loadingText_) memSQLChange();
  });
}

// Shows only the completion items that start with the word being typed; the match ignores case.
void Tfrm_SQL::showCompletion() {
  // The word being typed left of the cursor limits the list.
  int line = 0;
  int index = 0;
  memSQL->getCursorPosition(&line, &index);
  const QString before = memSQL->text(line).left(index);
  qsizetype start = before.size();
  while (start > 0 && (before.at(start - 1).isLetterOrNumber() || before.at(start - 1) == QLatin1Char('_'))) --start;
  const QString typed = before.mid(start);
  QStringList items;
  for (const QString& item : CompletionItems())
    if (item.startsWith(typed, Qt::CaseInsensitive)) items << item;
  // No list is opened when nothing matches.
  if (items.isEmpty()) return;
  memSQL->showUserList(kCompletionList, items);
}

// Finds the word start the same way as showCompletion and replaces everything from it to the
// cursor. The typed prefix is replaced by CompletionInsertWord's text, not doubled.
void Tfrm_SQL::completionChosen(int id, const QString& shown) {
  if (id != kCompletionList) return;
  int line = 0;
  int index = 0;
  memSQL->getCursorPosition(&line, &index);
  const QString before = memSQL->text(line).left(index);
  int start = static_cast<int>(before.size());
  while (start > 0 && (before.at(start - 1).isLetterOrNumber() || before.at(start - 1) == QLatin1Char('_'))) --start;
  memSQL->setSelection(line, start, line, index);
  memSQL->replaceSelectedText(CompletionInsertWord(shown));
}

// Adds one button for each saved query of the current connection's syntax. The button keeps only
// the name, and tlbQueryClick looks the query up again by name and syntax when clicked.
void Tfrm_SQL::BuildQueryButtons() {
  TSQLHistory& saved = SavedQueries();
  const QIcon icon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
  for (int i = 0; i < saved.Count(); ++i) {
    const TSQLHistoryItem& item = saved.Item(i);
    if (item.SQLSyntax != DM().cnn.Syntax()) continue;
    const QString name = item.Name;
    QAction* action = tlbQueries->addAction(icon, name);
    action->setToolTip(item.Lines.join(QLatin1Char('\n')));
    connect(action, &QAction::triggered, this, [this, name] { tlbQueryClick(name); });
  }
}

// Turns CR LF and lone CR into LF before splitting, so a trailing line break gives a final empty
// line.
QStringList Tfrm_SQL::SQLLines() const {
  QString text = memSQL->text();
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text.split(QLatin1Char('\n'));
}

// Only CR LF is turned into LF here; loadingText_ stops textChanged from rescanning the
// parameters.
void Tfrm_SQL::SetSQLText(const QString& text) {
  loadingText_ = true;
  QString plain = text;
  plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  memSQL->setText(plain);
  loadingText_ = false;
}

QString Tfrm_SQL::statusText() const { return stbText->text(); }

// Rebuilds the parameter strip. The old inputs and labels are deleted, the text is scanned again,
// and a label and input pair is inserted for each parameter. Index i in controls_ always matches
// index i in parameters_, which ParameterValues relies on; a placeholder written twice gets two
// inputs.
void Tfrm_SQL::memSQLChange() {
  for (QWidget* control : controls_) delete control;
  controls_.clear();
  // The inputs are deleted through controls_; the labels are found as direct children of the
  // strip.
  const QList<QLabel*> labels = pnlParameters->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  qDeleteAll(labels);
  parameters_ = ScanParameters(memSQL->text());
  pnlParameters->setVisible(!parameters_.empty());
  auto* layout = static_cast<QHBoxLayout*>(pnlParameters->layout());
  int at = 0;
  for (const TParameter& parameter : parameters_) {
    auto* label = new QLabel(QStringLiteral(" %1 : ").arg(parameter.Name), pnlParameters);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    QWidget* input = nullptr;
    if (parameter.DataType == ptInteger) {
      auto* spin = new QSpinBox(pnlParameters);
      // The full int range accepts any integer default; a non-numeric default gives 0 through
      // toInt.
      spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
      spin->setValue(parameter.DefaultValue.toInt());
      input = spin;
    } else if (parameter.DataType == ptDate) {
      // The date starts at today and takes the default only when DateParameterDefault returns a
      // valid date.
      auto* picker = new QDateEdit(QDate::currentDate(), pnlParameters);
      picker->setCalendarPopup(true);
      if (const QDate date = DateParameterDefault(parameter); date.isValid()) picker->setDate(date);
      input = picker;
    } else {
      input = new QLineEdit(parameter.DefaultValue, pnlParameters);
      input->setMinimumWidth(120);
    }
    // Named txtParameter0, txtParameter1 and so on, by position.
    input->setObjectName(QStringLiteral("txtParameter%1").arg(controls_.size()));
    // Lets eventFilter run the statement when Return or Enter is pressed in the input.
    input->installEventFilter(this);
    layout->insertWidget(at++, label);
    layout->insertWidget(at++, input);
    controls_.push_back(input);
  }
  // Any edit leaves the history position, so Previous and Next start again from the history's
  // ends.
  SQLHistory().Current = -1;
  UpdateHistoryButtons();
}

// Returns one value per input, in the order of parameters_. A date is written with its parameter's
// format through DateParameterText.
QStringList Tfrm_SQL::ParameterValues() const {
  QStringList values;
  for (size_t i = 0; i < controls_.size(); ++i) {
    QWidget* control = controls_[i];
    if (auto* picker = qobject_cast<QDateEdit*>(control))
      values << DateParameterText(parameters_[i], picker->date());
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
      values << spin->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
      values << edit->text();
    else
      values << QString();
  }
  return values;
}

// Example: the line "where id = :[id:5] -- x" becomes "\r\nwhere id = :[id:5]" in BuildSQLText,
// and the placeholder is then replaced by the input's text, "5" if unchanged.
QString Tfrm_SQL::StatementText() const { return ApplyParameters(BuildSQLText(SQLLines()), parameters_, ParameterValues()); }

// Refused while a run or a copy is in progress. Incrementing countRun_ makes a row count still
// pending from the last run drop its result. If open throws, finishRun restores the buttons before
// the exception reaches RunGuarded.
void Tfrm_SQL::btExecuteClick() {
  if (running_ || copying_) return;
  RunGuarded(this, [this] {
    q->close();
    memoField_.clear();
    mem->clear();  // the long text of the result before is not this run's
    rowCount_ = -1;
    ++countRun_;
    runningText_ = StatementText();
    DM().EnsureConnected();
    // The window's own connection is opened once and kept for later runs; the model moves to it
    // from the connection it borrowed.
    if (!connection_) {
      connection_ = OpenWindowConnection(this, false);
      q->setConnection(connection_);
    }
    running_ = true;
    startTick_.start();
    tmr->start();
    tlbExecute->setEnabled(false);
    btCancel->setEnabled(true);
    stbElapsed->setText(QStringLiteral("0.0 s"));
    stbText->setText(QStringLiteral("Executing..."));
    setCursor(Qt::BusyCursor);
    try {
      q->open(runningText_);
    } catch (...) {
      finishRun();
      throw;
    }
  });
}

// Calls tmrTimer first, while running_ is still true, so the label shows the final elapsed time
// before the timer stops.
void Tfrm_SQL::finishRun() {
  tmrTimer();
  tmr->stop();
  running_ = false;
  tlbExecute->setEnabled(true);
  btCancel->setEnabled(false);
  unsetCursor();
}

// Example: 1234 ms elapsed is shown as "1.2 s".
void Tfrm_SQL::tmrTimer() {
  if (running_ && startTick_.isValid())
    stbElapsed->setText(QStringLiteral("%1 s").arg(startTick_.elapsed() / 1000.0, 0, 'f', 1));
}

// During a copy it stops reading further rows and ends the copy; finishCopy increments copyRun_,
// so text still being built is dropped. Otherwise it cancels the statement and any pending row
// count.
void Tfrm_SQL::btCancelClick() {
  if (copying_) {
    q->stopFetchingAll();  // the rows read so far stay
    finishCopy();
    stbText->setText(QStringLiteral("Cancelled."));
    return;
  }
  if (!running_) return;
  q->cancel();
  if (countTask_) countTask_->cancel();
  finishRun();
  mem->clear();
  stbText->setText(QStringLiteral("Cancelled."));
}

// Ends any copy and the run, then clears the status text and reports the error.
void Tfrm_SQL::qFailed(const QString& error) {
  if (copying_) finishCopy();
  finishRun();
  stbText->clear();
  ShowErrorBox(this, error);
}

// wasRunning is read before finishRun clears running_.
void Tfrm_SQL::qAfterOpen() {
  const bool wasRunning = running_;
  finishRun();
  if (wasRunning && !runningText_.isEmpty()) {
    // The history keeps the text that was run, not the editor's.
    TSQLHistoryItem& item = SQLHistory().AddQuery(runningText_.split(QStringLiteral("\r\n")));
    item.SQLSyntax = DM().cnn.Syntax();  // the dialect the statement ran in
    runningText_.clear();
    UpdateHistoryButtons();
    RunGuarded(this, [] { SQLHistory().SaveToFile(SQLHistoryFileName()); });
  }
  // Columns at most 100 pixels; the last long-text field is shown below the grid.
  grd->resizeColumnsToContents();
  // Example: a column sized to 250 px whose title needs 80 gets 100; if its title needs 140 it
  // gets 140. Columns of 100 or less stay as they are.
  for (int c = 0; c < q->columnCount(); ++c)
    // A title is never cut: such a column stays as wide as its title.
    if (grd->columnWidth(c) > kMaxColumnWidth)
      grd->setColumnWidth(c, std::max(kMaxColumnWidth, grd->horizontalHeader()->sectionSizeHint(c)));
  memoField_.clear();
  for (int c = 0; c < q->columnCount(); ++c) {
    const QString field = q->columnNames().value(c);
    bool longText = IsOneOf(field, kLogFields);
    // Any fetched row whose string value is longer than 255 characters or contains a line break
    // marks the column; only rows fetched so far are checked.
    for (int r = 0; !longText && r < q->rowCount(); ++r) {
      const QVariant v = q->value(r, c);
      longText = v.typeId() == QMetaType::QString && (v.toString().size() > 255 || v.toString().contains(QLatin1Char('\n')));
    }
    // A later long-text column overwrites an earlier one, so the last one is shown.
    if (longText) memoField_ = field;
  }
  ShowMemoPanel();
  // Selecting the first row fills the memo with its long text.
  if (q->rowCount() > 0) grd->setCurrentIndex(q->index(0, 0));
  countRows();
  qAfterScroll();
}

// When every row is fetched, the count is exact. Otherwise RowCountStatement builds a count
// statement that runs in the background; an empty statement leaves the count unknown, shown as
// "n+". The answer is dropped if another Execute started meanwhile, on error, or when it has no
// cell.
void Tfrm_SQL::countRows() {
  if (q->atEnd()) {
    rowCount_ = q->rowCount();
    return;
  }
  // Only part of the rows is fetched: the count of them all comes beside them.
  const QString count = RowCountStatement(q->statement());
  if (count.isEmpty()) return;
  const unsigned run = countRun_;
  countTask_ = TQueryTask::Query(connection_, count, {}, this,
                                 [this, run](const TQueryResult& result, const QString& error) {
    if (run != countRun_ || !error.isEmpty() || result.rows.empty() || result.rows.front().isEmpty()) return;
    rowCount_ = result.rows.front().front().toString().toLongLong();
    qAfterScroll();
  });
}

void Tfrm_SQL::qAfterFetch() {
  // During a copy the status shows progress only, such as "Copying... 1,500 rows".
  if (copying_) {
    stbText->setText(QStringLiteral("Copying... %1 rows").arg(QLocale().toString(q->rowCount())));
    return;
  }
  qAfterScroll();
}

void Tfrm_SQL::qAfterScroll() {
  const QLocale locale;
  const int row = grd->currentIndex().isValid() ? grd->currentIndex().row() : -1;
  if (q->isOpen()) {
    // The rows of the result, not those fetched so far (a chunk of them).
    const long long rows = q->atEnd() ? q->rowCount() : rowCount_;
    // Example: current row index 4 with rowCount_ 1200 reads "5 of 1,200" (locale separators).
    // With the count unknown and 500 rows fetched it reads "5 of 500+"; with no current row it
    // reads "0 of ...".
    stbText->setText(rows >= 0 ? QStringLiteral("%1 of %2").arg(locale.toString(row + 1), locale.toString(rows))
                               : QStringLiteral("%1 of %2+").arg(locale.toString(row + 1), locale.toString(q->rowCount())));
  }
  if (memoField_.isEmpty()) return;
  const QVariant value = row < 0 ? QVariant() : q->value(row, memoField_);
  const QString text = value.toString();
  // A non-empty log value is decoded; any other value is shown as its string.
  mem->setPlainText(!text.isEmpty() && IsOneOf(memoField_, kLogFields) ? DecodedLogText(value) : text);
}

// Opens the memo at the height it had before it last collapsed, or 100. With no long-text field it
// stores that height in memHeightTag_, then collapses and clears the memo.
void Tfrm_SQL::ShowMemoPanel() {
  if (!memoField_.isEmpty()) {
    if (mem->height() == 0) mem->setFixedHeight(memHeightTag_ > 0 ? memHeightTag_ : 100);
  } else {
    if (mem->height() > 0) memHeightTag_ = mem->height();
    mem->setFixedHeight(0);
    mem->clear();
  }
}

// Returns the column itself when it is a message-ID column, otherwise -1.
int Tfrm_SQL::messageIDColumn(int column) const {
  return IsOneOf(q->columnNames().value(column), kMessageIDFields) ? column : -1;
}

void Tfrm_SQL::grdCellClick(const QModelIndex& index) {
  if (!index.isValid() || messageIDColumn(index.column()) < 0) return;
  const QString id = q->value(index.row(), index.column()).toString();
  if (id.isEmpty()) return;
  RunGuarded(this, [this, &id] {
    Tfrm_MessageDetail detail(this);
    {
      // The wait cursor ends with this scope, before the modal dialog is shown.
      const TWaitCursor wait;
      detail.Load(id);
    }
    detail.exec();
  });
}

// Copies the open result: the rows still unread come from the same cursor, so the statement
// (an INSERT too) never runs again; the text is built off the user-interface thread.
void Tfrm_SQL::popGrdCopyToClipboardClick() {
  // Copying needs an open result with no run and no other copy in progress.
  if (!q->isOpen() || running_ || copying_) return;
  copying_ = true;
  tlbExecute->setEnabled(false);
  btCancel->setEnabled(true);
  stbText->setText(QStringLiteral("Copying..."));
  setCursor(Qt::BusyCursor);
  // With rows still unread, fetchAll reads them on the same cursor and the allFetched handler
  // starts copyResult. Otherwise the copy starts at once.
  if (!q->atEnd())
    q->fetchAll();
  else if (!RunGuarded(this, [this] { copyResult(); }))
    finishCopy();
}

// Copies every column in order. copyRun_ is captured so a result that arrives after finishCopy is
// ignored.
void Tfrm_SQL::copyResult() {
  QList<int> columns;
  for (int c = 0; c < q->columnCount(); ++c) columns << c;
  QList<bool> logColumns;
  for (int c = 0; c < q->columnCount(); ++c) logColumns << IsOneOf(q->columnNames().value(c), kLogFields);
  TResultCopySource source = ResultCopySource(*q, columns);
  // Wraps the default formatter, moved into the lambda: a non-empty log value is decoded, any
  // other value keeps its default text.
  source.valueText = [logColumns, formatted = std::move(source.valueText)](int column, const QVariant& value) {
    const bool log = logColumns.value(column) && !value.toString().isEmpty();
    return log ? DecodedLogText(value) : formatted(column, value);
  };
  const unsigned copy = copyRun_;
  BuildResultCopyText(std::move(source), this, [this, copy](const QByteArray& utf8) {
    if (copy != copyRun_) return;  // cancelled, failed or closed meanwhile
    finishCopy();
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setMimeData(new TUtf8TextMimeData(utf8));
    // Replaces "Copying..." with the "row of total" status.
    qAfterScroll();
  });
}

// Incrementing copyRun_ makes any copy text still being built be discarded when it arrives.
void Tfrm_SQL::finishCopy() {
  copying_ = false;
  ++copyRun_;
  tlbExecute->setEnabled(true);
  btCancel->setEnabled(false);
  unsetCursor();
}

void Tfrm_SQL::UpdateHistoryButtons() {
  tlbNext->setEnabled(SQLHistory().CanMoveNext());
  tlbPrevious->setEnabled(SQLHistory().CanMovePrevious());
}

void Tfrm_SQL::btPreviousClick() {
  if (!SQLHistory().CanMovePrevious()) return;
  SetSQLText(SQLHistory().MovePrevious().Text());
  UpdateHistoryButtons();
}

void Tfrm_SQL::btNextClick() {
  if (!SQLHistory().CanMoveNext()) return;
  SetSQLText(SQLHistory().MoveNext().Text());
  UpdateHistoryButtons();
}

void Tfrm_SQL::setCaptionOfQuery(const QString& name) { setWindowTitle(QStringLiteral("SQL: ") + name); }

// Looks the query up by name and current syntax and does nothing when it is gone. Loading goes
// through SetSQLText, so the strip is rebuilt here explicitly; the old result is closed before the
// run.
void Tfrm_SQL::tlbQueryClick(const QString& caption) {
  const TSQLHistoryItem* item = SavedQueries().FindQuery(caption, DM().cnn.Syntax());
  if (!item) return;
  setCaptionOfQuery(item->Name);
  SetSQLText(item->Text());
  memSQLChange();
  q->close();
  btExecuteClick();
}

// Loads the chosen saved query without running it; OpenQuery fills index only on success.
void Tfrm_SQL::tlbOpenClick() {
  int index = -1;
  if (!Tfrm_SavedSQL::OpenQuery(this, DM().cnn.Syntax(), index)) return;
  const TSQLHistoryItem& item = SavedQueries().Item(index);
  setCaptionOfQuery(item.Name);
  SetSQLText(item.Text());
  memSQLChange();
  q->close();
}

void Tfrm_SQL::tlbSaveClick() {
  int index = -1;
  if (!Tfrm_SavedSQL::SaveQuery(this, SQLLines(), DM().cnn.Syntax(), index)) return;
  setCaptionOfQuery(SavedQueries().Item(index).Name);
}

// Example: lines "select *" and "from smtp" are written as "select *\r\nfrom smtp\r\n".
void Tfrm_SQL::ExportSQLFile(const QString& fileName) {
  WriteUserTextFile(fileName, SQLLines().join(QStringLiteral("\r\n")).append(QStringLiteral("\r\n")));
}

void Tfrm_SQL::ImportSQLFile(const QString& fileName) {
  SetSQLText(ReadUserTextFile(fileName).join(QLatin1Char('\n')));
  UpdateHistoryButtons();
}

void Tfrm_SQL::tlbExportClick() {
  QString fileName = ChooseSaveFile(this, QString(), QString(), QStringLiteral("SQL query files (*.sql)"));
  if (fileName.isEmpty()) return;
  // ".sql" is added only when the file name has no extension: "query" becomes "query.sql",
  // "query.txt" stays. A dot in a directory name does not count.
  if (!fileName.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive) && !QFileInfo(fileName).fileName().contains('.'))
    fileName += QStringLiteral(".sql");
  RunGuarded(this, [this, &fileName] { ExportSQLFile(fileName); });
}

void Tfrm_SQL::tlbImportClick() {
  const QString fileName =
      ChooseOpenFile(this, QString(), QString(), QStringLiteral("SQL query files (*.sql)"));
  if (fileName.isEmpty()) return;
  RunGuarded(this, [this, &fileName] { ImportSQLFile(fileName); });
}

// Return or Enter in any parameter input runs the statement and is consumed. Moving over the grid
// shows a hand over message-ID cells. Every other event is passed on.
bool Tfrm_SQL::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        std::find(controls_.begin(), controls_.end(), watched) != controls_.end()) {
      btExecuteClick();
      return true;
    }
  }
  if (watched == grd->viewport() && event->type() == QEvent::MouseMove) {
    const QModelIndex index = grd->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    const bool link = index.isValid() && messageIDColumn(index.column()) >= 0;
    link ? grd->viewport()->setCursor(Qt::PointingHandCursor) : grd->viewport()->unsetCursor();
  }
  return QWidget::eventFilter(watched, event);
}

// Closing never waits: a running statement is stopped and the connection closes in the background.
void Tfrm_SQL::closeEvent(QCloseEvent* event) {
  // WA_DeleteOnClose, set in the constructor, deletes the window after this event.
  q->cancel();
  if (countTask_) countTask_->cancel();
  QWidget::closeEvent(event);
}

}  // namespace kvt
