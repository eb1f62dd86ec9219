#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/viewer/integer_list.h"
#include "app/viewer/log_line_index.h"
#include "core/row_errors.h"

class QAction;
class QListWidget;
class QMenu;
class QPushButton;
class QStatusBar;
class QsciScintilla;

namespace kvt {

class TFindReplaceDialog;
class TLargeLogView;
class TSynSMTPLogSyn;

// "Log file": one mail server log as text, highlighted, with the lines an import failed on in red
// (listed below the text), lines marked from the gutter, find and replace, go to line, column
// selection, and editing saved on a confirmed close. A file up to kFullEditorLimit opens in the
// editor; a larger one is read through a line index (TLargeLogView), read-only.
// Lines are counted from 1 in this class's interface. User-interface thread only.
class Tfrm_ViewLog : public QWidget {
  Q_OBJECT

 public:
  // Up to this size the whole file goes into the editor, which keeps the text and a style byte per
  // character and briefly the file as read: a 47 MB log opens in about half a second at a peak
  // near 280 MB (bench/log_viewer_bench), so 64 MiB stays well under a second and 400 MB. A 50 MB
  // log is still edited in full; larger ones are day logs nobody edits by hand.
  static constexpr qint64 kFullEditorLimit = qint64(64) << 20;
  // The limit in force (tests lower it to open small files read-only).
  static inline qint64 FullEditorLimit = kFullEditorLimit;

  explicit Tfrm_ViewLog(QWidget* parent = nullptr);
  ~Tfrm_ViewLog() override;

  // Opens a new viewer on fileName in the main window's workspace (a window of its own when
  // there is none); errors: the lines of that file are shown in red and listed, and the caret
  // goes to the first. Throws TError when the file cannot be read (no window stays open).
  static Tfrm_ViewLog* ShowLogFile(QWidget* mainWindow, const QString& fileName,
                                   const std::vector<TRowError>& errors = {});
  // Registers the viewer as the application's log viewer.
  static void RegisterViewer();

  // Loads the file into this window (steps of ShowLogFile without creating or showing).
  void LoadFile(const QString& fileName, const std::vector<TRowError>& errors);
  void GoToLine(std::int64_t line);

  QString LogFileName() const { return logFileName_; }
  const TIntegerList& ErrorLines() const { return errorLines_; }
  const TIntegerList& MarkedLines() const { return markedLines_; }
  bool Modified() const;
  // The large-log view, or the editor of a file with lines shown cut.
  bool IsReadOnlyView() const;
  // The caret's line (from 1) and column (from 0).
  std::int64_t CaretLine() const;
  QString SelectedText() const;

  QsciScintilla* editor() const { return mem; }
  TLargeLogView* largeView() const { return large_; }
  QListWidget* errorList() const { return lstErrors; }
  QStatusBar* statusBar() const { return statusBar_; }
  QMenu* popupMenu() const { return pop; }
  TFindReplaceDialog* findDialog() const { return fdlg; }
  TFindReplaceDialog* replaceDialog() const { return rdlg; }

  // Handlers.
  void memGutterClick(std::int64_t line);
  void lstErrorsDblClick();
  void popCopyClick();
  void popCopyHighlightedClick();
  void popCutClick();
  void popPasteClick();
  void popSelectAllClick();
  void popFindClick();
  void popReplaceClick();
  void fdlgFind(TFindReplaceDialog* dialog);
  void rdlgReplace(bool all);
  void popGoToLineClick();
  // The go-to-line answer; throws TError for text that is not an integer.
  void goToLineAnswer(const QString& answer);
  void popColumnSelectionModeClick();
  void btCloseClick();

  // The window's texts from the localisation.
  QString sStringNotFound = "Search text not found.";
  QString sStringNotFoundTitle = "Search";
  QString sSaveChanges = "Save changes ?";
  QString sSaveChangesTitle = "File";
  QString sGoToLineCaption = "Go to line";
  QString sGoToLinePrompt = "Type the line you want to go:";
  QString sReplacedCount = "%1 occurrences replaced.";

 protected:
  // FormCloseQuery: asks "Save changes ?" for an edited file.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createEditor();
  void createPopupMenu(QWidget* owner);
  void loadIntoEditor(const QByteArray& bytes);
  void openLargeView(const QString& fileName);
  void setFocusToText();
  // The yellow note above the text of a file that is only shown.
  void showReadOnlyNotice(const QString& text);
  void saveFile();
  void refreshLine(std::int64_t line);
  // The gutter images of every error and marked line, after loading and after edits.
  void placeGlyphs();
  int glyphOf(std::int64_t line) const;
  void notFound();
  bool findInEditor(const QString& text, bool down, bool matchCase, bool wholeWord, bool fromSelectionStart);
  bool findInLargeView(const QString& text, bool down, bool matchCase, bool wholeWord);
  void updateStatus(std::int64_t lines, bool finished);

  QsciScintilla* mem = nullptr;
  TSynSMTPLogSyn* highlighter_ = nullptr;
  TLargeLogView* large_ = nullptr;
  std::shared_ptr<TLogLineIndex> index_;
  QStatusBar* statusBar_ = nullptr;
  QListWidget* lstErrors = nullptr;
  QPushButton* btClose = nullptr;
  QMenu* pop = nullptr;
  QAction* popColumnSelectionMode = nullptr;
  QAction* popCut = nullptr;
  QAction* popPaste = nullptr;
  QAction* popReplace = nullptr;
  TFindReplaceDialog* fdlg = nullptr;
  TFindReplaceDialog* rdlg = nullptr;
  QPixmap markedGlyph_;
  QPixmap errorGlyph_;

  QString logFileName_;
  bool utf8_ = true;
  TIntegerList errorLines_;
  TIntegerList markedLines_;
  std::vector<TRowError> errors_;  // the entries listed in lstErrors
};

}  // namespace kvt
