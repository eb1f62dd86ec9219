#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/console/sql_parameters.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class QsciScintilla;

namespace kvt {

class Connection;
class TChunkedResultModel;
class TQueryTask;
class TClosablePanel;

// The query console: free SQL with ":[name:default:TYPE:format]" parameters, the history of
// executed statements, one-click saved queries and a result grid that knows the log tables
// (decoded logs below the grid, message IDs open the message detail). The statement runs on the
// window's own connection (read-write, opened at the first Execute) and its rows arrive in chunks
// as the grid scrolls; Cancel and closing stop it without waiting.
// User-interface thread only.
class Tfrm_SQL : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "Tfrm_SQL";
  static void RegisterWindow();

  explicit Tfrm_SQL(QWidget* parent = nullptr);
  ~Tfrm_SQL() override;

  // Handlers.
  void btExecuteClick();
  void btCancelClick();
  void btPreviousClick();
  void btNextClick();
  void tlbOpenClick();
  void tlbSaveClick();
  void tlbExportClick();
  void tlbImportClick();
  void memSQLChange();
  void tlbQueryClick(const QString& caption);
  void popGrdCopyToClipboardClick();
  void grdCellClick(const QModelIndex& index);
  void UpdateHistoryButtons();
  void ShowMemoPanel();

  // The editor text as lines, and replacing it by program (no change event).
  QStringList SQLLines() const;
  void SetSQLText(const QString& text);
  // Writes / reads the editor text as a ".sql" file (the dialogs' work without the dialogs).
  void ExportSQLFile(const QString& fileName);
  void ImportSQLFile(const QString& fileName);
  // The text the next execution would send.
  QString StatementText() const;
  // The values of the parameter inputs, in parameter order.
  QStringList ParameterValues() const;
  // The completion list as shown, and the word each entry inserts.
  static const QStringList& CompletionItems();
  static QString CompletionInsertWord(const QString& shown);

  bool isRunning() const { return running_; }
  // True while "Copy to clipboard" reads the rest of the result.
  bool isCopying() const { return copying_; }
  TChunkedResultModel* result() const { return q; }
  const TParameterList& Parameters() const { return parameters_; }
  const std::vector<QWidget*>& ParameterControls() const { return controls_; }
  QString memoField() const { return memoField_; }
  QString statusText() const;

  QToolButton* tlbExecute;
  QToolButton* btCancel;
  QToolBar* tlbQueries;
  TClosablePanel* pnlSQL;
  QToolBar* tlbSQL;
  QAction* tlbOpen;
  QAction* tlbPrevious;
  QAction* tlbNext;
  QAction* tlbSave;
  QAction* tlbExport;
  QAction* tlbImport;
  QsciScintilla* memSQL;
  QWidget* pnlParameters;
  QTableView* grd;
  QPlainTextEdit* mem;
  QToolBar* nav;
  QStatusBar* stb;
  QLabel* stbText;
  QLabel* stbElapsed;
  QMenu* popSQL;
  QMenu* popGrd;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void createLayout();
  void setupEditor();
  void BuildQueryButtons();
  void showCompletion();
  void completionChosen(int id, const QString& shown);
  void qAfterOpen();
  void qAfterFetch();
  void qFailed(const QString& error);
  void qAfterScroll();
  // The rows of a result read in chunks, counted beside them.
  void countRows();
  void finishRun();
  // The whole result on the clipboard, log columns decoded as the memo shows them.
  void copyResult();
  void finishCopy();
  void tmrTimer();
  void setCaptionOfQuery(const QString& name);
  int messageIDColumn(int column) const;

  std::shared_ptr<Connection> connection_;  // the window's own, from the first Execute
  TChunkedResultModel* q;
  std::shared_ptr<TQueryTask> countTask_;
  QTimer* tmr;
  QElapsedTimer startTick_;
  TParameterList parameters_;
  std::vector<QWidget*> controls_;
  QString memoField_;
  int memHeightTag_ = 90;
  bool running_ = false;
  bool copying_ = false;
  unsigned copyRun_ = 0;     // the text of an ended copy is dropped
  long long rowCount_ = -1;  // all rows of the result, -1 until counted
  unsigned countRun_ = 0;    // counts of an older run are dropped
  bool loadingText_ = false;
  QString runningText_;
};

}  // namespace kvt
