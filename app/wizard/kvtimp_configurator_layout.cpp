// The controls of the importer configuration wizard.
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "app/shell/closable_panel.h"
#include "app/shell/file_dialogs.h"
#include "app/wizard/kvtimp_configurator.h"
#include "app/wizard/syn_kvtimpcfg_log_syn.h"

namespace kvt {

namespace {

// Asks for Courier New at 10 points. The Monospace style hint lets font matching fall back to
// another fixed-pitch family where Courier New is not installed. The importer output pane and
// every SQL editor's lexer use it.
QFont EditorFont() {
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::Monospace);
  return font;
}

// Creates a check box with its object name and initial state. It is parented to the given widget,
// which deletes it along with itself.
QCheckBox* CheckBox(const char* name, const QString& caption, bool checked, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setChecked(checked);
  return box;
}

}  // namespace

// Builds the toolbar, the two tabs with the six wizard panels, and the hidden output pane, then
// stacks them vertically. Every widget pointer member stays null until this has run, so the
// handlers and accessors depend on it.
void Tfrm_KVTIMPConfigurator::createControls() {
  tlb = new QToolBar(this);
  tlb->setObjectName("tlb");
  tlb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Each toolbar action calls its handler through a member-function pointer. The form is the
  // connection's context, so the connection ends when the form is destroyed.
  auto addTool = [this](const char* name, const QString& hint, QStyle::StandardPixmap icon,
                        void (Tfrm_KVTIMPConfigurator::*handler)()) {
    QAction* action = tlb->addAction(style()->standardIcon(icon), hint);
    action->setObjectName(name);
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return action;
  };
  tlbOpen = addTool("tlbOpen", "Open", QStyle::SP_DialogOpenButton, &Tfrm_KVTIMPConfigurator::tlbOpenClick);
  tlbSave = addTool("tlbSave", "Save", QStyle::SP_DialogSaveButton, &Tfrm_KVTIMPConfigurator::tlbSaveClick);
  tlb->addSeparator();
  tlbRun = addTool("tlbRun", "Run", QStyle::SP_MediaPlay, &Tfrm_KVTIMPConfigurator::tlbRunClick);
  tlbSchedule =
      addTool("tlbSchedule", "Schedule", QStyle::SP_FileDialogDetailedView, &Tfrm_KVTIMPConfigurator::tlbScheduleClick);

  // Tabs are added in the order Wizard then Config, so pcChange receives 0 for the wizard and 1
  // for the text.
  pc = new QTabWidget(this);
  pc->setObjectName("pc");

  // "Wizard": the six panels in a scrolling box.
  sbWizard = new QScrollArea;
  sbWizard->setObjectName("sbWizard");
  sbWizard->setWidgetResizable(true);
  auto* stack = new QWidget;
  auto* stackLayout = new QVBoxLayout(stack);
  stackLayout->setContentsMargins(4, 4, 4, 4);
  stackLayout->setSpacing(2);
  // openedHeight is only a floor; the loop below raises it to what the body actually needs.
  struct TPanelSpec {
    const char* name;
    const char* caption;
    int openedHeight;
  };
  // The order of this table fixes panels_: 0 is the database panel, 1 is statistics, and 2 to 5
  // are the SQL editors for SMTP, POP3, anti-spam and anti-virus. sqlNames follows the same order,
  // shifted by two.
  const TPanelSpec specs[6] = {{"pnlDatabase", "Database connection", 449},
                               {"pnlStatistics", "Statistics", 224},
                               {"pnlSQLBeforeDeleteSMTP", "SQL execute before delete SMTP data", 220},
                               {"pnlSQLBeforeDeletePOP3", "SQL execute before delete POP3 data", 220},
                               {"pnlSQLBeforeDeleteAS", "SQL execute before delete Anti-spam data", 220},
                               {"pnlSQLBeforeDeleteAV", "SQL execute before delete Anti-virus data", 220}};
  const char* const sqlNames[4] = {"memSQLBeforeDeleteSMTP", "memSQLBeforeDeletePOP3", "memSQLBeforeDeleteAS",
                                   "memSQLBeforeDeleteAV"};
  pop = new QMenu(this);
  pop->setObjectName("pop");
  // All four actions share one menu, which every SQL editor opens as its context menu. The
  // shortcut given here is displayed beside the caption.
  auto addPop = [this](const char* name, const QString& caption, const QKeySequence& keys,
                       void (Tfrm_KVTIMPConfigurator::*handler)()) {
    QAction* action = pop->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  };
  addPop("popCopy", "&Copia", QKeySequence(Qt::CTRL | Qt::Key_C), &Tfrm_KVTIMPConfigurator::popCopyClick);
  addPop("popCut", "&Taglia", QKeySequence(Qt::CTRL | Qt::Key_X), &Tfrm_KVTIMPConfigurator::popCutClick);
  addPop("popPaste", "&Incolla", QKeySequence(Qt::CTRL | Qt::Key_V), &Tfrm_KVTIMPConfigurator::popPasteClick);
  pop->addSeparator();
  addPop("popSelectAll", "Seleziona tutto", {}, &Tfrm_KVTIMPConfigurator::popSelectAllClick);

  // Explicitly not bold, so the body does not take the weight of a bold caption.
  QFont regular = font();
  regular.setBold(false);
  // Index 0 gets the database controls and index 1 the statistics controls. Any other index gets
  // an SQL editor stored at i - 2; for example, i = 4 stores memSQLBeforeDeleteAS in sqlMemos_[2].
  for (int i = 0; i < 6; ++i) {
    auto* panel = new TClosablePanel(specs[i].caption, stack);
    panel->setObjectName(specs[i].name);
    panel->setOpenedHeigth(specs[i].openedHeight);
    // The caption is drawn with the panel's font; the controls keep the regular one.
    panel->body()->setFont(regular);
    auto* bodyLayout = new QVBoxLayout(panel->body());
    bodyLayout->setContentsMargins(8, 6, 8, 6);
    if (i == 0) {
      bodyLayout->addWidget(createDatabasePanel());
    } else if (i == 1) {
      bodyLayout->addWidget(createStatisticsPanel());
    } else {
      QsciScintilla* editor = createSQLEditor(sqlNames[i - 2]);
      sqlMemos_[std::size_t(i - 2)] = editor;
      bodyLayout->addWidget(editor);
    }
    // The stated heights, or more where this platform's controls need it.
    panel->setOpenedHeigth(std::max(specs[i].openedHeight, panel->closedHeight() + bodyLayout->sizeHint().height()));
    // Every panel starts collapsed. Only the handlers connected below change which panels are
    // open.
    panel->setExpanded(false);
    // All six panels are connected, not only the SQL ones. Each handler receives the panel that
    // changed as its sender.
    connect(panel, &TClosablePanel::OnExpand, this, &Tfrm_KVTIMPConfigurator::pnlSQLBeforeDeleteXXXExpand);
    connect(panel, &TClosablePanel::OnCollapse, this, &Tfrm_KVTIMPConfigurator::pnlSQLBeforeDeleteXXXCollapse);
    panels_[std::size_t(i)] = panel;
    stackLayout->addWidget(panel);
  }
  stackLayout->addStretch(1);
  // The panels' own minimum is their header: without this the scroll box would squeeze an open
  // panel instead of scrolling.
  const auto keepPanelHeights = [stack, stackLayout] {
    stackLayout->invalidate();
    stack->setMinimumHeight(stackLayout->sizeHint().height());
  };
  for (TClosablePanel* panel : panels_) {
    // The connection is queued, so the recomputation runs in a later event-loop pass, after the
    // emitting call has returned. With stack as the context, the connection ends when the page is
    // destroyed.
    connect(panel, &TClosablePanel::OnExpand, stack, keepPanelHeights, Qt::QueuedConnection);
    connect(panel, &TClosablePanel::OnCollapse, stack, keepPanelHeights, Qt::QueuedConnection);
  }
  // widgetResizable makes the page follow the viewport's width. Its height can't drop below the
  // minimum kept above, so the scroll area scrolls rather than squeezing the page.
  sbWizard->setWidget(stack);
  pc->addTab(sbWizard, "Wizard");

  // "Config": the text.
  mem = new QsciScintilla;
  mem->setObjectName("mem");
  mem->setUtf8(true);
  highlighter_ = new TSynKVTIMPCFGLogSyn(nullptr);
  highlighter_->setAttribute(TSynScannerLexer::stComment, QColor(0, 128, 0), QColor(192, 192, 192), false);
  highlighter_->setAttribute(TSynScannerLexer::stKey, Qt::blue, QColor(), true);
  highlighter_->setAttribute(TSynScannerLexer::stNumber, Qt::red, QColor(), false);
  mem->setLexer(highlighter_);
  // Zero widths hide the line-number margin and the symbol margin.
  mem->setMarginWidth(0, 0);
  mem->setMarginWidth(1, 0);
  // The horizontal scroll range starts at 1 and grows to the widest line shown, so a scroll bar
  // appears only when a line overflows.
  mem->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
  mem->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
  // Line breaks typed into the editor are inserted as CR LF.
  mem->setEolMode(QsciScintilla::EolWindows);
  pc->addTab(mem, "Config");
  // This is connected only after both tabs exist. Adding the first tab changes the current index,
  // and that change must not reach pcChange while the form is still half-built.
  connect(pc, &QTabWidget::currentChanged, this, &Tfrm_KVTIMPConfigurator::pcChange);

  // The importer's output of the last Run.
  pnlRunOutput = new TClosablePanel("Importer output", this);
  pnlRunOutput->setObjectName("pnlRunOutput");
  pnlRunOutput->setOpenedHeigth(170);
  memRunOutput = new QPlainTextEdit(pnlRunOutput->body());
  memRunOutput->setObjectName("memRunOutput");
  memRunOutput->setReadOnly(true);
  memRunOutput->setFont(EditorFont());
  // Once the pane holds more than 5000 blocks, the oldest are dropped, so a long run cannot grow
  // the pane without bound.
  memRunOutput->setMaximumBlockCount(5000);
  auto* outputLayout = new QVBoxLayout(pnlRunOutput->body());
  outputLayout->setContentsMargins(4, 4, 4, 4);
  outputLayout->addWidget(memRunOutput);
  pnlRunOutput->hide();

  // The tab widget's stretch factor of 1 gives it all spare height. The toolbar and the output
  // pane keep their own heights.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tlb);
  layout->addWidget(pc, 1);
  layout->addWidget(pnlRunOutput);
}

// A three-column grid with rows 0 to 11. Column 1 takes the extra width, and the stretch on row 12
// keeps the controls packed at the top.
QWidget* Tfrm_KVTIMPConfigurator::createDatabasePanel() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setVerticalSpacing(6);

  cmbSQLSyntax = new QComboBox(page);
  cmbSQLSyntax->setObjectName("cmbSQLSyntax");
  cmbSQLSyntax->addItems({"MySQL", "MS Access", "MS SQL Server", "SQLite"});
  // activated fires only on a user's choice, not on setCurrentIndex from code. The index passed
  // follows the item order: 0 MySQL, 1 MS Access, 2 MS SQL Server, 3 SQLite.
  connect(cmbSQLSyntax, &QComboBox::activated, this, &Tfrm_KVTIMPConfigurator::cmbSQLSyntaxChange);
  auto* lbSQLSyntax = new QLabel("DataBase:", page);
  lbSQLSyntax->setObjectName("lbSQLSyntax");
  grid->addWidget(lbSQLSyntax, 0, 0);
  grid->addWidget(cmbSQLSyntax, 0, 1, Qt::AlignLeft);

  txtDSN = new QLineEdit(page);
  txtDSN->setObjectName("txtDSN");
  // Read-only, so the text changes only from code, through the two DSN buttons' handlers.
  txtDSN->setReadOnly(true);
  grid->addWidget(txtDSN, 1, 0, 1, 3);
  btBuiltInDSN = new QPushButton("Built-in DSN wizard", page);
  btBuiltInDSN->setObjectName("btBuiltInDSN");
  connect(btBuiltInDSN, &QPushButton::clicked, this, &Tfrm_KVTIMPConfigurator::btBuiltInDSNClick);
  btConfigureDSN = new QPushButton("Advanced DSN Configuration", page);
  btConfigureDSN->setObjectName("btConfigureDSN");
  connect(btConfigureDSN, &QPushButton::clicked, this, &Tfrm_KVTIMPConfigurator::btConfigureDSNClick);
  auto* dsnButtons = new QHBoxLayout;
  dsnButtons->addWidget(btBuiltInDSN);
  dsnButtons->addWidget(btConfigureDSN);
  dsnButtons->addStretch();
  grid->addLayout(dsnButtons, 2, 0, 1, 3);

  // The three radio buttons share grpFilename as their parent, which makes them mutually
  // exclusive. Yesterday is the initial choice.
  auto* grpFilename = new QGroupBox(" Filename ", page);
  grpFilename->setObjectName("grpFilename");
  optFileToday = new QRadioButton("Today log file", grpFilename);
  optFileToday->setObjectName("optFileToday");
  optFileYesterday = new QRadioButton("Yesterday log file", grpFilename);
  optFileYesterday->setObjectName("optFileYesterday");
  optFileFilename = new QRadioButton("File", grpFilename);
  optFileFilename->setObjectName("optFileFilename");
  optFileYesterday->setChecked(true);
  txtFilename = new QLineEdit(grpFilename);
  txtFilename->setObjectName("txtFilename");
  auto* lbFilename = new QLabel("Filename :", grpFilename);
  lbFilename->setObjectName("lbFilename");
  auto* fileGrid = new QGridLayout(grpFilename);
  fileGrid->addWidget(optFileToday, 0, 0);
  fileGrid->addWidget(optFileYesterday, 0, 1);
  fileGrid->addWidget(optFileFilename, 0, 2);
  fileGrid->addWidget(lbFilename, 1, 0);
  fileGrid->addWidget(txtFilename, 1, 1, 1, 2);
  grid->addWidget(grpFilename, 3, 0, 1, 3);

  auto* lbBaseLogDirectory = new QLabel("Base log directory :", page);
  lbBaseLogDirectory->setObjectName("lbBaseLogDirectory");
  txtBaseLogDirectory = new QLineEdit(page);
  txtBaseLogDirectory->setObjectName("txtBaseLogDirectory");
  auto* btBrowse = new QToolButton(page);
  btBrowse->setObjectName("btBaseLogDirectory");
  btBrowse->setText("...");
  // An empty result from ChooseFolder leaves the field untouched. Otherwise a slash is appended
  // when missing, so /var/log becomes /var/log/ while /var/log/ stays as it is.
  connect(btBrowse, &QToolButton::clicked, this, [this] {
    const QString folder = ChooseFolder(this, "Base log directory", txtBaseLogDirectory->text());
    if (!folder.isEmpty()) txtBaseLogDirectory->setText(folder.endsWith('/') ? folder : folder + '/');
  });
  grid->addWidget(lbBaseLogDirectory, 4, 0);
  grid->addWidget(txtBaseLogDirectory, 4, 1);
  grid->addWidget(btBrowse, 4, 2);

  auto* grpLogs = new QGroupBox(" Logs to import ", page);
  grpLogs->setObjectName("grpLogs");
  chkSMTP = CheckBox("chkSMTP", "SMTP", true, grpLogs);
  chkPOP3 = CheckBox("chkPOP3", "POP3", true, grpLogs);
  chkAV = CheckBox("chkAV", "Anti-virus", true, grpLogs);
  chkAS = CheckBox("chkAS", "Anti-spam", true, grpLogs);
  auto* logsLayout = new QHBoxLayout(grpLogs);
  // In this layout the anti-virus box comes before anti-spam, the reverse of the statistics group
  // below.
  for (QCheckBox* box : {chkSMTP, chkPOP3, chkAV, chkAS}) logsLayout->addWidget(box);
  logsLayout->addStretch();
  grid->addWidget(grpLogs, 5, 0, 1, 3);

  chkImportLogDetails = CheckBox("chkImportLogDetails", "Import log details", true, page);
  chkUseSpanLogFilenames = CheckBox("chkUseSpanLogFilenames", "Use span log filenames", false, page);
  chkReadOrlixSettings = CheckBox("chkReadOrlixSettings", "Read orlix settings", false, page);
  chkDeleteDaysOlderThan = CheckBox("chkDeleteDaysOlderThan", "Delete days older than", true, page);
  txtDeleteDaysOlderThan = new QSpinBox(page);
  txtDeleteDaysOlderThan->setObjectName("txtDeleteDaysOlderThan");
  // The range covers every int, so the box does not clamp any value set into it, negative ones
  // included. Its default is 7.
  txtDeleteDaysOlderThan->setRange(INT_MIN, INT_MAX);
  txtDeleteDaysOlderThan->setValue(7);
  txtDeleteDaysOlderThan->setMinimumWidth(80);
  chkEmptyTableBeforeImport = CheckBox("chkEmptyTableBeforeImport", "Empty tables before import", false, page);
  grid->addWidget(chkImportLogDetails, 6, 0, 1, 3);
  grid->addWidget(chkUseSpanLogFilenames, 7, 0, 1, 3);
  grid->addWidget(chkReadOrlixSettings, 8, 0, 1, 3);
  auto* deleteRow = new QHBoxLayout;
  deleteRow->addWidget(chkDeleteDaysOlderThan);
  deleteRow->addWidget(txtDeleteDaysOlderThan);
  deleteRow->addStretch();
  grid->addLayout(deleteRow, 9, 0, 1, 3);
  grid->addWidget(chkEmptyTableBeforeImport, 10, 0, 1, 3);
  // The tooltip describes this option as replacing the rows of an earlier import of the same file.
  chkReimport = CheckBox("chkReimport", "Import again log files already imported", false, page);
  chkReimport->setToolTip("Replaces the rows of an earlier import of the same file");
  grid->addWidget(chkReimport, 11, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(12, 1);
  return page;
}

// Two columns, with labels in column 0 and fields in column 1, which takes the spare width. The
// stretch on row 4 packs the rows at the top.
QWidget* Tfrm_KVTIMPConfigurator::createStatisticsPanel() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(0, 0, 0, 0);

  auto* grpMailServer = new QGroupBox(" Mail server ", page);
  grpMailServer->setObjectName("grpMailServer");
  // Defaults to the local host and port 25. The port box accepts any int, like the days box on the
  // database panel.
  txtHost = new QLineEdit("127.0.0.1", grpMailServer);
  txtHost->setObjectName("txtHost");
  txtPort = new QSpinBox(grpMailServer);
  txtPort->setObjectName("txtPort");
  txtPort->setRange(INT_MIN, INT_MAX);
  txtPort->setValue(25);
  txtPort->setMaximumWidth(120);
  auto* serverLayout = new QFormLayout(grpMailServer);
  serverLayout->addRow("Host :", txtHost);
  serverLayout->addRow("Port :", txtPort);
  grid->addWidget(grpMailServer, 0, 0, 1, 2);

  txtMailTo = new QLineEdit(page);
  txtMailTo->setObjectName("txtMailTo");
  // The sender starts with TImporterConfiguration's default until a configuration replaces it.
  txtMailFrom = new QLineEdit(TImporterConfiguration::kDefaultSender, page);
  txtMailFrom->setObjectName("txtMailFrom");
  auto* lbMailTo = new QLabel("Send to :", page);
  lbMailTo->setObjectName("lbMailTo");
  auto* lbMailFrom = new QLabel("Send as :", page);
  lbMailFrom->setObjectName("lbMailFrom");
  grid->addWidget(lbMailTo, 1, 0);
  grid->addWidget(txtMailTo, 1, 1);
  grid->addWidget(lbMailFrom, 2, 0);
  grid->addWidget(txtMailFrom, 2, 1);

  auto* grpStatistics = new QGroupBox(" Statistics to produce ", page);
  grpStatistics->setObjectName("grpStatistics");
  chkRptSMTP = CheckBox("chkRptSMTP", "SMTP", false, grpStatistics);
  chkRptPOP3 = CheckBox("chkRptPOP3", "POP3", false, grpStatistics);
  chkRptAS = CheckBox("chkRptAS", "Anti-spam", false, grpStatistics);
  chkRptAV = CheckBox("chkRptAV", "Anti-virus", false, grpStatistics);
  auto* statisticsLayout = new QHBoxLayout(grpStatistics);
  for (QCheckBox* box : {chkRptSMTP, chkRptPOP3, chkRptAS, chkRptAV}) statisticsLayout->addWidget(box);
  statisticsLayout->addStretch();
  grid->addWidget(grpStatistics, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(4, 1);
  return page;
}

// Each SQL editor gets its own SQL lexer, parented to the editor so it is deleted with it.
// Keywords are blue and bold, strings magenta, and numbers red, all in the editor font.
QsciScintilla* Tfrm_KVTIMPConfigurator::createSQLEditor(const char* name) {
  auto* editor = new QsciScintilla;
  editor->setObjectName(name);
  editor->setUtf8(true);
  auto* sql = new QsciLexerSQL(editor);
  sql->setDefaultFont(EditorFont());
  sql->setFont(EditorFont());
  QFont bold = EditorFont();
  bold.setBold(true);
  sql->setColor(Qt::blue, QsciLexerSQL::Keyword);
  sql->setFont(bold, QsciLexerSQL::Keyword);
  for (int style : {QsciLexerSQL::DoubleQuotedString, QsciLexerSQL::SingleQuotedString})
    sql->setColor(QColor(255, 0, 255), style);
  sql->setColor(Qt::red, QsciLexerSQL::Number);
  editor->setLexer(sql);
  editor->setMarginWidth(0, 0);
  editor->setMarginWidth(1, 0);
  // A horizontal scroll bar only for lines wider than the editor.
  editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
  editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
  // A custom policy replaces the editor's built-in context menu with the form's shared pop menu.
  // The menu opens at the click point, mapped to screen coordinates.
  editor->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(editor, &QWidget::customContextMenuRequested, this,
          [this, editor](const QPoint& at) { pop->exec(editor->mapToGlobal(at)); });
  return editor;
}

}  // namespace kvt
