#pragma once

#include <QPointer>
#include <QProcess>
#include <QWidget>
#include <array>

#include "app/wizard/importer_configuration.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QToolBar;
class QsciScintilla;

namespace kvt {

class TClosablePanel;
class TSynKVTIMPCFGLogSyn;

// "KVTIMP config wizard": writes, runs and schedules configurations of the importer kvtimp. The
// "Wizard" tab holds the settings as controls in six collapsible panels (one open at a time), the
// "Config" tab the configuration text; switching tabs converts one into the other
// (TImporterConfiguration does the conversion). Run starts kvtimp on "run.~cfg" as a process of
// its own and shows its output live; Schedule puts a nightly line in the user's crontab.
// User-interface thread only.
class Tfrm_KVTIMPConfigurator : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "Tfrm_KVTIMPConfigurator";

  explicit Tfrm_KVTIMPConfigurator(QWidget* parent = nullptr);
  ~Tfrm_KVTIMPConfigurator() override;

  static void RegisterWindow();

  // Seams for tests: the importer program (empty: kvtimp next to KVT), the crontab program and
  // the importer's lock folder.
  static inline QString ImporterProgramOverride;
  static inline QString CrontabProgram = QStringLiteral("crontab");
  // The folder of the importer's lock (empty: the user's, as the importer finds it).
  static inline QString LockFolderOverride;
  static QString ImporterProgram();

  // The controls as a configuration, and back (the SQL syntax is set without cmbSQLSyntaxChange).
  TImporterConfiguration Configuration() const;
  void SetConfiguration(const TImporterConfiguration& configuration);

  void ReadConfiguration(const QStringList& lines);
  void ReadConfiguration(const QString& fileName);
  // Replaces lines with the configuration of the controls.
  void WriteConfiguration(QStringList& lines) const;
  void SaveConfiguration(const QString& path) const;

  QString SavedConfigFile() const { return savedConfigFile_; }
  QString ATCommandOptions() const { return atCommandOptions_; }
  QString ConfigText() const;
  void SetConfigText(const QString& text);
  bool WizardTabActive() const;
  void ShowTab(bool wizard);

  // Handlers.
  void tlbOpenClick();
  void tlbSaveClick();
  void tlbRunClick();
  void tlbScheduleClick();
  void pcChange(int index);
  void cmbSQLSyntaxChange(int index);
  void btBuiltInDSNClick();
  void btConfigureDSNClick();
  void pnlSQLBeforeDeleteXXXExpand(TClosablePanel* sender);
  void pnlSQLBeforeDeleteXXXCollapse(TClosablePanel* sender);
  void popCopyClick();
  void popCutClick();
  void popPasteClick();
  void popSelectAllClick();
  // The tools without their dialogs (what the handlers do after asking).
  void OpenFile(const QString& fileName);
  void SaveFile(const QString& fileName);
  // Throws TError for a missing importer, a running importer or a failed start. tlbRun stays
  // disabled until the started importer ends.
  void Run();
  // Throws TError for a missing saved configuration and for crontab's failures.
  void ScheduleImporter();

  // The editor of the first open SQL panel (SMTP, POP3, anti-spam, anti-virus), or null.
  QsciScintilla* ActiveSQLMemo() const;
  // The importer started last (null before the first Run).
  QProcess* ImporterProcess() const { return importer_; }
  QString RunOutput() const;
  std::array<TClosablePanel*, 6> Panels() const { return panels_; }

  QString sKVTIMPAlreadyRunning = "\"kvtimp\" is already runnning.";
  QString sUnableFindKVTIMP = "Unable to find \"%s\" executable.";
  QString sScheduleSuccessfullyCreated =
      "KVT successfully created the scheduled execution.\nUse crontab command on prompt to get more info if you want "
      "to remove it.";
  QString sScheduleCreationWarning = "KVT will create a \"kvtimp\" scheduled execution every night at 01:00.\n\nContinue?";
  QString sScheduleLeakingConfigWarning = "You must create and save a import configuration before.";
  QString sScheduleTitle = "Scheduled importation";

 signals:
  // The importer started by Run has ended.
  void importerFinished(int exitCode);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void createControls();
  QWidget* createDatabasePanel();
  QWidget* createStatisticsPanel();
  QsciScintilla* createSQLEditor(const char* name);
  void setDSNText(const QString& text);
  void appendRunOutput(const QString& text);

  QToolBar* tlb = nullptr;
  QAction* tlbOpen = nullptr;
  QAction* tlbSave = nullptr;
  QAction* tlbRun = nullptr;
  QAction* tlbSchedule = nullptr;
  QTabWidget* pc = nullptr;
  QScrollArea* sbWizard = nullptr;
  QsciScintilla* mem = nullptr;
  TSynKVTIMPCFGLogSyn* highlighter_ = nullptr;
  std::array<TClosablePanel*, 6> panels_{};

  QComboBox* cmbSQLSyntax = nullptr;
  QLineEdit* txtDSN = nullptr;
  QPushButton* btBuiltInDSN = nullptr;
  QPushButton* btConfigureDSN = nullptr;
  QRadioButton* optFileToday = nullptr;
  QRadioButton* optFileYesterday = nullptr;
  QRadioButton* optFileFilename = nullptr;
  QLineEdit* txtFilename = nullptr;
  QLineEdit* txtBaseLogDirectory = nullptr;
  QCheckBox* chkSMTP = nullptr;
  QCheckBox* chkPOP3 = nullptr;
  QCheckBox* chkAV = nullptr;
  QCheckBox* chkAS = nullptr;
  QCheckBox* chkImportLogDetails = nullptr;
  QCheckBox* chkUseSpanLogFilenames = nullptr;
  QCheckBox* chkReadOrlixSettings = nullptr;
  QCheckBox* chkDeleteDaysOlderThan = nullptr;
  QSpinBox* txtDeleteDaysOlderThan = nullptr;
  QCheckBox* chkEmptyTableBeforeImport = nullptr;
  QCheckBox* chkReimport = nullptr;
  QLineEdit* txtHost = nullptr;
  QSpinBox* txtPort = nullptr;
  QLineEdit* txtMailTo = nullptr;
  QLineEdit* txtMailFrom = nullptr;
  QCheckBox* chkRptSMTP = nullptr;
  QCheckBox* chkRptPOP3 = nullptr;
  QCheckBox* chkRptAS = nullptr;
  QCheckBox* chkRptAV = nullptr;
  std::array<QsciScintilla*, 4> sqlMemos_{};  // by log type
  QMenu* pop = nullptr;

  TClosablePanel* pnlRunOutput = nullptr;
  QPlainTextEdit* memRunOutput = nullptr;
  QPointer<QProcess> importer_;

  QString dsnText_;  // txtDSN shows it with the password masked
  QString savedConfigFile_;
  QString atCommandOptions_;
  // The last opened file's, kept by every file the wizard writes.
  TConfigurationEncoding fileEncoding_ = TConfigurationEncoding::Utf8;
};

}  // namespace kvt
