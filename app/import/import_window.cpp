/*
 * Implements the Import window's settings and calendar: the server configurations held in the
 * depot and written back to the configuration file, the connection string the window shows and
 * opens the shared connection with, and the year calendar that marks, per log type, the days found
 * in the log folder and the days already imported. Handlers wrap their work in RunGuarded.
 * Database reads (row counts, imported days, a day's ledger records) are asynchronous calls. Each
 * call first bumps a request counter, so an answer that belongs to an older request is dropped,
 * and pendingQueries_ counts the calls still out. updatePlanner copies the imported, present and
 * unfinished lists into the planner, so it must follow every change of those lists.
 */
#include "app/import/import_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "app/shell/closable_panel.h"
#include "app/shell/data_module.h"
#include "app/import/data_source_dialogs.h"
#include "app/shell/error_box.h"
#include "app/import/imported_days.h"
#include "app/import/log_table_commands.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/localizer.h"
#include "app/import/log_folder_scan.h"
#include "app/import/server_name_dialog.h"
#include "app/shell/window_factory.h"
#include "app/import/year_planner.h"
#include "core/kvt_error.h"
#include "db/connection_string.h"
#include "db/import_ledger.h"
#include "db/query_task.h"
#include "db/shared_connection.h"
#include "db/sql_dialect.h"

namespace kvt {

namespace {

// Settings key for the server last shown: showConfiguration writes it each time, and FormCreate
// selects that server again at start.
const QString kLastUsedServer = QStringLiteral("LastUsedServer");

// One line of the day's imports: log, file, program, start, end, rows, finished, the days its rows
// cover (a log that spans days is listed under its first).
QStringList DayImportTexts(const TImportRecord& import) {
  const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
  // Any state other than failed or running counts as finished.
  QString finished = QStringLiteral("Yes");
  if (import.state == QLatin1String(TImportRecord::kFailed)) finished = QStringLiteral("No (failed)");
  if (import.state == QLatin1String(TImportRecord::kRunning)) finished = QStringLiteral("No (running or stopped)");
  return {QString::fromStdString(LogTypeName(import.logType)),
          import.fileName,
          import.program,
          import.started.toString(format),
          import.ended.toString(format),
          QLocale().toString(import.rows),
          finished,
          ImportDaysText(import)};
}

// Converts day numbers into the date set the planner takes; a day listed twice gives one date.
QSet<QDate> DatesOf(const TDayList& list) {
  QSet<QDate> dates;
  for (TDay day : list.Days()) dates.insert(DateOfDayNumber(day));
  return dates;
}

}  // namespace

void Tfrm_Import::RegisterWindow() {
  TWindowFactories& factories = TWindowFactories::instance();
  factories.registerWindow({kClassName, [] { return new Tfrm_Import; }});
  // The folder is read anew from the configuration file on each call. A file that cannot be read,
  // or one without configurations, gives an empty folder instead of an error.
  factories.setLogFolder([] {
    TConfigurationDepot depot;
    try {
      depot.Read(TConfigurationDepot::DefaultFileName());
    } catch (const std::exception&) {
      return QString();
    }
    return depot.Count() > 0 ? depot.Item(0).BaseLogDir : QString();
  });
}

Tfrm_Import::Tfrm_Import(QWidget* parent) : QWidget(parent) {
  setObjectName("frm_Import");
  setWindowTitle("Import");
  // A bad "config.cfg" stops the window before anything else happens.
  depot.Read(TConfigurationDepot::DefaultFileName());
  // The connects below use the widgets this creates; every widget pointer is null until then.
  createControls();

  // fillServerBox blocks this signal while it refills the box, so only a real change of server
  // reloads the folder and the calendar.
  connect(cmbServer, &QComboBox::currentIndexChanged, this, &Tfrm_Import::cmbServerChange);
  connect(txtBaseLogDir, &QLineEdit::textEdited, this, &Tfrm_Import::configurationChange);
  connect(chkImportLogDetails, &QCheckBox::clicked, this, &Tfrm_Import::configurationChange);
  connect(chkUseSpanLogFilenames, &QCheckBox::clicked, this, &Tfrm_Import::configurationChange);
  connect(btBrowseBaseLogDir, &QToolButton::clicked, this, &Tfrm_Import::btBrowseBaseLogDirClick);
  connect(btAddServer, &QPushButton::clicked, this, &Tfrm_Import::btAddServerClick);
  connect(btDropServer, &QPushButton::clicked, this, &Tfrm_Import::btDropServerClick);
  // activated fires only on a user's choice, so FormCreate's setCurrentIndex does not discard the
  // connection string.
  connect(cmbSQLSyntax, &QComboBox::activated, this, &Tfrm_Import::cmbSQLSyntaxChange);
  connect(btBuiltInDSN, &QPushButton::clicked, this, &Tfrm_Import::btBuiltInDSNClick);
  connect(btAdvancedDSN, &QPushButton::clicked, this, &Tfrm_Import::btAdvancedDSNClick);
  connect(btCreateTables, &QPushButton::clicked, this, &Tfrm_Import::btCreateTablesClick);
  connect(btEmptyTables, &QPushButton::clicked, this, &Tfrm_Import::btEmptyTablesClick);
  connect(btImport, &QPushButton::clicked, this, &Tfrm_Import::btImportClick);
  connect(plnr, &TYearPlanner::popupRequested, this, [this](const QDate& day) { plnrPopup(day); });
  connect(plnr, &TYearPlanner::yearChanged, this, &Tfrm_Import::plnrYearChange);
  connect(plnr, &TYearPlanner::currentDateChanged, this, &Tfrm_Import::ShowDayImports);
  connect(popDeleteDay, &QAction::triggered, this, &Tfrm_Import::popDeleteDayClick);
  connect(popDeleteAll, &QAction::triggered, this, &Tfrm_Import::popDeleteAllClick);
  connect(popImportAll, &QAction::triggered, this, [this] { popImportClick(-1); });
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    connect(popImportType[logType], &QAction::triggered, this, [this, logType] { popImportClick(logType); });
    connect(popOpenFileType[logType], &QAction::triggered, this,
            [this, logType] { popOpenFileClick(logType); });
  }

  FormCreate();
  // Connected only after FormCreate. Its choice of the start page then does not run
  // refreshCalendar, because FormCreate itself loads whatever that page needs.
  connect(pgcImport, &QTabWidget::currentChanged, this, &Tfrm_Import::pgcImportChange);

  LocalizeForm(this);
  // The English defaults from the header are kept when no translation is found.
  sImportAborted = LocalizedString(this, "sImportAborted", sImportAborted);
  sDeleteDay = LocalizedString(this, "sDeleteDay", sDeleteDay);
  sDeleteWholeYear = LocalizedString(this, "sDeleteWholeYear", sDeleteWholeYear);
}

Tfrm_Import::~Tfrm_Import() = default;

void Tfrm_Import::FormCreate() {
  // Without a data module the window works with an empty connection string and SQLite syntax, and
  // the first run starts on the settings page.
  const QString dsn = TDM::Exists() ? DM().DSN() : QString();
  dsnText_ = dsn;
  txtDSN->setText(MaskPassword(dsn));
  txtDSN->setToolTip(MaskPassword(dsn));
  // A first run lands on the settings: the log folder is what a new user must give first.
  const bool firstRun = dsn.isEmpty() || (TDM::Exists() && DM().StartedWithoutStoredDSN());
  pgcImport->setCurrentIndex(firstRun ? kSettingsPage : kCalendarPage);

  const QString lastUsed = TDM::Exists() ? DM().ReadSetting(kLastUsedServer) : QString();
  // An unknown or empty name gives IndexOf -1, which qMax turns into the first configuration.
  fillServerBox(qMax(0, depot.IndexOf(lastUsed)));
  showConfiguration();

  const TSQLSyntax syntax = TDM::Exists() ? DM().SQLSyntax() : ssSQLite;
  // A syntax without statements leaves the box with no selection and disables the built-in editor.
  cmbSQLSyntax->setCurrentIndex(HasStatements(syntax) ? int(syntax) : -1);
  btBuiltInDSN->setEnabled(HasStatements(syntax));
  RefreshRowCounts();

  {
    // Blocked so that setting the year does not run plnrYearChange; the load below happens once.
    const QSignalBlocker quiet(plnr);
    plnr->setYear(QDate::currentDate().year());
  }
  // On the settings page only the folder is scanned; the imported days load when the calendar page
  // is opened.
  if (pgcImport->currentIndex() == kCalendarPage)
    refreshCalendar();
  else
    ScanLogFolder();
}

TConfigurationItem& Tfrm_Import::CurrentConfiguration() {
  // Found by the box's text, not by its index.
  const int index = depot.IndexOf(cmbServer->currentText());
  if (index < 0) throw TError("List index out of bounds (-1)");
  return depot.Item(index);
}

void Tfrm_Import::fillServerBox(int selectIndex) {
  const QSignalBlocker quiet(cmbServer);
  cmbServer->clear();
  for (int i = 0; i < depot.Count(); ++i) cmbServer->addItem(depot.Item(i).Name);
  // Clamps the index: with three items, 5 selects 2; an empty depot selects -1. Callers run
  // showConfiguration themselves, since the signal is blocked.
  cmbServer->setCurrentIndex(depot.Count() > 0 ? qBound(0, selectIndex, depot.Count() - 1) : -1);
}

void Tfrm_Import::showConfiguration() {
  const int index = depot.IndexOf(cmbServer->currentText());
  if (index < 0) return;  // no configuration at all: the controls stay as they are
  const TConfigurationItem& item = depot.Item(index);
  txtBaseLogDir->setText(QDir::toNativeSeparators(item.BaseLogDir));
  chkImportLogDetails->setChecked(item.ImportLogDetails);
  chkUseSpanLogFilenames->setChecked(item.UseSpanLogFilenames);
  if (TDM::Exists()) DM().WriteSetting(kLastUsedServer, cmbServer->currentText());
}

void Tfrm_Import::cmbServerChange() {
  RunGuarded(this, [this] {
    showConfiguration();
    ScanLogFolder();
    // Imported days are reloaded only for the calendar page; other pages get them when the page
    // changes.
    if (pgcImport->currentIndex() == kCalendarPage) LoadImportedDays();
    updatePlanner();
  });
}

void Tfrm_Import::configurationChange() {
  RunGuarded(this, [this] {
    TConfigurationItem& item = CurrentConfiguration();
    QString folder = QDir::fromNativeSeparators(txtBaseLogDir->text());
    // Ends the folder with a slash, so "/var/log" is stored as "/var/log/".
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    item.BaseLogDir = folder;
    item.ImportLogDetails = chkImportLogDetails->isChecked();
    item.UseSpanLogFilenames = chkUseSpanLogFilenames->isChecked();
    // textEdited fires on each keystroke, so every edit writes the file at once.
    writeConfiguration();
  });
}

void Tfrm_Import::btBrowseBaseLogDirClick() {
  const QString folder = ChooseFolder(this, "Base log directory", txtBaseLogDir->text());
  // An empty answer leaves the folder as it is.
  if (folder.isEmpty()) return;
  txtBaseLogDir->setText(QDir::toNativeSeparators(folder));
  // setText does not emit textEdited, so the change is saved explicitly.
  configurationChange();
}

void Tfrm_Import::writeConfiguration() { depot.Write(TConfigurationDepot::DefaultFileName()); }

void Tfrm_Import::btAddServerClick() {
  RunGuarded(this, [this] {
    // The proposed name counts the existing items: with two configurations it is "srv2". The loop
    // asks again until the name is unused or the dialog is cancelled.
    QString name = QStringLiteral("srv") + QString::number(depot.Count());
    for (;;) {
      if (!TServerNameDialog::AskServerName(this, name)) return;
      if (depot.IndexOf(name) < 0) break;
      QMessageBox::warning(this, "New configuration", "A configuration with this name already exists.");
    }
    // The index returned by Add selects the new configuration in the refilled box.
    const int index = depot.Add(name);
    writeConfiguration();
    fillServerBox(index);
    showConfiguration();
    ScanLogFolder();
    updatePlanner();
  });
}

void Tfrm_Import::btDropServerClick() {
  RunGuarded(this, [this] {
    // The last configuration cannot be dropped; the box then shows the first one.
    if (depot.Count() <= 1) throw TError("At least one configuration must exists.");
    depot.Delete(depot.IndexOf(cmbServer->currentText()));
    fillServerBox(0);
    showConfiguration();
    writeConfiguration();
    ScanLogFolder();
    updatePlanner();
  });
}

void Tfrm_Import::cmbSQLSyntaxChange(int index) {
  RunGuarded(this, [this, index] {
    // The box's index is the syntax value itself, as FormCreate's int(syntax) assumes.
    DM().SetSQLSyntax(TSQLSyntax(index));
    // Aligns the box when the handler is called directly with an index.
    if (cmbSQLSyntax->currentIndex() != index) cmbSQLSyntax->setCurrentIndex(index);
    // A new syntax discards the connection string, here and in the data module; setDSNText closes
    // an open connection.
    setDSNText(QString());
    DM().SetConnectionString(QString());
    DM().SaveSettings();
    btBuiltInDSN->setEnabled(HasStatements(DM().SQLSyntax()));
    // With the connection closed, the panels show "-".
    RefreshRowCounts();
  });
}

void Tfrm_Import::setDSNText(const QString& text) {
  // Nothing changes, and the connection stays open, only when both the kept text and the masked
  // text on show already match.
  if (text == dsnText_ && txtDSN->text() == MaskPassword(text)) return;
  dsnText_ = text;
  txtDSN->setText(MaskPassword(text));
  txtDSN->setToolTip(MaskPassword(text));
  // The shown string is the one to use next: the old connection must not be used any longer.
  if (TDM::Exists() && DM().cnn.IsOpen()) {
    DM().CloseConnection();
  }
}

// Opens with the window's own text, not the string the data module kept.
void Tfrm_Import::EnsureConnected() {
  if (DM().cnn.IsOpen()) return;
  DM().SetConnectionString(dsnText_);
  DM().EnsureConnected();  // an empty string: "No database connection is configured."
}

void Tfrm_Import::btBuiltInDSNClick() {
  RunGuarded(this, [this] {
    const TSQLSyntax syntax = DM().SQLSyntax();
    // The editor starts from the data module's string. setDSNText closes the old connection, so
    // EnsureConnected then opens one with the edited string.
    QString connectionString = DM().DSN();
    if (!EditDataSource(this, syntax, connectionString)) return;
    setDSNText(connectionString);
    const TWaitCursor wait;
    try {
      DM().SetConnectionString(connectionString);
      EnsureConnected();
      // The syntax and settings are saved only after the connection has opened.
      DM().SetSQLSyntax(syntax);
      DM().SaveSettings();
    } catch (...) {
      // On failure the counts are refreshed anyway, to show the connection's state, and the error
      // goes on to RunGuarded.
      RefreshRowCounts();
      throw;
    }
    RefreshRowCounts();
  });
}

void Tfrm_Import::btAdvancedDSNClick() {
  RunGuarded(this, [this] {
    // Closed before the editor opens, so a cancelled edit (an empty result) leaves the connection
    // closed until the next EnsureConnected.
    if (DM().cnn.IsOpen()) {
      DM().CloseConnection();
    }
    const QString connectionString = EditConnectionString(this, dsnText_);
    if (connectionString.isEmpty()) return;
    setDSNText(connectionString);
    const TWaitCursor wait;
    try {
      DM().SetConnectionString(connectionString);
      EnsureConnected();
      DM().SaveSettings();
    } catch (...) {
      RefreshRowCounts();
      throw;
    }
    RefreshRowCounts();
  });
}

void Tfrm_Import::RefreshRowCounts() {
  static const char* const kCaptions[kLogTypeCount] = {
      " SMTP rows: ", " POP3 rows: ", " AS rows: ", " AV rows: "};
  if (!TDM::Exists() || !DM().cnn.IsOpen()) {
    // Bumping the request makes every count still on its way be ignored.
    ++countsRequest_;  // counts still on their way belong to the connection that went
    lbTablesHint->hide();
    for (int logType = 0; logType < kLogTypeCount; ++logType)
      pnlStatus[logType]->setText(QLatin1String(kCaptions[logType]) + QStringLiteral("-"));
    return;
  }
  // The table list is the driver's catalog, read on the connection's worker: it may be busy.
  const int request = ++countsRequest_;
  // Shared between the worker's lambda and the answer's, and kept alive until both have run.
  auto missing = std::make_shared<bool>(false);
  ++pendingQueries_;
  TQueryTask::Call(
      BorrowConnection(DM().cnn),
      [missing](Connection& connection) {
        *missing = LogTablesMissing(connection);
        return TQueryResult();
      },
      this,
      [this, request, missing](const TQueryResult&, const QString& error) {
        --pendingQueries_;
        // The hint shows only when the catalog was read without error and the tables are missing.
        if (request == countsRequest_) lbTablesHint->setVisible(error.isEmpty() && *missing);
      });
  // Counting a big table takes a while: the window keeps running meanwhile.
  ++pendingQueries_;
  CountLogRows(DM().cnn, this, [this, request](const std::array<long long, kLogTypeCount>& counts) {
    --pendingQueries_;
    if (request != countsRequest_) return;  // a newer count is on its way
    for (int logType = 0; logType < kLogTypeCount; ++logType)
      pnlStatus[logType]->setText(QLatin1String(kCaptions[logType]) + QLocale().toString(counts[logType]));
  });
}

void Tfrm_Import::ScanLogFolder() {
  const TWaitCursor wait;
  const int index = depot.IndexOf(cmbServer->currentText());
  // With no configuration the folder is empty; the scan fills present through the reference.
  kvt::ScanLogFolder(index < 0 ? QString() : depot.Item(index).BaseLogDir, present);
}

void Tfrm_Import::LoadImportedDays() {
  pnlError->hide();
  const int request = ++daysRequest_;
  const auto show = [this](const TLogDayLists& days, const QString& error) {
    imported = days;
    // On error the days are still replaced, and the error panel tells why.
    if (!error.isEmpty()) {
      pnlError->setText(error);
      pnlError->show();
    }
    updatePlanner();
  };
  // Connects synchronously under the wait cursor; a failure empties the calendar and shows in the
  // panel instead of a dialog.
  try {
    const TWaitCursor wait;
    DM().EnsureConnected();
  } catch (const std::exception& e) {
    show({}, QString::fromUtf8(e.what()));
    return;
  }
  // A database of an older KVT gets its import ledger first, empty, on the connection's worker
  // (it may be busy). A user who may not create tables still sees the imported days, without the
  // ledger's marks.
  ++pendingQueries_;
  TQueryTask::Call(
      BorrowConnection(DM().cnn),
      [](Connection& connection) {
        EnsureImportLedger(connection);
        return TQueryResult();
      },
      this,
      [this, request, show](const TQueryResult&, const QString&) {
        --pendingQueries_;
        // The ledger call's outcome is ignored: the days are read whether or not the ledger could
        // be created.
        if (request == daysRequest_) readImportedDays(request, show);  // else a newer one comes
      });
}

void Tfrm_Import::readImportedDays(int request,
                                   const std::function<void(const TLogDayLists&, const QString&)>& show) {
  ++pendingQueries_;
  // Both queries carry the same request, so a newer load discards both answers.
  kvt::LoadImportedDays(DM().cnn, plnr->year(), cmbServer->currentText(), this,
                        [this, request, show](const TLogDayLists& days, const QString& error) {
                          --pendingQueries_;
                          if (request == daysRequest_) show(days, error);  // else a newer one comes
                        });
  ++pendingQueries_;
  kvt::LoadUnfinishedImportDays(DM().cnn, plnr->year(), cmbServer->currentText(), this,
                                [this, request](const TDayList& days, const QString& error) {
                                  --pendingQueries_;
                                  if (request != daysRequest_) return;
                                  // A failed read clears the unfinished marks instead of keeping
                                  // stale ones.
                                  unfinished = error.isEmpty() ? days : TDayList();
                                  updatePlanner();
                                });
  ShowDayImports(plnr->currentDate());
}

void Tfrm_Import::ShowDayImports(const QDate& day) {
  // The list is cleared and the request bumped before the early return, so an answer still on its
  // way for an earlier day is dropped.
  const int request = ++dayImportsRequest_;
  lstDayImports->clear();
  if (!day.isValid() || !TDM::Exists() || !DM().cnn.IsOpen()) return;
  ++pendingQueries_;
  kvt::LoadDayImports(DM().cnn, DayNumberOf(day), cmbServer->currentText(), this,
                      [this, request](const std::vector<TImportRecord>& imports, const QString&) {
                        --pendingQueries_;
                        if (request != dayImportsRequest_) return;
                        // A ledger that cannot be read shows no imports; the calendar's panel says why.
                        for (const TImportRecord& import : imports) {
                          const QStringList texts = DayImportTexts(import);
                          auto* item = new QTreeWidgetItem(lstDayImports, texts);
                          // Unfinished imports are drawn in the planner's color for unfinished
                          // days.
                          if (!import.Finished())
                            for (int column = 0; column < texts.size(); ++column)
                              item->setForeground(column, TYearPlanner::unfinishedColor());
                        }
                      });
}

void Tfrm_Import::refreshCalendar() {
  ScanLogFolder();
  LoadImportedDays();
  updatePlanner();
}

void Tfrm_Import::updatePlanner() {
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    // Every log type's sets are replaced, so a list emptied by an error also clears its marks.
    plnr->setImportedDays(logType, DatesOf(imported[logType]));
    plnr->setPresentDays(logType, DatesOf(present[logType]));
  }
  plnr->setUnfinishedDays(DatesOf(unfinished));
  plnr->update();
}

void Tfrm_Import::pgcImportChange(int index) {
  if (index == kCalendarPage) refreshCalendar();
}

void Tfrm_Import::plnrYearChange() {
  if (pgcImport->currentIndex() != kCalendarPage) return;
  LoadImportedDays();
  updatePlanner();
}

bool Tfrm_Import::useSpanNames() const { return chkUseSpanLogFilenames->isChecked(); }

bool Tfrm_Import::ask(const QString& caption, const QString& text, int icon) {
  QMessageBox box(QMessageBox::Icon(icon), caption, text, QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void Tfrm_Import::inform(const QString& caption, const QString& text) {
  QMessageBox::information(this, caption, text);
}

// busy_ is set by runImport and runCommand until their worker has ended.
void Tfrm_Import::closeEvent(QCloseEvent* event) {
  // The import's or command's worker uses this window's dialogs and lists until it ends.
  if (busy_) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

}  // namespace kvt
