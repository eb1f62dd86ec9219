// What Tfrm_Import does with the database: imports from the calendar and the manual page,
// deleting days, creating and emptying the tables, opening a day's log file.
#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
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
#include "app/import/manual_import.h"
#include "app/shell/window_factory.h"
#include "app/viewer/view_log_window.h"
#include "app/import/year_planner.h"
#include "core/kvt_error.h"
#include "core/row_errors.h"
#include "db/import_ledger.h"
#include "db/table_statements.h"

namespace kvt {

namespace {

// Shows a log file in the log viewer (the system's viewer until the application has one).
void OpenLogFile(QWidget* window, const QString& fileName) {
  const TWindowFactories& factories = TWindowFactories::instance();
  if (factories.logViewer()) {
    factories.logViewer()(window, fileName);
    return;
  }
  if (!QFileInfo::exists(fileName))
    throw TError(QStringLiteral("The file \"%1\" does not exist.").arg(fileName).toStdString());
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
    throw TError(QStringLiteral("No application is available to show \"%1\".").arg(fileName).toStdString());
}

}  // namespace

void Tfrm_Import::runImport(TImportPlan plan) {
  TImportJob job(DM().cnn, std::move(plan));
  job.CancelledMessage = sImportAborted;
  importing_ = true;
  try {
    RunImportJob(this, job);
  } catch (...) {
    importing_ = false;
    throw;
  }
  importing_ = false;
}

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
    ~TRefresh() {
      window->RefreshRowCounts();
      window->LoadImportedDays();
      window->updatePlanner();
    }
  } refresh{this};

  RowErrors.Clear();
  const TConfigurationItem& configuration = CurrentConfiguration();
  DM().EnsureConnected();
  runImport(CalendarImportPlan(configuration, useSpanNames(), tableMask, DayNumberOf(day)));
  if (RowErrors.Count() > 0)
    ShowImportErrors(this, RowErrors.Items(),
                     [this](const QString& fileName, qint64, const std::vector<TRowError>& errors) {
                       Tfrm_ViewLog::ShowLogFile(window(), fileName, errors);
                     });
}

void Tfrm_Import::btImportClick() {
  RunGuarded(this, [this] {
    EnsureConnected();
    const TLogType logType = TLogType(qMax(0, rgLogType->checkedId()));
    const QString folder = CurrentConfiguration().BaseLogDir;
    const QStringList files =
        QFileDialog::getOpenFileNames(this, "Import log files", folder, ManualImportFilter(logType));
    if (files.isEmpty()) return;
    ImportFiles(files);
  });
}

void Tfrm_Import::ImportFiles(const QStringList& files) {
  const bool done = RunGuarded(this, [this, &files] {
    struct TRefresh {
      Tfrm_Import* window;
      ~TRefresh() {
        window->RefreshRowCounts();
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
    for (const QString& table : DM().cnn.Tables())
      for (int logType = 0; logType < kLogTypeCount; ++logType)
        exists =
            exists || table.compare(QString::fromStdString(LogTableName(logType)), Qt::CaseInsensitive) == 0;
    if (exists && !ask("Create tables", "Tables already exist.\nAll data will be lost.\nContinue ?",
                       QMessageBox::Critical))
      return;
    {
      const TWaitCursor wait;
      for (int logType = 0; logType < kLogTypeCount; ++logType) {
        try {
          DropLogTable(DM().cnn, TLogType(logType));
        } catch (const std::exception&) {
          // A table that is not there cannot be dropped; creating it is what matters.
        }
      }
      try {
        // The ledger of the rows just dropped goes with them.
        for (const QString& statement : DropImportsTableStatement(DM().cnn.Syntax())) DM().cnn.Execute(statement);
      } catch (const std::exception&) {
      }
      CreateLogTables(DM().cnn);
    }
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
    {
      const TWaitCursor wait;
      TImportLedger ledger(DM().cnn);
      ledger.EnsureTable();
      for (int logType = 0; logType < kLogTypeCount; ++logType) ledger.EmptyLogTable(TLogType(logType));
    }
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
    QString question = sDeleteDay;
    question.replace(QStringLiteral("%d"), QLocale().toString(popupDay_, QLocale::ShortFormat));
    if (!ask(QString(), question, QMessageBox::Question)) return;
    const TWaitCursor wait;
    DM().EnsureConnected();
    // The server on show only: another server's rows of the day stay.
    TImportLedger ledger(DM().cnn);
    ledger.EnsureTable();
    ledger.DeleteLogDay(kTableMaskAll, DayNumberOf(popupDay_), CurrentConfiguration().Name);
    RefreshRowCounts();
    LoadImportedDays();
    updatePlanner();
  });
}

void Tfrm_Import::popDeleteAllClick() {
  RunGuarded(this, [this] {
    if (!ask(QString(), sDeleteWholeYear, QMessageBox::Question)) return;
    const TWaitCursor wait;
    DM().EnsureConnected();
    // The year on show, whichever day was clicked, of the server on show.
    TImportLedger ledger(DM().cnn);
    ledger.EnsureTable();
    ledger.DeleteLogYear(plnr->year(), CurrentConfiguration().Name);
    RefreshRowCounts();
    LoadImportedDays();
    updatePlanner();
  });
}

void Tfrm_Import::popOpenFileClick(int logType) {
  RunGuarded(this, [this, logType] {
    if (logType < 0 || logType >= kLogTypeCount) throw TError("Not implemented.");
    OpenLogFile(window(), ExpectedLogFile(CurrentConfiguration().BaseLogDir, TLogType(logType),
                                          DayNumberOf(popupDay_), useSpanNames()));
  });
}

}  // namespace kvt
