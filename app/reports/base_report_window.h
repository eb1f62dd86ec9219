#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QStringList>
#include <QStyle>
#include <QWidget>
#include <functional>
#include <optional>

#include "db/connection.h"
#include "reports/report_query.h"
#include "reports/where_strings.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace kvt {

class TChunkedResultModel;
class TDatePicker;
class TTotalDBGrid;

// The base of every report window: the toolbar with Run (and Cancel) and the common filters, the
// result model on the window's own read-only connection, the elapsed-seconds counter, closing
// that stops a running query, the grid pop-up that copies results, the IP pick list and the WhoIs menu. A
// concrete window adds its panels to body(), its conditions in AddConditions, sets its statement
// in RunQuery and calls the base RunQuery.
// User-interface thread only.
class Tfrm_Base : public QWidget {
  Q_OBJECT

 public:
  explicit Tfrm_Base(QWidget* parent = nullptr);
  ~Tfrm_Base() override;

  // Starts the statement set by setStatement (the concrete windows set it first).
  virtual void RunQuery();
  // The common conditions; windows add theirs after calling this.
  virtual void AddConditions(TWHEREStrings& where);
  // The model column "Copy column" copies, -1 for all.
  virtual int CopyColumnField();

  QString BuildWhere();
  // The data's first and last day narrowed by the stored range (OpenReportWindow calls it). Read
  // in the background: the pickers change when it arrives; a failed read goes to failed, or to
  // the error box when none is given.
  void InitDateRange(std::function<void(const QString& error)> failed = {});
  bool DateRangeRead() const { return dateRangeRead_; }
  void CopyText(const QString& text);
  // Copy the open result (see copyResult).
  void CopyAllData();
  void CopyColumn();
  // One sub-menu per IP WhoIs service with "W&eb" and "W&hoIs" entries (data: service index).
  void BuildWhoIsMenu(QMenu* menu, const std::function<void(QAction* item)>& handler);
  void WhoIsMenuClick(QAction* item, const QString& value);

  // Handlers.
  void tlbRunClick();
  void btCancelClick();
  void tmrTimer();
  void tlbIPListClick();
  void mnuCopyClick();
  void mnuCopyColumnClick();
  void mnuCopyAllDataClick();
  // A click on a column title: the statement again, sorted ascending, descending, ascending.
  void grdTitleBtnClick(int column);

  bool isRunning() const { return running_; }
  // True while a copy reads the rest of the result.
  bool isCopying() const { return copyColumn_.has_value(); }
  TChunkedResultModel* result() const { return q; }
  // The current row of the grid, -1 without one.
  int currentRow() const;
  // The attached grid's current column, or -1.
  int currentColumn() const;
  QString currentValue(const QString& field) const;
  QString statusText() const;
  QString elapsedText() const;
  const QString& sortText() const { return sort_; }

  QString FieldPrefix = QStringLiteral("lg");
  QString TableName = QStringLiteral("smtp");

 protected:
  // The base filter values of the toolbar.
  void fillBaseFilter(TBaseFilter& filter) const;
  // Tfrm_Base::RunQuery behind the progress window (the statistics windows): a run that fails
  // to start hides it again; a started one hides it when its result or error arrives.
  void runBehindProgress();
  // The busy window for this window's run; Cancel and the end of the run close it.
  void showProgress();
  void hideProgress();
  // Cancel stops the window's statements besides its result (the searches' totals); true when
  // one was running.
  virtual bool cancelOtherStatements() { return false; }
  void setStatement(const QString& statement) { statement_ = statement; }
  void setStatusText(const QString& text);
  // Enter in the widget runs the query (the key is swallowed).
  void bindEnterKey(QWidget* widget);
  // The grid shows q, its pop-up is popGrid and its titles sort.
  void attachGrid(TTotalDBGrid* grid);
  QVBoxLayout* body() const { return body_; }
  // True while the result being opened is the same search sorted again.
  bool isResort() const { return resort_; }
  // The status text shows " Row <n> of <m>" for the grid's current row (the searches show their
  // count of found rows instead).
  void setShowsRowPosition(bool shows) { showsRowPosition_ = shows; }
  void showRowPosition(int row, int count);

  // After the first rows of a result (base: timer stopped, Run enabled, cursor restored).
  virtual void qAfterOpen();
  // After each chunk of rows.
  virtual void qAfterFetch() {}
  virtual void qFailed(const QString& error);

  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  QToolBar* tlb;
  QWidget* pnlRun;
  QToolButton* btRun;
  QToolButton* btCancel;
  QLabel* lbFrom;
  TDatePicker* dtpFrom;
  QLabel* lbTo;
  TDatePicker* dtpTo;
  QLabel* lbIP;
  QLineEdit* txtIP;
  QToolButton* tlbIPList;
  QLabel* lbServer;
  QComboBox* cmbServer;
  QLabel* lbSessionType;
  QComboBox* cmbSessionType;
  QStatusBar* stb;
  QLabel* stbElapsed;
  QLabel* stbText;
  QTimer* tmr;
  TChunkedResultModel* q;
  QMenu* popGrid;
  QAction* mnuCopy;
  QAction* mnuCopyColumn;
  QAction* mnuCopyAllData;
  TTotalDBGrid* grid_ = nullptr;

 private:
  void startQuery(const QString& statement);
  void finishRun();
  void applyDateRange(const TQueryResult& range);
  // Puts the result (one model column, or all for -1) on the clipboard: at once when every row
  // is here, else after the same cursor has been read to its end (busy cursor, Cancel); the
  // statement never runs again.
  void copyResult(int column);
  void finishCopy();
  void copyText(int column);

  QVBoxLayout* body_;
  QElapsedTimer StartTick;
  QString statement_;
  QString sort_;
  bool running_ = false;
  bool dateRangeRead_ = false;
  bool showsProgress_ = false;
  std::optional<int> copyColumn_;  // the column of the copy reading the rest of the result
  unsigned copyRun_ = 0;  // the text of an ended copy is dropped
  bool resort_ = false;
  bool showsRowPosition_ = true;
};

// Creates a report window, reads its date range and returns it unshown; on an error a message
// box with the error text (caption "Error", or caption for the windows that use another) and
// null.
QWidget* OpenReportWindow(const std::function<Tfrm_Base*()>& create, const QString& caption = QStringLiteral("Error"));

// The application style's standard icon, made once: the style reads several image files for
// each one it makes, which a window opening beside a running statement should not repeat.
QIcon ReportIcon(QStyle::StandardPixmap icon);

}  // namespace kvt
