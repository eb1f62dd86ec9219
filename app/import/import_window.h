#pragma once

#include <QDate>
#include <QWidget>
#include <functional>

#include "app/import/configuration_depot.h"
#include "app/import/day_list.h"
#include "app/import/import_plan.h"
#include "core/log_types.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace kvt {

class TClosablePanel;
class TYearPlanner;

// "Import": where logs come into the database day by day. Three pages: the server
// configurations and the database settings, a year calendar marking per day which logs exist in
// the server's log folder and which are already imported (right-click a day to import or delete
// it), and the manual import of chosen files. Imports run on a worker thread behind a progress
// dialog, so the window stays responsive. One instance, an MDI child of the main window.
// All member functions are to be called from the user-interface thread only.
class Tfrm_Import : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "Tfrm_Import";
  static constexpr int kSettingsPage = 0;
  static constexpr int kCalendarPage = 1;
  static constexpr int kManualPage = 2;

  // Reads "config.cfg"; throws TError "Unsupported configuration: <line>" for a bad file.
  explicit Tfrm_Import(QWidget* parent = nullptr);
  ~Tfrm_Import() override;

  // Registers the window with the main window's factories (one instance, MDI child, maximized,
  // pressing its toolbar button) and offers the first configuration's log folder to
  // "Open log as text file".
  static void RegisterWindow();

  // The depot item named by the server box; throws TError (a list index error) when none is.
  TConfigurationItem& CurrentConfiguration();
  const TConfigurationDepot& Depot() const { return depot; }
  const TLogDayLists& ImportedDays() const { return imported; }
  const TLogDayLists& PresentDays() const { return present; }
  // The connection string as entered (txtDSN shows it with the password masked).
  const QString& DSNText() const { return dsnText_; }

  // Handlers, public so that tests drive them as a user would.
  void cmbServerChange();
  void configurationChange();  // folder edited or an option clicked
  void btAddServerClick();
  void btDropServerClick();
  void btBrowseBaseLogDirClick();
  void cmbSQLSyntaxChange(int index);
  void btBuiltInDSNClick();
  void btAdvancedDSNClick();
  void btCreateTablesClick();
  void btEmptyTablesClick();
  void btImportClick();
  // The manual import of files (what "Import" does once the files are chosen).
  void ImportFiles(const QStringList& files);
  // The calendar popup's import: -1 "All", otherwise the log type.
  void popImportClick(int logType);
  void popDeleteDayClick();
  void popDeleteAllClick();
  void popOpenFileClick(int logType);
  // What a right click on a day does before the popup opens: remember it, enable the items.
  void plnrPopup(const QDate& day);

  // The calendar import of the tables in tableMask for one day.
  void ImportDay(int tableMask, const QDate& day);
  // Opens the shared connection with the connection string shown, when it is closed.
  void EnsureConnected();
  // Counts of the four tables in status panels 0 to 3 (only while connected). The counts are
  // asked for asynchronously: the panels change when they arrive.
  void RefreshRowCounts();
  void ScanLogFolder();
  // The imported days of the planner's year, asked for asynchronously; the planner is repainted
  // when they arrive, and a failure shows in the calendar's error panel.
  void LoadImportedDays();
  // The import ledger's records of the day for the server on show, in the list under the
  // calendar (asked for asynchronously).
  void ShowDayImports(const QDate& day);
  // True while counts or imported days asked for have not arrived yet.
  bool RefreshPending() const { return pendingQueries_ > 0; }
  // The connection string shown (and kept) by the window; a change closes the connection.
  void setDSNText(const QString& text);

  QDate PopupDay() const { return popupDay_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Building the pages (import_window_layout.cpp).
  void createControls();
  QWidget* createSettingsPage();
  QWidget* createCalendarPage();
  QWidget* createManualPage();
  void createPopupMenu();
  void createStatusBar();

  void FormCreate();
  void fillServerBox(int selectIndex);
  void showConfiguration();
  void writeConfiguration();
  void pgcImportChange(int index);
  void plnrYearChange();
  // Both day families read again and the planner repainted.
  void refreshCalendar();
  void updatePlanner();
  // The imported days and the ledger's marks and day list, once the ledger is sure to exist.
  void readImportedDays(int request, const std::function<void(const TLogDayLists&, const QString&)>& show);
  bool useSpanNames() const;
  void runImport(TImportPlan plan);
  // Database work of a command on a worker thread behind the busy dialog (RunBusyWork); returns
  // when it has ended and rethrows its error.
  void runCommand(const QString& title, const QString& text, const std::function<void()>& work);
  // A Yes/No question with No preselected.
  bool ask(const QString& caption, const QString& text, int icon);
  void inform(const QString& caption, const QString& text);

  TConfigurationDepot depot;
  TLogDayLists imported;
  TLogDayLists present;
  TDayList unfinished;  // days with an import that did not finish
  QString dsnText_;
  QDate popupDay_;
  bool busy_ = false;  // an import or a command runs: the window stays open
  // Requests of imported days and counts: only the newest one's answer is shown.
  int daysRequest_ = 0;
  int countsRequest_ = 0;
  int dayImportsRequest_ = 0;
  int pendingQueries_ = 0;

  // Localized messages.
  QString sImportAborted = QStringLiteral("Import process cancelled by user.");
  QString sDeleteDay = QStringLiteral("Do you want delete logs of the day \"%d\" ?");
  QString sDeleteWholeYear = QStringLiteral("Do you want to delete log of the whole year ?");

  QTabWidget* pgcImport = nullptr;
  // Settings page.
  TClosablePanel* pnlOptions = nullptr;
  TClosablePanel* pnlDatabase = nullptr;
  QLineEdit* txtBaseLogDir = nullptr;
  QToolButton* btBrowseBaseLogDir = nullptr;
  QComboBox* cmbServer = nullptr;
  QPushButton* btAddServer = nullptr;
  QPushButton* btDropServer = nullptr;
  QCheckBox* chkImportLogDetails = nullptr;
  QCheckBox* chkUseSpanLogFilenames = nullptr;
  QComboBox* cmbSQLSyntax = nullptr;
  QLineEdit* txtDSN = nullptr;
  QPushButton* btBuiltInDSN = nullptr;
  QPushButton* btAdvancedDSN = nullptr;
  QPushButton* btCreateTables = nullptr;
  QPushButton* btEmptyTables = nullptr;
  QLabel* lbTablesHint = nullptr;
  // Calendar page.
  QLabel* pnlMessage = nullptr;
  QLabel* pnlError = nullptr;
  TYearPlanner* plnr = nullptr;
  QTreeWidget* lstDayImports = nullptr;
  QMenu* popCal = nullptr;
  QAction* popDeleteDay = nullptr;
  QAction* popDeleteAll = nullptr;
  QAction* popImportAll = nullptr;
  QAction* popImportType[kLogTypeCount] = {};
  QAction* popOpenFileType[kLogTypeCount] = {};
  // Manual import page.
  QCheckBox* chkEmptyTableBeforeImport = nullptr;
  QButtonGroup* rgLogType = nullptr;
  QPushButton* btImport = nullptr;
  // Status panels 0 to 4.
  QStatusBar* sbImport = nullptr;
  QLabel* pnlStatus[5] = {};
};

}  // namespace kvt
