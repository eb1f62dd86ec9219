// What Tfrm_Import does with the database: imports from the calendar and the manual page,
// deleting days, creating and emptying the tables, opening a day's log file.
#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QUrl>

#include "app/import/calendar_import.h"
#include "app/shell/data_module.h"
#include "app/shell/error_box.h"
#include "app/import/import_errors_dialog.h"
#include "app/import/import_job.h"
#include "app/import/import_runner.h"
#include "app/import/import_window.h"
#include "app/import/log_table_commands.h"
#include "app/import/manual_import.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/window_factory.h"
#include "app/viewer/view_log_window.h"
#include "app/import/year_planner.h"
#include "core/kvt_error.h"
#include "core/row_errors.h"
#include "db/table_statements.h"

namespace kvt {

namespace {

// Shows a log file in the log viewer (the system's viewer until the application has one).
void OpenLogFile(QWidget* window, const QString& fileName) {
  // A registered viewer is used first; the system's application serves only when none is
  // registered.
  const TWindowFactories& factories = TWindowFactories::instance();
  if (factories.logViewer()) {
    factories.logViewer()(window, fileName);
    return;
  }
  // Checked first, so a missing file gives its own message instead of openUrl's bare failure.
  if (!QFileInfo::exists(fileName))
    throw TError(QStringLiteral("The file \"%1\" does not exist.").arg(fileName).toStdString());
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
    throw TError(QStringLiteral("No application is available to show \"%1\".").arg(fileName).toStdString());
}

}  // namespace

// busy_ is cleared on both the normal path and the error path, so the window can be closed again
// afterwards.
void Tfrm_Import::runImport(TImportPlan plan) {
  TImportJob job(DM().cnn, std::move(plan));
  job.CancelledMessage = sImportAborted;
  busy_ = true;
  try {
    RunImportJob(this, job);
  } catch (...) {
    busy_ = false;
    throw;
  }
  busy_ = false;
}

// Import items are enabled per type whose file is present for the day, and "Delete day" only when
// some type is imported. "Delete all" and the open-file items stay enabled.
void Tfrm_Import::plnrPopup(const QDate& day) {
  popupDay_ = day;
  const TDay dayNumber = DayNumberOf(day);
  bool imported = false;
  bool anyPresent = false;
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    imported = imported || this->imported[logType].Contains(dayNumber);
    const bool isPresent = present[logType].Contains(dayNumber);
    popImportType[logType]->setEnabled(isPresent);
    anyPresent = anyPresent || isPresent;
  }
  popDeleteDay->setEnabled(imported);
  popImportAll->setEnabled(anyPresent);
  popDeleteAll->setEnabled(true);
  for (QAction* open : popOpenFileType) open->setEnabled(true);
}

void Tfrm_Import::popImportClick(int logType) {
  RunGuarded(this, [this, logType] {
    const TDay day = DayNumberOf(popupDay_);
    int mask;
    // -1 imports every type whose file exists for the day; type n sets bit n, so type 2 gives mask
    // 4.
    if (logType < 0) {
      mask = PresentTableMask(CurrentConfiguration().BaseLogDir, day, useSpanNames());
    } else if (logType < kLogTypeCount) {
      mask = 1 << logType;
    } else {
      throw TError("Not implemented.");
    }
    ImportDay(mask, popupDay_);
  });
}

void Tfrm_Import::ImportDay(int tableMask, const QDate& day) {
  // The calendar and the counts show the outcome also when the import failed half-way.
  struct TRefresh {
    Tfrm_Import* window;
    // Runs also when an exception leaves ImportDay, so the calendar shows a partial import.
    ~TRefresh() {
      window->RefreshRowCounts();
      window->LoadImportedDays();
      window->updatePlanner();
    }
  } refresh{this};

  // Cleared so that the dialog lists only this import's row errors.
  RowErrors.Clear();
  const TConfigurationItem& configuration = CurrentConfiguration();
  // Connects with the data module's own string, not through the window's EnsureConnected.
  DM().EnsureConnected();
  runImport(CalendarImportPlan(configuration, useSpanNames(), tableMask, DayNumberOf(day)));
  // The dialog can open a file with errors in the log viewer, its rows marked.
  if (RowErrors.Count() > 0)
    ShowImportErrors(this, RowErrors.Items(),
                     [this](const QString& fileName, qint64, const std::vector<TRowError>& errors) {
                       Tfrm_ViewLog::ShowLogFile(window(), fileName, errors);
                     });
}

void Tfrm_Import::btImportClick() {
  RunGuarded(this, [this] {
    EnsureConnected();
    // With no type button checked (-1) the import uses type 0.
    const TLogType logType = TLogType(qMax(0, rgLogType->checkedId()));
    const QString folder = CurrentConfiguration().BaseLogDir;
    const QStringList files = ChooseOpenFiles(this, "Import log files", folder, ManualImportFilter(logType));
    if (files.isEmpty()) return;
    ImportFiles(files);
  });
}

void Tfrm_Import::ImportFiles(const QStringList& files) {
  // RunGuarded's result gates the success message: an error or a cancelled import shows none.
  const bool done = RunGuarded(this, [this, &files] {
    struct TRefresh {
      Tfrm_Import* window;
      ~TRefresh() {
        window->RefreshRowCounts();
        // Imported days are reloaded only when the calendar page is on show.
        if (window->pgcImport->currentIndex() == kCalendarPage) window->LoadImportedDays();
        window->updatePlanner();
      }
    } refresh{this};

    EnsureConnected();
    const TConfigurationItem& configuration = CurrentConfiguration();
    int flags = ConfigurationImportFlags(configuration);
    if (chkEmptyTableBeforeImport->isChecked()) flags |= kImportEmptyTable;
    TImportPlan plan;
    plan.steps.push_back(ManualImportStep(this, files, TLogType(qMax(0, rgLogType->checkedId())), flags,
                                          cmbServer->currentText(), sImportAborted));
    runImport(std::move(plan));
  });
  if (done) inform("Log files import", "Log files imported successfully.");
}

void Tfrm_Import::btCreateTablesClick() {
  RunGuarded(this, [this] {
    {
      const TWaitCursor wait;
      EnsureConnected();
    }
    bool exists = false;
    // The check also runs behind the busy dialog. exists is written on the worker and read only
    // after runCommand has returned, which is after the work has ended.
    runCommand("Create tables", "Reading the tables...",
               [&exists, connection = &DM().cnn] { exists = AnyLogTableExists(*connection); });
    // The warning is asked only when some log table exists; otherwise the tables are created at
    // once.
    if (exists && !ask("Create tables", "Tables already exist.\nAll data will be lost.\nContinue ?",
                       QMessageBox::Critical))
      return;
    runCommand("Create tables", "Creating the tables...",
               [connection = &DM().cnn] { RecreateLogTables(*connection); });
    inform("Create tables", "Tables successfully created.");
    RefreshRowCounts();
  });
}

void Tfrm_Import::btEmptyTablesClick() {
  RunGuarded(this, [this] {
    {
      const TWaitCursor wait;
      EnsureConnected();
    }
    if (!ask("Empty tables", "Are you sure you want to empty all tables ?", QMessageBox::Warning)) return;
    runCommand("Empty tables", "Deleting every row...",
               [connection = &DM().cnn] { EmptyLogTables(*connection); });
    inform("Empty tables", "Deletion succesfully completed.");
    RefreshRowCounts();
    if (pgcImport->currentIndex() == kCalendarPage) {
      LoadImportedDays();
      updatePlanner();
    }
  });
}

void Tfrm_Import::popDeleteDayClick() {
  RunGuarded(this, [this] {
    // The date in the locale's short format replaces "%d" in the localized question.
    const QString dayText = QLocale().toString(popupDay_, QLocale::ShortFormat);
    QString question = sDeleteDay;
    question.replace(QStringLiteral("%d"), dayText);
    if (!ask(QString(), question, QMessageBox::Question)) return;
    {
      const TWaitCursor wait;
      DM().EnsureConnected();
    }
    // The server on show only: another server's rows of the day stay.
    const TDay day = DayNumberOf(popupDay_);
    const QString server = CurrentConfiguration().Name;
    runCommand("Delete day", QStringLiteral("Deleting %1...").arg(dayText),
               [connection = &DM().cnn, day, server] { DeleteServerDay(*connection, day, server); });
    RefreshRowCounts();
    LoadImportedDays();
    updatePlanner();
  });
}

void Tfrm_Import::popDeleteAllClick() {
  RunGuarded(this, [this] {
    if (!ask(QString(), sDeleteWholeYear, QMessageBox::Question)) return;
    {
      const TWaitCursor wait;
      DM().EnsureConnected();
    }
    // The year on show, whichever day was clicked, of the server on show.
    const int year = plnr->year();
    const QString server = CurrentConfiguration().Name;
    runCommand("Delete all", QStringLiteral("Deleting %1...").arg(year),
               [connection = &DM().cnn, year, server] { DeleteServerYear(*connection, year, server); });
    RefreshRowCounts();
    LoadImportedDays();
    updatePlanner();
  });
}

// TDone clears busy_ on return and when RunBusyWork rethrows the work's error.
void Tfrm_Import::runCommand(const QString& title, const QString& text, const std::function<void()>& work) {
  // The window stays open until the work has ended, as during an import.
  busy_ = true;
  struct TDone {
    bool& busy;
    ~TDone() { busy = false; }
  } done{busy_};
  RunBusyWork(this, title, text, work);
}

void Tfrm_Import::popOpenFileClick(int logType) {
  RunGuarded(this, [this, logType] {
    // A type outside 0 to kLogTypeCount-1 throws instead of indexing.
    if (logType < 0 || logType >= kLogTypeCount) throw TError("Not implemented.");
    OpenLogFile(window(), ExpectedLogFile(CurrentConfiguration().BaseLogDir, TLogType(logType),
                                          DayNumberOf(popupDay_), useSpanNames()));
  });
}

}  // namespace kvt
