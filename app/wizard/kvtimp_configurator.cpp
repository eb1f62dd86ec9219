/*
 * Edits the importer's configuration in two ways: a wizard tab of controls and a text tab holding
 * the raw text in mem. Switching tabs converts through TImporterConfiguration, either reading the
 * text into the controls or writing the controls out as text. Opening or saving a file follows
 * whichever tab is active, and fileEncoding_ keeps the last file's encoding for writing back.
 * Saving records savedConfigFile_, which scheduling requires before it adds a crontab line. Run
 * writes run.~cfg through SaveConfiguration and starts the importer as a process owned by the
 * application, streaming its output into the run panel; user actions run inside RunGuarded.
 */
#include "app/wizard/kvtimp_configurator.h"

#include <Qsci/qsciscintilla.h>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <cerrno>

#include "app/import/data_source_dialogs.h"
#include "app/shell/closable_panel.h"
#include "app/shell/data_module.h"
#include "app/shell/error_box.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/localizer.h"
#include "app/shell/window_factory.h"
#include "app/wizard/crontab_schedule.h"
#include "app/wizard/syn_kvtimpcfg_log_syn.h"
#include "core/kvt_error.h"
#include "core/log_file.h"
#include "core/named_mutex.h"
#include "db/connection_string.h"

namespace kvt {

namespace {

// Tab indexes: the wizard's controls are at 0 and the raw text editor at 1 (see ShowTab).
constexpr int kWizardTab = 0;
// Index in panels_ of the first SQL panel: panels_[kFirstSQLPanel + i] is the panel of
// sqlMemos_[i].
constexpr int kFirstSQLPanel = 2;

QString ApplicationFolder() { return QString::fromStdString(DataFolder()); }

// An editor's lines; the empty line after a final line end is none.
QStringList EditorLines(const QsciScintilla* editor) { return ConfigurationLines(editor->text()); }

// The lines are joined with CR LF plus a final CR LF, so EditorLines reads ["a","b"] back from
// "a\r\nb\r\n"; an empty list gives an empty editor rather than a lone line end.
void SetEditorLines(QsciScintilla* editor, const QStringList& lines) {
  editor->setText(lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The application's dialect setting, which the wizard starts from and changes.
TSQLSyntax ApplicationSyntax() { return TDM::Exists() ? DM().SQLSyntax() : ssSQLite; }

}  // namespace

Tfrm_KVTIMPConfigurator::Tfrm_KVTIMPConfigurator(QWidget* parent) : QWidget(parent) {
  setWindowTitle("KVTIMP config wizard");
  createControls();
  LocalizeForm(this);
  sKVTIMPAlreadyRunning = LocalizedString(this, "sKVTIMPAlreadyRunning", sKVTIMPAlreadyRunning);
  sUnableFindKVTIMP = LocalizedString(this, "sUnableFindKVTIMP", sUnableFindKVTIMP);
  // With no localised text this stays empty, and ScheduleImporter then uses the default time
  // fields.
  atCommandOptions_ = LocalizedString(this, "sATCommandOptions", QString());
  sScheduleSuccessfullyCreated = LocalizedString(this, "sScheduleSuccessfullyCreated", sScheduleSuccessfullyCreated);
  sScheduleCreationWarning = LocalizedString(this, "sScheduleCreationWarning", sScheduleCreationWarning);
  sScheduleLeakingConfigWarning =
      LocalizedString(this, "sScheduleLeakingConfigWarning", sScheduleLeakingConfigWarning);
  sScheduleTitle = LocalizedString(this, "sScheduleTitle", sScheduleTitle);

  const TSQLSyntax syntax = ApplicationSyntax();
  // A dialect outside the box's entries selects nothing (index -1) rather than a wrong item.
  cmbSQLSyntax->setCurrentIndex(syntax >= 0 && syntax < cmbSQLSyntax->count() ? syntax : -1);
  setDSNText(TDM::Exists() ? DM().DSN() : QString());
  panels_[0]->setExpanded(true);
  resize(780, 640);
}

Tfrm_KVTIMPConfigurator::~Tfrm_KVTIMPConfigurator() {
  // mem drops its lexer before highlighter_ is deleted.
  if (mem) mem->setLexer(nullptr);
  delete highlighter_;
}

void Tfrm_KVTIMPConfigurator::RegisterWindow() {
  TWindowClass windowClass{kClassName, [] { return new Tfrm_KVTIMPConfigurator; }};
  windowClass.singleInstance = false;  // every request opens a new wizard
  windowClass.maximized = false;
  TWindowFactories::instance().registerWindow(windowClass);
}

// Resolution order: a non-empty ImporterProgramOverride first, then the build-tree importer, but
// only when none sits beside the application. Otherwise the path beside it is returned even when
// missing, and Run reports that.
QString Tfrm_KVTIMPConfigurator::ImporterProgram() {
  if (!ImporterProgramOverride.isEmpty()) return ImporterProgramOverride;
  const QString folder = QCoreApplication::applicationDirPath();
  const QString beside = folder + QStringLiteral("/kvtimp");
  // In the build tree the importer sits in its own folder beside the application's.
  const QString buildTree = QFileInfo(folder + QStringLiteral("/../importer/kvtimp")).absoluteFilePath();
  if (!QFileInfo(beside).isFile() && QFileInfo(buildTree).isFile()) return buildTree;
  return beside;
}

void Tfrm_KVTIMPConfigurator::setDSNText(const QString& text) {
  // dsnText_ keeps the full connection string while the field and its tooltip show only the masked
  // form, so Configuration and the DSN dialogs read dsnText_, never the field.
  dsnText_ = text;
  txtDSN->setText(MaskPassword(text));
  txtDSN->setToolTip(MaskPassword(text));
}

TImporterConfiguration Tfrm_KVTIMPConfigurator::Configuration() const {
  TImporterConfiguration c;
  // The combo's index is taken as the dialect value; with no selection this gives TSQLSyntax(-1).
  c.sqlSyntax = TSQLSyntax(cmbSQLSyntax->currentIndex());
  c.dsn = dsnText_;
  // With no radio button checked this gives fcNone, which WriteConfiguration writes as no FILENAME
  // key.
  c.fileChoice = optFileToday->isChecked()       ? TImporterConfiguration::fcToday
                 : optFileYesterday->isChecked() ? TImporterConfiguration::fcYesterday
                 : optFileFilename->isChecked()  ? TImporterConfiguration::fcFile
                                                 : TImporterConfiguration::fcNone;
  c.fileName = txtFilename->text();
  c.baseLogDirectory = txtBaseLogDirectory->text();
  c.logTypes = {chkSMTP->isChecked(), chkPOP3->isChecked(), chkAS->isChecked(), chkAV->isChecked()};
  c.importLogDetails = chkImportLogDetails->isChecked();
  c.useSpanLogFilenames = chkUseSpanLogFilenames->isChecked();
  c.readOrlixSettings = chkReadOrlixSettings->isChecked();
  c.deleteDaysOlderThan = chkDeleteDaysOlderThan->isChecked();
  c.deleteDaysOlderThanDays = txtDeleteDaysOlderThan->value();
  c.emptyTableBeforeImport = chkEmptyTableBeforeImport->isChecked();
  c.reimport = chkReimport->isChecked();
  c.host = txtHost->text();
  c.port = txtPort->value();
  c.mailTo = txtMailTo->text();
  c.mailFrom = txtMailFrom->text();
  c.reportLogTypes = {chkRptSMTP->isChecked(), chkRptPOP3->isChecked(), chkRptAS->isChecked(), chkRptAV->isChecked()};
  // sqlMemos_ are in log-type order, matching the indexes of sqlBeforeDelete.
  for (std::size_t type = 0; type < sqlMemos_.size(); ++type) c.sqlBeforeDelete[type] = EditorLines(sqlMemos_[type]);
  return c;
}

void Tfrm_KVTIMPConfigurator::SetConfiguration(const TImporterConfiguration& c) {
  cmbSQLSyntax->setCurrentIndex(c.sqlSyntax >= 0 && c.sqlSyntax < cmbSQLSyntax->count() ? c.sqlSyntax : -1);
  setDSNText(c.dsn);
  // A checked auto-exclusive button cannot be unchecked directly, so exclusivity is switched off
  // while clearing; afterwards fcNone leaves all three unchecked.
  for (QRadioButton* option : {optFileToday, optFileYesterday, optFileFilename}) {
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
  }
  if (c.fileChoice == TImporterConfiguration::fcToday) optFileToday->setChecked(true);
  if (c.fileChoice == TImporterConfiguration::fcYesterday) optFileYesterday->setChecked(true);
  if (c.fileChoice == TImporterConfiguration::fcFile) optFileFilename->setChecked(true);
  txtFilename->setText(c.fileName);
  txtBaseLogDirectory->setText(c.baseLogDirectory);
  chkSMTP->setChecked(c.logTypes[ltSMTP]);
  chkPOP3->setChecked(c.logTypes[ltPOP3]);
  chkAS->setChecked(c.logTypes[ltAntiSpam]);
  chkAV->setChecked(c.logTypes[ltAntiVirus]);
  chkImportLogDetails->setChecked(c.importLogDetails);
  chkUseSpanLogFilenames->setChecked(c.useSpanLogFilenames);
  chkReadOrlixSettings->setChecked(c.readOrlixSettings);
  chkDeleteDaysOlderThan->setChecked(c.deleteDaysOlderThan);
  txtDeleteDaysOlderThan->setValue(c.deleteDaysOlderThanDays);
  chkEmptyTableBeforeImport->setChecked(c.emptyTableBeforeImport);
  chkReimport->setChecked(c.reimport);
  txtHost->setText(c.host);
  txtPort->setValue(c.port);
  txtMailTo->setText(c.mailTo);
  txtMailFrom->setText(c.mailFrom);
  chkRptSMTP->setChecked(c.reportLogTypes[ltSMTP]);
  chkRptPOP3->setChecked(c.reportLogTypes[ltPOP3]);
  chkRptAS->setChecked(c.reportLogTypes[ltAntiSpam]);
  chkRptAV->setChecked(c.reportLogTypes[ltAntiVirus]);
  // A memo is only reset when its lines differ, so one that already matches keeps its caret,
  // scroll position and exact text.
  for (std::size_t type = 0; type < sqlMemos_.size(); ++type)
    if (EditorLines(sqlMemos_[type]) != c.sqlBeforeDelete[type]) SetEditorLines(sqlMemos_[type], c.sqlBeforeDelete[type]);
}

void Tfrm_KVTIMPConfigurator::ReadConfiguration(const QStringList& lines) {
  // Starts from what the controls show, so keys the text lacks keep their current values, and a
  // failing line keeps everything read before it.
  TImporterConfiguration configuration = Configuration();
  kvt::ReadConfiguration(lines, configuration);
  SetConfiguration(configuration);
}

void Tfrm_KVTIMPConfigurator::ReadConfiguration(const QString& fileName) {
  TImporterConfiguration configuration = Configuration();
  // fileEncoding_ follows the file (UTF-8 when it cannot be read), and later saves use it.
  fileEncoding_ = ReadConfigurationFile(fileName, configuration);
  SetConfiguration(configuration);
}

void Tfrm_KVTIMPConfigurator::WriteConfiguration(QStringList& lines) const {
  lines = kvt::WriteConfiguration(Configuration());
}

void Tfrm_KVTIMPConfigurator::SaveConfiguration(const QString& path) const {
  QStringList lines;
  WriteConfiguration(lines);
  // Written in the encoding of the last opened file, so a Latin-1 file keeps its bytes.
  SaveConfigurationText(path, lines, fileEncoding_);
}

QString Tfrm_KVTIMPConfigurator::ConfigText() const { return mem->text(); }
void Tfrm_KVTIMPConfigurator::SetConfigText(const QString& text) { mem->setText(text); }
bool Tfrm_KVTIMPConfigurator::WizardTabActive() const { return pc->currentIndex() == kWizardTab; }
void Tfrm_KVTIMPConfigurator::ShowTab(bool wizard) { pc->setCurrentIndex(wizard ? kWizardTab : 1); }

void Tfrm_KVTIMPConfigurator::pcChange(int index) {
  RunGuarded(this, [this, index] {
    // Entering the wizard tab parses the text editor into the controls. Leaving it replaces the
    // editor's text with the controls written out, so comments and unknown keys typed in the text
    // tab do not survive a trip through the wizard.
    if (index == kWizardTab) {
      ReadConfiguration(ConfigurationLines(mem->text()));
    } else {
      QStringList lines;
      WriteConfiguration(lines);
      SetEditorLines(mem, lines);
    }
  });
}

void Tfrm_KVTIMPConfigurator::tlbOpenClick() {
  const QString fileName = ChooseOpenFile(this, "Open", ApplicationFolder(), "Config file (*.cfg)");
  if (fileName.isEmpty()) return;
  RunGuarded(this, [this, &fileName] { OpenFile(fileName); });
}

void Tfrm_KVTIMPConfigurator::OpenFile(const QString& fileName) {
  // On the wizard tab the file is parsed into the controls, and an unreadable file silently
  // changes nothing. On the text tab its decoded text replaces the editor verbatim, and an
  // unreadable file throws.
  if (WizardTabActive()) {
    ReadConfiguration(fileName);
    return;
  }
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw TError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()).toStdString());
  mem->setText(DecodeConfigurationText(file.readAll(), &fileEncoding_));
}

void Tfrm_KVTIMPConfigurator::tlbSaveClick() {
  // The dialog starts at run.cfg in the data folder; setDefaultSuffix adds ".cfg" to a name typed
  // without one.
  QFileDialog dialog(this, "Save", ApplicationFolder() + "run.cfg", "Config file (*.cfg)");
  PrepareFileDialog(dialog);
  dialog.setObjectName("dlgSave");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("cfg");
  const QStringList files = RunFileDialog(dialog);
  if (files.isEmpty()) return;
  const QString fileName = files.front();
  RunGuarded(this, [this, &fileName] { SaveFile(fileName); });
}

void Tfrm_KVTIMPConfigurator::SaveFile(const QString& fileName) {
  // The wizard tab writes its controls; the text tab writes the editor's lines as they stand, with
  // CR LF ends.
  if (WizardTabActive())
    SaveConfiguration(fileName);
  else
    SaveConfigurationText(fileName, ConfigurationLines(mem->text()), fileEncoding_);
  // Reached only when saving did not throw; the absolute path is what the crontab line names, and
  // a non-empty value is what scheduling requires.
  savedConfigFile_ = QFileInfo(fileName).absoluteFilePath();
}

void Tfrm_KVTIMPConfigurator::tlbRunClick() {
  RunGuarded(this, [this] { Run(); });
}

void Tfrm_KVTIMPConfigurator::Run() {
  // The one started last may not have taken the mutex yet.
  if (importer_ && importer_->state() != QProcess::NotRunning) throw TError(sKVTIMPAlreadyRunning.toStdString());
  const QString program = ImporterProgram();
  // "%s" in the localised message is replaced by the path that was looked for.
  if (!QFileInfo(program).isFile()) throw TError(QString(sUnableFindKVTIMP).replace("%s", program).toStdString());
  {
    // Only tested: the importer takes it itself.
    NamedMutex mutex("Tavelin:KVTIMP", LockFolderOverride.toStdString());
    // The lock is released at the end of the block, before the importer starts and takes it
    // itself. EWOULDBLOCK means another holder and is reported as already running; any other
    // failure passes on the mutex's own message.
    if (!mutex.TryLock()) {
      if (mutex.ErrorCode() == EWOULDBLOCK) throw TError(sKVTIMPAlreadyRunning.toStdString());
      throw TError(mutex.ErrorMessage());
    }
  }

  // Each run overwrites run.~cfg in the data folder with what SaveConfiguration writes from
  // Configuration().
  const QString configFile = ApplicationFolder() + "run.~cfg";
  SaveConfiguration(configFile);

  // Owned by the application, so the run goes on when the wizard closes.
  auto* process = new QProcess(QCoreApplication::instance());
  process->setProgram(program);
  process->setArguments({QStringLiteral("-c") + configFile});
  // Merged channels put the importer's error output into the same stream, so
  // readyReadStandardOutput shows both in order.
  process->setProcessChannelMode(QProcess::MergedChannels);
  connect(process, &QProcess::readyReadStandardOutput, this,
          [this, process] { appendRunOutput(QString::fromLocal8Bit(process->readAllStandardOutput())); });
  // Drains output not yet read, adds an end line, re-enables Run and reports the exit code, or -1
  // for an abnormal end.
  connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
    appendRunOutput(QString::fromLocal8Bit(process->readAllStandardOutput()));
    appendRunOutput(status == QProcess::NormalExit
                        ? QStringLiteral("\nkvtimp ended with exit code %1.\n").arg(exitCode)
                        : QStringLiteral("\nkvtimp ended abnormally (%1).\n").arg(process->errorString()));
    tlbRun->setEnabled(true);
    emit importerFinished(status == QProcess::NormalExit ? exitCode : -1);
  });
  // This connection's receiver is the process itself rather than this window, so the process is
  // freed when it ends even after the wizard disconnects or closes.
  connect(process, &QProcess::finished, process, &QObject::deleteLater);
  // The output is cleared and the command line shown before start, so that line heads the
  // importer's output.
  memRunOutput->clear();
  pnlRunOutput->show();
  pnlRunOutput->setExpanded(true);
  appendRunOutput(QStringLiteral("kvtimp -c%1\n").arg(configFile));
  process->start();
  // waitForStarted uses its default timeout. On failure the process is deleted here, importer_
  // keeps its previous value and Run stays enabled.
  if (!process->waitForStarted()) {
    const QString error = process->errorString();
    delete process;
    throw TError(QStringLiteral("Cannot start \"%1\": %2").arg(program, error).toStdString());
  }
  importer_ = process;
  // A double click must not start a second run of the same configuration.
  tlbRun->setEnabled(false);
}

void Tfrm_KVTIMPConfigurator::appendRunOutput(const QString& text) {
  if (text.isEmpty()) return;
  // Moving to the end first makes the text append even after the user clicked elsewhere in the
  // output; the scroll then follows the newest line.
  memRunOutput->moveCursor(QTextCursor::End);
  memRunOutput->insertPlainText(text);
  memRunOutput->verticalScrollBar()->setValue(memRunOutput->verticalScrollBar()->maximum());
}

QString Tfrm_KVTIMPConfigurator::RunOutput() const { return memRunOutput->toPlainText(); }

void Tfrm_KVTIMPConfigurator::tlbScheduleClick() {
  RunGuarded(this, [this] {
    // Scheduling needs a saved file, because the crontab line names savedConfigFile_ and not the
    // temporary run file.
    if (savedConfigFile_.isEmpty()) throw TError(sScheduleLeakingConfigWarning.toStdString());
    if (QMessageBox::question(this, sScheduleTitle, sScheduleCreationWarning, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
      return;
    {
      // The wait cursor lasts only for the crontab calls and ends before the success box opens.
      const TWaitCursor wait;
      ScheduleImporter();
    }
    QMessageBox::information(this, sScheduleTitle, sScheduleSuccessfullyCreated);
  });
}

void Tfrm_KVTIMPConfigurator::ScheduleImporter() {
  if (savedConfigFile_.isEmpty()) throw TError(sScheduleLeakingConfigWarning.toStdString());
  // The localised sATCommandOptions, when not empty, replaces the default "0 1 * * *";
  // ScheduleLine throws for text that is not cron time fields.
  const QString timeFields = atCommandOptions_.isEmpty() ? QString(TCrontabSchedule::kDefaultTimeFields) : atCommandOptions_;
  // The importer path is made absolute so the crontab line does not depend on a working directory;
  // CrontabProgram chooses the crontab program to run.
  TCrontabSchedule(CrontabProgram).Schedule(timeFields, QFileInfo(ImporterProgram()).absoluteFilePath(), savedConfigFile_);
}

void Tfrm_KVTIMPConfigurator::cmbSQLSyntaxChange(int index) {
  RunGuarded(this, [this, index] {
    if (TDM::Exists()) {
      // The chosen dialect is saved to the application's settings when the data module exists; the
      // DSN is cleared in any case, so a connection string made for the former dialect is not
      // kept.
      DM().SetSQLSyntax(TSQLSyntax(index));
      DM().SaveSettings();
    }
    setDSNText(QString());
  });
}

void Tfrm_KVTIMPConfigurator::btBuiltInDSNClick() {
  RunGuarded(this, [this] {
    QString connectionString = dsnText_;
    // The dialog edits a copy, and dsnText_ changes only when it returns true.
    if (EditDataSource(this, ApplicationSyntax(), connectionString)) setDSNText(connectionString);
  });
}

void Tfrm_KVTIMPConfigurator::btConfigureDSNClick() {
  RunGuarded(this, [this] {
    // The application's open connection is closed before the connection-string dialog; an empty
    // result leaves the DSN as it was.
    if (TDM::Exists() && DM().cnn.IsOpen()) DM().CloseConnection();
    const QString connectionString = EditConnectionString(this, dsnText_);
    if (!connectionString.isEmpty()) setDSNText(connectionString);
  });
}

void Tfrm_KVTIMPConfigurator::pnlSQLBeforeDeleteXXXExpand(TClosablePanel* sender) {
  // Expanding a panel collapses every other panel, and the expanded panel's title stays bold until
  // it collapses.
  for (TClosablePanel* panel : panels_)
    if (panel != sender) panel->setExpanded(false);
  QFont bold = sender->font();
  bold.setBold(true);
  sender->setFont(bold);
}

void Tfrm_KVTIMPConfigurator::pnlSQLBeforeDeleteXXXCollapse(TClosablePanel* sender) {
  QFont regular = sender->font();
  regular.setBold(false);
  sender->setFont(regular);
}

QsciScintilla* Tfrm_KVTIMPConfigurator::ActiveSQLMemo() const {
  for (std::size_t i = 0; i < sqlMemos_.size(); ++i)
    if (panels_[kFirstSQLPanel + i]->isExpanded()) return sqlMemos_[i];
  return nullptr;
}

void Tfrm_KVTIMPConfigurator::popCopyClick() {
  if (QsciScintilla* editor = ActiveSQLMemo()) editor->copy();
}
void Tfrm_KVTIMPConfigurator::popCutClick() {
  if (QsciScintilla* editor = ActiveSQLMemo()) editor->cut();
}
void Tfrm_KVTIMPConfigurator::popPasteClick() {
  if (QsciScintilla* editor = ActiveSQLMemo()) editor->paste();
}
void Tfrm_KVTIMPConfigurator::popSelectAllClick() {
  if (QsciScintilla* editor = ActiveSQLMemo()) editor->selectAll();
}

void Tfrm_KVTIMPConfigurator::closeEvent(QCloseEvent* event) {
  // A running importer goes on; its output is no longer shown.
  if (importer_) disconnect(importer_, nullptr, this, nullptr);
  event->accept();
}

}  // namespace kvt
