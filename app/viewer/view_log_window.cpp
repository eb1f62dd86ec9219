/*
 * Shows one log file in a workspace window. Files up to FullEditorLimit go whole into a QScintilla
 * editor (mem) with the SMTP log highlighter and can be edited and saved. Larger files go to a
 * read-only TLargeLogView (large_) that reads through a TLogLineIndex built in the background.
 * ShowLogFile creates the window, LoadFile picks one of the two views and inserts it at the top of
 * the layout, and the menu, find, replace and go-to-line handlers branch on which view exists.
 * Error lines taken from the importer's errors and lines marked by the user are kept as 1-based
 * numbers, and both views ask this window for line colours and gutter glyphs through callbacks.
 */
#include "app/viewer/view_log_window.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/shell/dialog_message.h"
#include "app/shell/error_box.h"
#include "app/shell/localizer.h"
#include "app/shell/window_factory.h"
#include "app/viewer/find_replace_dialog.h"
#include "app/viewer/large_log_view.h"
#include "app/viewer/long_lines.h"
#include "app/viewer/syn_smtp_log_syn.h"
#include "core/kvt_error.h"
#include "reports/statistics_texts.h"

namespace kvt {

namespace {

// Marker numbers double as bit positions in the glyph margin's marker mask.
constexpr int kMarkedMarker = 0;
constexpr int kErrorMarker = 1;
constexpr int kGlyphMargin = 1;
// The largest selection of a read-only view that goes to the clipboard.
constexpr qint64 kLargeCopyLimit = qint64(64) << 20;

// The gutter images, 11 by 14 pixels: a blue tab for a marked line, a red disc with "!" for an error.
QPixmap GlyphImage(bool error) {
  QPixmap image(11, 14);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  if (error) {
    painter.setBrush(QColor(210, 0, 0));
    painter.setPen(QColor(120, 0, 0));
    painter.drawEllipse(QRectF(0.5, 1.5, 10, 10));
    painter.setPen(QPen(Qt::white, 1.6));
    painter.drawLine(QPointF(5.5, 3.5), QPointF(5.5, 7.5));
    painter.drawPoint(QPointF(5.5, 9.5));
  } else {
    painter.setBrush(QColor(0, 70, 220));
    painter.setPen(QColor(0, 30, 120));
    painter.drawRoundedRect(QRectF(0.5, 2.5, 10, 9), 2, 2);
    painter.setPen(QPen(Qt::white, 1.4));
    painter.drawLine(QPointF(3, 7), QPointF(8, 7));
  }
  return image;
}

// UTF-8 when the text is valid UTF-8 (a sequence cut at the end does not count), else Latin-1.
bool LooksLikeUtf8(const QByteArray& bytes) {
  // Only bytes up to the last LF are checked, so a read that stops inside a multi-byte sequence,
  // as the first megabyte of a large file may, is not taken for Latin-1. Without any LF the whole
  // buffer is checked.
  const qsizetype cut = bytes.lastIndexOf('\n');
  return QByteArrayView(bytes).first(cut >= 0 ? cut + 1 : bytes.size()).isValidUtf8();
}

// Turns painting of a top-level window off for its scope, so the new subwindow is not drawn half
// laid out. The QPointer keeps the destructor from touching a window that was deleted meanwhile.
class TUpdatesSuspended {
 public:
  explicit TUpdatesSuspended(QWidget* window) : window_(window) {
    if (window_) window_->setUpdatesEnabled(false);
  }
  ~TUpdatesSuspended() {
    if (window_) window_->setUpdatesEnabled(true);
  }

 private:
  QPointer<QWidget> window_;
};

}  // namespace

// Builds only the status bar, the error list and the Close button. The text view is inserted above
// them later by createEditor or openLargeView, once LoadFile knows the file size.
Tfrm_ViewLog::Tfrm_ViewLog(QWidget* parent) : QWidget(parent) {
  setWindowTitle("Log file");
  markedGlyph_ = GlyphImage(false);
  errorGlyph_ = GlyphImage(true);

  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName("StatusBar1");
  statusBar_->setSizeGripEnabled(false);
  lstErrors = new QListWidget(this);
  lstErrors->setObjectName("lstErrors");
  lstErrors->setMaximumHeight(120);
  lstErrors->hide();
  connect(lstErrors, &QListWidget::itemDoubleClicked, this, [this] { lstErrorsDblClick(); });
  btClose = new QPushButton("Close", this);
  btClose->setObjectName("btClose");
  connect(btClose, &QPushButton::clicked, this, &Tfrm_ViewLog::btCloseClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addWidget(statusBar_);
  layout->addWidget(lstErrors);
  layout->addLayout(buttons);

  fdlg = new TFindReplaceDialog(false, this);
  rdlg = new TFindReplaceDialog(true, this);
  connect(fdlg, &TFindReplaceDialog::findNext, this, [this] { fdlgFind(fdlg); });
  connect(rdlg, &TFindReplaceDialog::findNext, this, [this] { fdlgFind(rdlg); });
  connect(rdlg, &TFindReplaceDialog::replace, this, [this](bool all) { rdlgReplace(all); });

  LocalizeForm(this);
  // Each string passes its current text as the default for LocalizedString.
  sStringNotFound = LocalizedString(this, "sStringNotFound", sStringNotFound);
  sStringNotFoundTitle = LocalizedString(this, "sStringNotFoundTitle", sStringNotFoundTitle);
  sSaveChanges = LocalizedString(this, "sSaveChanges", sSaveChanges);
  sSaveChangesTitle = LocalizedString(this, "sSaveChangesTitle", sSaveChangesTitle);
  sGoToLineCaption = LocalizedString(this, "sGoToLineCaption", sGoToLineCaption);
  sGoToLinePrompt = LocalizedString(this, "sGoToLinePrompt", sGoToLinePrompt);
  sReplacedCount = LocalizedString(this, "sReplacedCount", sReplacedCount);
}

Tfrm_ViewLog::~Tfrm_ViewLog() {
  // The highlighter goes before the editor it is attached to.
  if (mem) mem->setLexer(nullptr);
  // The highlighter was created without a parent, so it is deleted by hand.
  delete highlighter_;
}

void Tfrm_ViewLog::RegisterViewer() {
  // Other code opens a log through the window factory this way, with no error list.
  TWindowFactories::instance().setLogViewer(
      [](QWidget* mainWindow, const QString& fileName) { ShowLogFile(mainWindow, fileName); });
}

Tfrm_ViewLog* Tfrm_ViewLog::ShowLogFile(QWidget* mainWindow, const QString& fileName,
                                         const std::vector<TRowError>& errors) {
  const TWaitCursor wait;
  QWidget* top = mainWindow ? mainWindow->window() : nullptr;
  const TUpdatesSuspended suspended(top);
  auto* window = new Tfrm_ViewLog;
  // When loading fails the half-built window is deleted and the TError is passed on to the caller.
  try {
    window->LoadFile(fileName, errors);
  } catch (...) {
    delete window;
    throw;
  }
  window->setWindowTitle(window->windowTitle() + " - [" + fileName + "]");
  window->setAttribute(Qt::WA_DeleteOnClose);
  QMdiArea* area = top ? top->findChild<QMdiArea*>() : nullptr;
  if (area) {
    QMdiSubWindow* frame = area->addSubWindow(window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the viewer with its own button deletes only the window; this deletes the now empty
    // frame as well. The QPointer skips a frame that is already gone.
    connect(window, &QObject::destroyed, frame, [frame = QPointer<QMdiSubWindow>(frame)] {
      if (frame) frame->deleteLater();
    });
    frame->showMaximized();
    // In front of the window active before (the import window). After a file dialog the main
    // window is not active yet and the workspace would give that one back when it is: the
    // text's focus makes the viewer the current window then.
    area->setActiveSubWindow(frame);
    window->setFocusToText();
  } else {
    window->resize(900, 600);
    window->show();
  }
  // Opens on the value at index 0 of errorLines_, the first error line, when there are errors.
  if (window->errorLines_.Count() > 0) window->GoToLine(window->errorLines_[0]);
  return window;
}

void Tfrm_ViewLog::LoadFile(const QString& fileName, const std::vector<TRowError>& errors) {
  const std::string path = fileName.toStdString();
  // Only errors whose FileName equals this path are kept. errors_ and the list rows are filled in
  // the same order, so a list row number indexes errors_.
  for (const TRowError& error : errors) {
    if (error.FileName != path) continue;
    errorLines_.Add(error.LineNo);
    errors_.push_back(error);
    auto* item = new QListWidgetItem(
        QStringLiteral("Line %1: %2").arg(error.LineNo).arg(QString::fromStdString(error.Message)), lstErrors);
    item->setSizeHint(QSize(0, 16));
  }
  if (errorLines_.Count() > 0) lstErrors->show();

  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw TError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()).toStdString());
  logFileName_ = fileName;
  // A large file is not read whole: 1 MB is sampled for the encoding, and the line index opens the
  // file on its own.
  if (file.size() > FullEditorLimit) {
    utf8_ = LooksLikeUtf8(file.read(1 << 20));
    file.close();
    openLargeView(fileName);
    return;
  }
  const QByteArray bytes = file.readAll();
  // readAll signals no failure by itself, so the file error is checked after it.
  if (file.error() != QFile::NoError)
    throw TError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()).toStdString());
  utf8_ = LooksLikeUtf8(bytes);
  createEditor();
  loadIntoEditor(bytes);
}

void Tfrm_ViewLog::createEditor() {
  mem = new QsciScintilla(this);
  mem->setObjectName("mem");
  // The editor always gets UTF-8, because EditorTextOf converts single-byte files first.
  mem->setUtf8(true);
  highlighter_ = new TSynSMTPLogSyn(nullptr);
  highlighter_->setAttribute(TSynScannerLexer::stKey, Qt::blue, QColor(), true);
  // Editor lines are 0-based and the sets 1-based, hence line + 1. An error colour wins over a
  // marked one.
  highlighter_->setLineColours([this](int line) {
    if (errorLines_.Contains(line + 1)) return TSynScannerLexer::lcError;
    if (markedLines_.Contains(line + 1)) return TSynScannerLexer::lcMarked;
    return TSynScannerLexer::lcOwn;
  });
  mem->setLexer(highlighter_);
  mem->setMarginType(0, QsciScintilla::NumberMargin);
  mem->setMarginType(kGlyphMargin, QsciScintilla::SymbolMargin);
  mem->setMarginWidth(kGlyphMargin, 18);
  mem->setMarginSensitivity(0, true);
  mem->setMarginSensitivity(kGlyphMargin, true);
  mem->markerDefine(markedGlyph_, kMarkedMarker);
  mem->markerDefine(errorGlyph_, kErrorMarker);
  mem->setMarginMarkerMask(kGlyphMargin, (1 << kMarkedMarker) | (1 << kErrorMarker));
  // Margin 0 shows line numbers only, never markers.
  mem->setMarginMarkerMask(0, 0);
  // Error and marked lines stay on their line numbers when edits move the text.
  connect(mem, &QsciScintilla::linesChanged, this, &Tfrm_ViewLog::placeGlyphs);
  connect(mem, &QsciScintilla::marginClicked, this,
          [this](int, int line, Qt::KeyboardModifiers) { memGutterClick(line + 1); });
  mem->setContextMenuPolicy(Qt::CustomContextMenu);
  createPopupMenu(mem);
  // Mouse events on the viewport go through eventFilter for column selection.
  mem->viewport()->installEventFilter(this);
  // Index 0 with stretch 1 puts the text above the error list and gives it all the spare height.
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, mem, 1);
}

void Tfrm_ViewLog::loadIntoEditor(const QByteArray& bytes) {
  int cutLines = 0;
  const QByteArray text = EditorTextOf(bytes, utf8_, kMaxShownLineBytes, &cutLines);
  // Loading is no edit: without undo collection the editor keeps no second copy of the text.
  mem->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
  mem->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
  mem->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, uintptr_t(text.size()), text.constData());
  mem->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1UL);
  mem->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  mem->setModified(false);
  mem->setCursorPosition(0, 0);
  // The margin is sized for one digit more than the line count has, but at least five nines: e.g.
  // 123456 lines gives max(4, 6) + 1 = 7 nines.
  mem->setMarginWidth(0, QString(std::max(4, int(QString::number(mem->lines()).size())) + 1, QLatin1Char('9')));
  // Markers can only be placed once the lines exist.
  placeGlyphs();
  // Saving a cut line would lose its end, so such a file is only shown.
  if (cutLines > 0) {
    mem->setReadOnly(true);
    for (QAction* action : {popCut, popPaste, popReplace}) action->setEnabled(false);
    showReadOnlyNotice(
        QStringLiteral("Lines longer than %1 KB are shown cut, marked \"%2\": the file is shown "
                       "read-only so that saving cannot lose their ends.")
            .arg(kMaxShownLineBytes >> 10)
            .arg(CutLineMark().trimmed()));
  }
}

void Tfrm_ViewLog::showReadOnlyNotice(const QString& text) {
  auto* lbReadOnly = new QLabel(text, this);
  lbReadOnly->setObjectName("lbReadOnly");
  lbReadOnly->setWordWrap(true);
  lbReadOnly->setStyleSheet("QLabel { background: #fff4c2; border: 1px solid #d8c070; padding: 4px; }");
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, lbReadOnly);
}

void Tfrm_ViewLog::placeGlyphs() {
  // Redraws every marker from the two sets, and an error line gets only the error glyph. Connected
  // to linesChanged, it runs again after each change of the line count.
  mem->markerDeleteAll(kMarkedMarker);
  mem->markerDeleteAll(kErrorMarker);
  for (std::int64_t line : markedLines_.Values())
    if (!errorLines_.Contains(line)) mem->markerAdd(int(line - 1), kMarkedMarker);
  for (std::int64_t line : errorLines_.Values()) mem->markerAdd(int(line - 1), kErrorMarker);
}

void Tfrm_ViewLog::openLargeView(const QString& fileName) {
  // TLogLineIndex throws TError when the file cannot be opened, which reaches ShowLogFile's
  // caller.
  index_ = std::make_shared<TLogLineIndex>(fileName);
  large_ = new TLargeLogView(index_, utf8_, this);
  large_->setObjectName("mem");
  large_->setGlyphImages(markedGlyph_, errorGlyph_);
  large_->setLineColours([this](int line) {
    if (errorLines_.Contains(line + 1)) return TSynScannerLexer::lcError;
    if (markedLines_.Contains(line + 1)) return TSynScannerLexer::lcMarked;
    return TSynScannerLexer::lcOwn;
  });
  // glyphOf's codes (0 none, 1 marked, 2 error) are what the large view draws from.
  large_->setGlyphs([this](std::int64_t line) { return glyphOf(line + 1); });
  connect(large_, &TLargeLogView::gutterClicked, this, [this](std::int64_t line) { memGutterClick(line + 1); });
  // The status follows the background count until the index is finished.
  connect(large_, &TLargeLogView::lineCountChanged, this, &Tfrm_ViewLog::updateStatus);
  large_->setContextMenuPolicy(Qt::CustomContextMenu);
  createPopupMenu(large_);
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, large_, 1);
  showReadOnlyNotice(
      QStringLiteral(
          "This log (%1 MB) is larger than %2 MB: it is shown read-only. Find, go to line, marks and "
          "copying work as usual; editing does not. Lines longer than %3 KB are shown cut.")
          .arg(QFileInfo(fileName).size() >> 20 > 0 ? QFileInfo(fileName).size() >> 20 : 1)
          .arg(QString::number(double(FullEditorLimit) / (1 << 20), 'g', 3))
          .arg(kMaxShownLineBytes >> 10));
  // Shows the count at once; lineCountChanged keeps it current after that.
  updateStatus(index_->LineCount(), index_->Finished());
}

void Tfrm_ViewLog::updateStatus(std::int64_t lines, bool finished) {
  statusBar_->showMessage(finished
                              ? QStringLiteral("%1 lines").arg(CountText(double(lines)))
                              : QStringLiteral("Counting lines... %1 so far").arg(CountText(double(lines))));
}

void Tfrm_ViewLog::createPopupMenu(QWidget* owner) {
  // Runs once, after the view exists, so large_ decides which shortcuts and actions apply.
  pop = new QMenu(this);
  pop->setObjectName("pop");
  auto add = [this](const char* name, const QString& caption, void (Tfrm_ViewLog::*handler)(),
                    const QKeySequence& keys = {}) {
    QAction* action = pop->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(keys);
    // Each handler runs inside RunGuarded, so a TError it throws, such as popCopyClick's size
    // limit or a bad go-to-line answer, is handled there instead of escaping the signal.
    connect(action, &QAction::triggered, this, [this, handler] { RunGuarded(this, [this, handler] { (this->*handler)(); }); });
    return action;
  };
  // The editor has its own Ctrl+C; the read-only view takes it from the menu.
  add("popCopy", "Copy", &Tfrm_ViewLog::popCopyClick, large_ ? QKeySequence(QKeySequence::Copy) : QKeySequence());
  add("popCopyHighlighted", "Copy Highlighted", &Tfrm_ViewLog::popCopyHighlightedClick);
  popCut = add("popCut", "Cut", &Tfrm_ViewLog::popCutClick);
  popPaste = add("popPaste", "Paste", &Tfrm_ViewLog::popPasteClick);
  pop->addSeparator();
  add("popSelectAll", "Select all", &Tfrm_ViewLog::popSelectAllClick);
  pop->addSeparator();
  add("popFind", "Find", &Tfrm_ViewLog::popFindClick, QKeySequence::Find);
  popReplace = add("popReplace", "Replace", &Tfrm_ViewLog::popReplaceClick, QKeySequence::Replace);
  pop->addSeparator();
  add("popGoToLine", "Go to line...", &Tfrm_ViewLog::popGoToLineClick, QKeySequence(Qt::CTRL | Qt::Key_G));
  popColumnSelectionMode = add("popColumnSelectionMode", "Column selection mode", &Tfrm_ViewLog::popColumnSelectionModeClick);
  popColumnSelectionMode->setCheckable(true);
  // Cut, paste, replace and column selection need the editor; loadIntoEditor turns some off again
  // for a file with cut lines.
  const bool editable = large_ == nullptr;
  popCut->setEnabled(editable);
  popPaste->setEnabled(editable);
  popReplace->setEnabled(editable);
  popColumnSelectionMode->setEnabled(editable);
  // The shortcuts work while the text has the focus.
  for (QAction* action : pop->actions())
    if (!action->shortcut().isEmpty()) {
      owner->addAction(action);
      action->setShortcutContext(Qt::WidgetShortcut);
    }
  connect(owner, &QWidget::customContextMenuRequested, this,
          [this, owner](const QPoint& at) { pop->exec(owner->mapToGlobal(at)); });
  // Runs again because the menu is created after the constructor's localisation.
  LocalizeForm(this);
}

void Tfrm_ViewLog::btCloseClick() {
  // Through the frame, as its own close box does: the workspace then keeps the next window
  // maximised.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
    frame->close();
  else
    close();
}

// True for a large file, and for an editor made read-only because lines were cut.
bool Tfrm_ViewLog::IsReadOnlyView() const { return large_ != nullptr || (mem && mem->isReadOnly()); }

bool Tfrm_ViewLog::Modified() const { return mem != nullptr && mem->isModified(); }

// 1-based, and 0 when no view exists.
std::int64_t Tfrm_ViewLog::CaretLine() const {
  if (large_) return large_->caretLine() + 1;
  if (!mem) return 0;
  int line = 0;
  int column = 0;
  mem->getCursorPosition(&line, &column);
  return line + 1;
}

QString Tfrm_ViewLog::SelectedText() const {
  if (mem) return mem->selectedText();
  return QString();
}

// Takes a 1-based line. In the editor the line is clamped into the document, and the caret keeps
// its column where the target line is long enough: e.g. column 10 on a target "abc\r\n" gives
// length 3 and column 3.
void Tfrm_ViewLog::GoToLine(std::int64_t line) {
  if (large_) {
    large_->setCaret(std::max<std::int64_t>(0, line - 1), 0);
    return;
  }
  if (!mem) return;
  int current = 0;
  int column = 0;
  mem->getCursorPosition(&current, &column);
  const int target = int(std::clamp<std::int64_t>(line - 1, 0, std::max(0, mem->lines() - 1)));
  const int length = mem->text(target).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).size();
  mem->setCursorPosition(target, std::min(column, length));
  mem->ensureLineVisible(target);
}

// The same codes the large view's glyph callback expects.
int Tfrm_ViewLog::glyphOf(std::int64_t line) const {
  if (errorLines_.Contains(line)) return 2;
  if (markedLines_.Contains(line)) return 1;
  return 0;
}

// The large view repaints its viewport whole; the editor changes only that line's markers and
// colours.
void Tfrm_ViewLog::refreshLine(std::int64_t line) {
  if (large_) {
    large_->viewport()->update();
    return;
  }
  const int index = int(line - 1);
  if (index < 0 || index >= mem->lines()) return;
  mem->markerDelete(index, kMarkedMarker);
  mem->markerDelete(index, kErrorMarker);
  const int glyph = glyphOf(line);
  if (glyph == 2) mem->markerAdd(index, kErrorMarker);
  if (glyph == 1) mem->markerAdd(index, kMarkedMarker);
  // Lines the editor has not styled yet get their colours when it does.
  const long lineStart = mem->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(index));
  if (lineStart < mem->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED)) highlighter_->restyleLines(index, index);
}

void Tfrm_ViewLog::memGutterClick(std::int64_t line) {
  // Lines below 1 come from no real line and are ignored.
  if (line < 1) return;
  markedLines_.Toggle(line);
  refreshLine(line);
}

void Tfrm_ViewLog::setFocusToText() {
  if (mem) mem->setFocus();
  if (large_) large_->setFocus();
}

void Tfrm_ViewLog::lstErrorsDblClick() {
  const int row = lstErrors->currentRow();
  // The row indexes errors_, which was filled in the list's order.
  if (row < 0 || row >= int(errors_.size())) return;
  GoToLine(errors_[std::size_t(row)].LineNo);
  setFocusToText();
}

void Tfrm_ViewLog::popCopyClick() {
  if (mem) {
    mem->copy();
    return;
  }
  // selectedLines gives 0-based first and last lines. The limit is checked on the byte span from
  // the first line's start to the start of the line after the last, before anything is read.
  const auto [first, last] = large_->selectedLines();
  if (index_->OffsetOfLine(last + 1) - index_->OffsetOfLine(first) > kLargeCopyLimit)
    throw TError(QStringLiteral("The selection is too large to copy (more than %1 MB).").arg(kLargeCopyLimit >> 20).toStdString());
  QString text;
  std::int64_t line = first;
  while (line <= last) {
    // Reads at most 4096 lines per call. An empty result means the end of the file, which ends the
    // loop even when last lies beyond it.
    const std::vector<QByteArray> lines = index_->Lines(line, int(std::min<std::int64_t>(last - line + 1, 4096)));
    if (lines.empty()) break;
    // Each line ends in CR LF on the clipboard, whatever its end was in the file.
    for (const QByteArray& bytes : lines) text += large_->decode(bytes) + "\r\n";
    line += std::int64_t(lines.size());
  }
  QApplication::clipboard()->setText(text);
}

void Tfrm_ViewLog::popCopyHighlightedClick() {
  // With nothing marked the clipboard is emptied rather than left holding older text.
  if (markedLines_.Count() == 0) {
    QApplication::clipboard()->clear();
    return;
  }
  QString text;
  // Lines are copied in the order Values() gives them, each without its line end and followed by
  // CR LF.
  for (std::int64_t line : markedLines_.Values()) {
    QString lineText;
    if (mem) {
      lineText = mem->text(int(line - 1));
      while (lineText.endsWith(QLatin1Char('\n')) || lineText.endsWith(QLatin1Char('\r'))) lineText.chop(1);
    } else {
      lineText = large_->lineText(line - 1);
    }
    text += lineText + "\r\n";
  }
  QApplication::clipboard()->setText(text);
}

void Tfrm_ViewLog::popCutClick() {
  // Does nothing in the large view, where the action is disabled anyway.
  if (mem) mem->cut();
}

void Tfrm_ViewLog::popPasteClick() {
  if (mem) mem->paste();
}

void Tfrm_ViewLog::popSelectAllClick() {
  if (mem) mem->selectAll();
  if (large_) large_->selectAll();
}

void Tfrm_ViewLog::popFindClick() {
  fdlg->show();
  fdlg->raise();
  fdlg->activateWindow();
}

void Tfrm_ViewLog::popReplaceClick() {
  // Replace needs a writable editor; the shortcut alone does not check this.
  if (!mem || mem->isReadOnly()) return;
  rdlg->show();
  rdlg->raise();
  rdlg->activateWindow();
}

void Tfrm_ViewLog::notFound() {
  ShowDialogMessage(this, {QMessageBox::Information, sStringNotFoundTitle, sStringNotFound});
}

bool Tfrm_ViewLog::findInEditor(const QString& text, bool down, bool matchCase, bool wholeWord,
                                bool fromSelectionStart) {
  // -1 makes findFirst start at the caret. Going forward, the caret already lies after the last
  // match, so no selection lookup is needed.
  int line = -1;
  int index = -1;
  if (!down || fromSelectionStart) {
    // Backwards from the start of the selection, so the match just found is not found again.
    int lineTo = 0;
    int indexTo = 0;
    mem->getSelection(&line, &index, &lineTo, &indexTo);
    if (line < 0) mem->getCursorPosition(&line, &index);
  }
  // Wrapping is off, so a search ends at the document's start or end and reports not found there.
  return mem->findFirst(text, false, matchCase, wholeWord, false, down, line, index, true);
}

bool Tfrm_ViewLog::findInLargeView(const QString& text, bool down, bool matchCase, bool wholeWord) {
  // The search text is turned into the file's own encoding, since the index compares bytes.
  const QByteArray bytes = large_->encode(text);
  TLogFindOptions options;
  options.forward = down;
  options.matchCase = matchCase;
  options.wholeWord = wholeWord;
  // Forwards from the end of the text found last, backwards from its start.
  const int column = large_->caretColumn() + (down ? large_->matchLength() : 0);
  const TLogFindResult found = index_->Find(bytes, large_->caretLine(), column, options);
  if (!found.found()) return false;
  // The match length is passed so the view selects the match and the next forward search can start
  // after it.
  large_->setCaret(found.line, found.column, int(bytes.size()));
  return true;
}

void Tfrm_ViewLog::fdlgFind(TFindReplaceDialog* dialog) {
  const QString text = dialog->findText();
  // An empty search text does nothing, not even the not-found message.
  if (text.isEmpty()) return;
  const bool found = mem ? findInEditor(text, dialog->down(), dialog->matchCase(), dialog->wholeWord(), false)
                         : findInLargeView(text, dialog->down(), dialog->matchCase(), dialog->wholeWord());
  if (!found) notFound();
}

void Tfrm_ViewLog::rdlgReplace(bool all) {
  if (!mem || mem->isReadOnly()) return;
  const QString text = rdlg->findText();
  if (text.isEmpty()) return;
  const QString replacement = rdlg->replaceText();
  if (!all) {
    // Searching from the selection's start finds the match selected by the last search again, so
    // that match is the one replaced.
    if (findInEditor(text, rdlg->down(), rdlg->matchCase(), rdlg->wholeWord(), true))
      mem->replace(replacement);
    else
      notFound();
    return;
  }
  // Every occurrence of the whole text, whatever the direction and the caret.
  int replaced = 0;
  mem->beginUndoAction();
  // Starts at the top with wrapping off and runs inside one undo action, so a single undo takes
  // back every replacement.
  for (bool found =
           mem->findFirst(text, false, rdlg->matchCase(), rdlg->wholeWord(), false, true, 0, 0, false);
       found; found = mem->findNext()) {
    mem->replace(replacement);
    ++replaced;
  }
  mem->endUndoAction();
  if (replaced == 0) {
    notFound();
    return;
  }
  // The count goes to the status bar instead of a dialog.
  statusBar_->showMessage(sReplacedCount.arg(CountText(double(replaced))));
}

void Tfrm_ViewLog::popGoToLineClick() {
  QInputDialog dialog(this);
  dialog.setObjectName("dlgGoToLine");
  dialog.setWindowTitle(sGoToLineCaption);
  dialog.setLabelText(sGoToLinePrompt);
  // GoToLine clamps its line, so the default 0 goes to the first line.
  dialog.setTextValue("0");
  if (dialog.exec() != QDialog::Accepted) return;
  goToLineAnswer(dialog.textValue());
}

void Tfrm_ViewLog::goToLineAnswer(const QString& answer) {
  bool ok = false;
  const qlonglong line = answer.trimmed().toLongLong(&ok);
  // Thrown from within the menu handler's RunGuarded call.
  if (!ok) throw TError(QStringLiteral("'%1' is not a valid integer value.").arg(answer).toStdString());
  GoToLine(line);
  if (mem) mem->setFocus();
}

void Tfrm_ViewLog::popColumnSelectionModeClick() {
  if (!mem) return;
  // Ends a selection of the other kind so the next drag starts in the new mode.
  mem->SendScintilla(QsciScintillaBase::SCI_CANCEL);
}

bool Tfrm_ViewLog::eventFilter(QObject* watched, QEvent* event) {
  // Column selection: a drag with the left button selects a rectangle, as Ctrl+drag does (the
  // editor's rectangle modifier on this platform, where window managers keep Alt+drag).
  if (mem && watched == mem->viewport() && popColumnSelectionMode && popColumnSelectionMode->isChecked() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
       event->type() == QEvent::MouseButtonRelease)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A press and a release carry the left button in button(), a drag carries it in buttons(), so
    // both are checked. Events that already have Ctrl pass through unchanged, and so does the copy
    // sent below.
    if (((mouse->buttons() | mouse->button()) & Qt::LeftButton) && !(mouse->modifiers() & Qt::ControlModifier)) {
      QMouseEvent altered(mouse->type(), mouse->position(), mouse->scenePosition(), mouse->globalPosition(),
                          mouse->button(), mouse->buttons(), mouse->modifiers() | Qt::ControlModifier);
      // The copy with Ctrl added goes to the viewport, and the original event is dropped.
      QApplication::sendEvent(watched, &altered);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void Tfrm_ViewLog::saveFile() {
  // The editor's own bytes: its text as a string would end at the first NUL of the log.
  const auto length = qsizetype(mem->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  const auto* text =
      static_cast<const char*>(mem->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
  // FileBytesOf turns single-byte files back into one byte per character.
  const QByteArray bytes = FileBytesOf(QByteArray(text, length), utf8_);
  // QSaveFile writes to a temporary file and replaces the log only on commit, so a failed write
  // leaves the old file as it was.
  QSaveFile file(logFileName_);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw TError(QStringLiteral("Cannot write file \"%1\". %2").arg(logFileName_, file.errorString()).toStdString());
  mem->setModified(false);
}

void Tfrm_ViewLog::closeEvent(QCloseEvent* event) {
  if (Modified()) {
    const auto answer = QMessageBox::question(this, sSaveChangesTitle, sSaveChanges,
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) {
      event->ignore();
      return;
    }
    // A failed save keeps the window open with its changes; RunGuarded returns false then.
    if (answer == QMessageBox::Yes && !RunGuarded(this, [this] { saveFile(); })) {
      event->ignore();
      return;
    }
  }
  // The find and replace dialogs are hidden along with the viewer.
  fdlg->close();
  rdlg->close();
  event->accept();
}

}  // namespace kvt
