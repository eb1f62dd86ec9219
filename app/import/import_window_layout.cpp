// The controls of Tfrm_Import: three pages, the calendar's popup menu and the status bar.
#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "app/shell/closable_panel.h"
#include "app/import/import_window.h"
#include "app/import/year_planner.h"

namespace kvt {

namespace {

// Each of the five status bar labels gets this fixed width, so a longer text never pushes the next
// panel aside; together they need 750 pixels.
constexpr int kStatusPanelWidth = 150;
// NarrowPage caps its content at this width; any extra window width goes to the stretch after it.
constexpr int kPageMaxWidth = 820;

// The caption always goes in column 0, because createSettingsPage measures exactly the widgets in
// that column to line up both panels' fields.
QLabel* AddLabel(QGridLayout* grid, int row, const char* name, const QString& text) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

// With auto-default off, a button that gains focus does not become the one that Enter presses
// inside a dialog.
QPushButton* MakeButton(const char* name, const QString& text, const QIcon& icon = {}) {
  auto* button = new QPushButton(icon, text);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

// A colour sample of the legend: the log type's short name on its colour.
QLabel* LegendLabel(const char* name, const QString& text, int logType) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  // A fixed size gives the four samples the same box whether the caption is AS or SMTP.
  label->setFixedSize(44, 20);
  // The colours come from TYearPlanner, the same source the calendar paints with, so the legend
  // cannot drift from the calendar; name() gives the #rrggbb form that style sheets accept.
  label->setStyleSheet(
      QStringLiteral("QLabel { background: %1; color: %2; border-radius: 3px; font-weight: 600; }")
          .arg(TYearPlanner::logTypeColor(logType).name(), TYearPlanner::logTypeTextColor(logType).name()));
  return label;
}

// A page whose content keeps a comfortable width at the top left of a wide window.
QWidget* NarrowPage(QWidget* content) {
  auto* page = new QWidget;
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(16, 14, 16, 14);
  content->setMaximumWidth(kPageMaxWidth);
  // AlignTop keeps the content at the top of the page, and the trailing stretch takes the width
  // left over once the content reaches kPageMaxWidth, which keeps it on the left.
  outer->addWidget(content, 1, Qt::AlignTop);
  outer->addStretch(0);
  return page;
}

}  // namespace

// The order matters: createCalendarPage creates plnr, which createPopupMenu then hands the menu
// to, and createStatusBar must create sbImport before it is added to the layout.
void Tfrm_Import::createControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  pgcImport = new QTabWidget(this);
  pgcImport->setObjectName("pgcImport");
  pgcImport->setDocumentMode(true);
  QWidget* settings = createSettingsPage();
  settings->setObjectName("tsSettings");
  pgcImport->addTab(settings, style()->standardIcon(QStyle::SP_FileDialogDetailedView), "  Settings  ");
  QWidget* calendar = createCalendarPage();
  calendar->setObjectName("tsCalendar");
  pgcImport->addTab(calendar, style()->standardIcon(QStyle::SP_FileDialogContentsView), "Calendar");
  QWidget* manual = createManualPage();
  manual->setObjectName("tsManualImport");
  pgcImport->addTab(manual, style()->standardIcon(QStyle::SP_DialogOpenButton), "Manual Import");
  // Stretch 1 gives the tabs all spare height, while the status bar added below keeps its own
  // height.
  layout->addWidget(pgcImport, 1);

  createPopupMenu();
  createStatusBar();
  // The status bar is an ordinary widget at the bottom of this layout, added after the tab widget
  // so that it sits below it.
  layout->addWidget(sbImport);
}

// Builds the Options and Database connection panels, each as a label-and-field grid in a
// TClosablePanel body, then aligns their label columns and returns the page inside a scroll area;
// the caller names that scroll area tsSettings.
QWidget* Tfrm_Import::createSettingsPage() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  // Options: the server configurations.
  pnlOptions = new TClosablePanel("Options");
  pnlOptions->setObjectName("pnlOptions");
  pnlOptions->setAutoSize(true);
  // Controls go into the panel's body widget, which this grid lays out.
  auto* options = new QGridLayout(pnlOptions->body());
  options->setContentsMargins(14, 12, 14, 12);
  options->setHorizontalSpacing(10);
  options->setVerticalSpacing(8);
  // Only column 1 stretches, so fields widen with the window while the labels keep their width.
  options->setColumnStretch(1, 1);

  AddLabel(options, 0, "lbServer", "Server :");
  auto* serverRow = new QHBoxLayout;
  serverRow->setSpacing(6);
  cmbServer = new QComboBox;
  cmbServer->setObjectName("cmbServer");
  cmbServer->setMinimumWidth(110);
  cmbServer->setToolTip("The server name is stored with every imported row (at most 4 characters)");
  serverRow->addWidget(cmbServer);
  btAddServer = MakeButton("btAddServer", "New server");
  serverRow->addWidget(btAddServer);
  btDropServer = MakeButton("btDropServer", "Drop server");
  serverRow->addWidget(btDropServer);
  // The stretch keeps the combo box and both buttons at their natural size on the left.
  serverRow->addStretch();
  options->addLayout(serverRow, 0, 1);

  AddLabel(options, 1, "lbBaseLogDir", "Base log directory :");
  auto* folderRow = new QHBoxLayout;
  folderRow->setSpacing(4);
  txtBaseLogDir = new QLineEdit;
  txtBaseLogDir->setObjectName("txtBaseLogDir");
  txtBaseLogDir->setPlaceholderText("The mail server's log folder");
  txtBaseLogDir->setClearButtonEnabled(true);
  // Stretch 1 gives the text field the row's spare width; the browse button keeps its size.
  folderRow->addWidget(txtBaseLogDir, 1);
  btBrowseBaseLogDir = new QToolButton;
  btBrowseBaseLogDir->setObjectName("btBrowseBaseLogDir");
  btBrowseBaseLogDir->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  btBrowseBaseLogDir->setToolTip("Choose the folder");
  folderRow->addWidget(btBrowseBaseLogDir);
  options->addLayout(folderRow, 1, 1);

  chkImportLogDetails = new QCheckBox("Import log details");
  chkImportLogDetails->setObjectName("chkImportLogDetails");
  chkImportLogDetails->setToolTip("Keep each session's log lines, so a message's complete log can be shown");
  // The two check boxes sit in column 1 with nothing in column 0, so the label width loop skips
  // their rows.
  options->addWidget(chkImportLogDetails, 2, 1);
  chkUseSpanLogFilenames = new QCheckBox("Use span log filenames");
  chkUseSpanLogFilenames->setObjectName("chkUseSpanLogFilenames");
  chkUseSpanLogFilenames->setToolTip(
      "The server writes several log files per day (s20070131-00.log, -01, ...)");
  options->addWidget(chkUseSpanLogFilenames, 3, 1);
  column->addWidget(pnlOptions);

  // Database connection.
  pnlDatabase = new TClosablePanel("Database connection");
  pnlDatabase->setObjectName("pnlDatabase");
  pnlDatabase->setAutoSize(true);
  auto* database = new QGridLayout(pnlDatabase->body());
  database->setContentsMargins(14, 12, 14, 12);
  database->setHorizontalSpacing(10);
  database->setVerticalSpacing(8);
  database->setColumnStretch(1, 1);

  AddLabel(database, 0, "lbSQLSyntax", "DataBase:");
  auto* syntaxRow = new QHBoxLayout;
  cmbSQLSyntax = new QComboBox;
  cmbSQLSyntax->setObjectName("cmbSQLSyntax");
  cmbSQLSyntax->addItems({"MySQL", "MS Access", "MS SQL Server", "SQLite"});
  cmbSQLSyntax->setMinimumWidth(160);
  syntaxRow->addWidget(cmbSQLSyntax);
  syntaxRow->addStretch();
  database->addLayout(syntaxRow, 0, 1);

  AddLabel(database, 1, "lbDSN", "Data source:");
  txtDSN = new QLineEdit;
  txtDSN->setObjectName("txtDSN");
  txtDSN->setReadOnly(true);
  txtDSN->setPlaceholderText("No data source configured");
  // Read-only: it shows the string the two buttons below build.
  txtDSN->setStyleSheet("QLineEdit { background: palette(window); }");
  // The field spans the whole stretching column, unlike the combo box above it, which is held at
  // the left by a stretch.
  database->addWidget(txtDSN, 1, 1);

  auto* dsnRow = new QHBoxLayout;
  dsnRow->setSpacing(6);
  btBuiltInDSN = MakeButton("btBuiltInDSN", "Built-in DSN wizard");
  dsnRow->addWidget(btBuiltInDSN);
  btAdvancedDSN = MakeButton("btAdvancedDSN", "Advanced DSN Configuration");
  dsnRow->addWidget(btAdvancedDSN);
  dsnRow->addStretch();
  database->addLayout(dsnRow, 2, 1);

  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  // The separator spans both columns of row 3, so it also counts as a column 0 widget when label
  // widths are measured.
  database->addWidget(line, 3, 0, 1, 2);

  AddLabel(database, 4, "lbTables", "Tables:");
  auto* tablesRow = new QHBoxLayout;
  tablesRow->setSpacing(6);
  btCreateTables = MakeButton("btCreateTables", "Create tables");
  btCreateTables->setToolTip(
      "Create the smtp, pop3, antispam and antivirus tables (existing ones are dropped)");
  tablesRow->addWidget(btCreateTables);
  btEmptyTables = MakeButton("btEmptyTables", "Empty tables");
  btEmptyTables->setToolTip("Delete every row of the four log tables");
  tablesRow->addWidget(btEmptyTables);
  tablesRow->addStretch();
  database->addLayout(tablesRow, 4, 1);
  lbTablesHint = new QLabel("The database has no log tables yet: create them before the first import.");
  lbTablesHint->setObjectName("lbTablesHint");
  lbTablesHint->setWordWrap(true);
  lbTablesHint->setStyleSheet("QLabel { color: #8a5a00; }");
  // Hidden at first; a hidden widget takes no space, so row 5 stays empty until the hint is shown.
  lbTablesHint->hide();
  database->addWidget(lbTablesHint, 5, 1);
  column->addWidget(pnlDatabase);
  // The final stretch packs both panels at the top rather than spreading them over the page
  // height.
  column->addStretch();

  // One label column width for both panels, so their fields line up.
  int labelWidth = 0;
  // Every widget in column 0 of either grid is measured and the widest wins; if Base log directory
  // : is the widest at 130 px, both column 0s get at least 130 px.
  for (QGridLayout* grid : {options, database})
    for (int row = 0; row < grid->rowCount(); ++row)
      if (QLayoutItem* item = grid->itemAtPosition(row, 0); item && item->widget())
        labelWidth = qMax(labelWidth, item->widget()->sizeHint().width());
  // This runs after every row is filled, because the loop reads the grids' final contents.
  options->setColumnMinimumWidth(0, labelWidth);
  database->setColumnMinimumWidth(0, labelWidth);

  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // A resizable widget follows the viewport's width, so scroll bars appear only when the window is
  // smaller than the content's minimum size.
  scroll->setWidgetResizable(true);
  scroll->setWidget(NarrowPage(content));
  return scroll;
}

QWidget* Tfrm_Import::createCalendarPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(12, 10, 12, 8);
  column->setSpacing(8);

  pnlMessage = new QLabel("Right-click on the day you want to import");
  pnlMessage->setObjectName("pnlMessage");
  pnlMessage->setStyleSheet(
      "QLabel { background: #eef4fc; color: #1d3f6e; border: 1px solid #cddcf0; border-radius: 4px;"
      " padding: 6px 10px; }");
  column->addWidget(pnlMessage);

  pnlError = new QLabel;
  pnlError->setObjectName("pnlError");
  pnlError->setWordWrap(true);
  // Plain text format shows database messages literally, even when they contain < or &, instead of
  // reading them as rich text.
  pnlError->setTextFormat(Qt::PlainText);
  pnlError->setStyleSheet(
      "QLabel { background: #fdeeee; color: #c00000; font-weight: bold; border: 1px solid #f0c4c4;"
      " border-radius: 4px; padding: 6px 10px; }");
  // Hidden until there is an error, so at first it takes no space above the planner.
  pnlError->hide();
  column->addWidget(pnlError);

  plnr = new TYearPlanner;
  plnr->setObjectName("plnr");
  plnr->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Stretch 1 makes the planner take all the height that the message, legend and list leave.
  column->addWidget(plnr, 1);

  auto* legend = new QHBoxLayout;
  legend->setSpacing(6);
  legend->addWidget(LegendLabel("lbLegendSMTP", "SMTP", ltSMTP));
  legend->addWidget(LegendLabel("lbLegendPOP3", "POP3", ltPOP3));
  legend->addWidget(LegendLabel("lbLegendAS", "AS", ltAntiSpam));
  legend->addWidget(LegendLabel("lbLegendAV", "AV", ltAntiVirus));
  auto* explanation = new QLabel(
      "Filled quarter: imported    Corner mark: log file present, not imported    Red frame: an import did "
      "not finish");
  explanation->setObjectName("lbLegend");
  explanation->setStyleSheet("color: palette(dark); margin-left: 8px;");
  legend->addWidget(explanation);
  legend->addStretch();
  column->addLayout(legend);

  lstDayImports = new QTreeWidget;
  lstDayImports->setObjectName("lstDayImports");
  lstDayImports->setRootIsDecorated(false);
  lstDayImports->setHeaderLabels({"Log", "File", "Program", "Started", "Ended", "Rows", "Finished", "Days"});
  lstDayImports->setToolTip("The files imported for the selected day");
  // The list is capped at eight text lines of the window's font, header included, so the planner
  // keeps most of the page.
  lstDayImports->setMaximumHeight(fontMetrics().height() * 8);
  // Each column sizes itself to its contents, and the widths follow as rows change.
  lstDayImports->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  column->addWidget(lstDayImports);
  return page;
}

QWidget* Tfrm_Import::createManualPage() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* intro = new QLabel(
      "Import chosen log files of one type into the database. The day of each file is read from its "
      "name; \".zip\" archives let you choose the logs inside.");
  intro->setObjectName("lbManualIntro");
  intro->setWordWrap(true);
  column->addWidget(intro);

  auto* group = new QGroupBox("Log type");
  group->setObjectName("rgLogType");
  auto* types = new QHBoxLayout(group);
  types->setContentsMargins(12, 8, 12, 10);
  types->setSpacing(28);
  // The group is owned by the window rather than placed in a layout; being exclusive, it allows
  // one checked radio button at a time.
  rgLogType = new QButtonGroup(this);
  const char* const names[kLogTypeCount] = {"rbSMTP", "rbPOP3", "rbAntiSpam", "rbAntiVirus"};
  const char* const captions[kLogTypeCount] = {"SMTP", "POP3", "Anti Spam", "Anti Virus"};
  // Each button's id is its index in names and captions, so the checked id is used directly as a
  // log type, as the SMTP default below shows.
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    auto* radio = new QRadioButton(captions[logType]);
    radio->setObjectName(names[logType]);
    rgLogType->addButton(radio, logType);
    types->addWidget(radio);
  }
  types->addStretch();
  // Checking SMTP at the start means the group always has a checked button, and its checked id is
  // never -1.
  rgLogType->button(ltSMTP)->setChecked(true);
  column->addWidget(group);

  chkEmptyTableBeforeImport = new QCheckBox("Delete all table data before import");
  chkEmptyTableBeforeImport->setObjectName("chkEmptyTableBeforeImport");
  column->addWidget(chkEmptyTableBeforeImport);

  auto* buttonRow = new QHBoxLayout;
  btImport = MakeButton("btImport", "Import", style()->standardIcon(QStyle::SP_DialogOpenButton));
  btImport->setMinimumWidth(120);
  buttonRow->addWidget(btImport);
  buttonRow->addStretch();
  column->addLayout(buttonRow);
  column->addStretch();
  // Unlike the settings page, this page is not wrapped in a scroll area.
  return NarrowPage(content);
}

void Tfrm_Import::createPopupMenu() {
  popCal = new QMenu(this);
  popCal->setObjectName("popCal");
  popDeleteDay = popCal->addAction(style()->standardIcon(QStyle::SP_TrashIcon), "Delete day");
  popDeleteDay->setObjectName("popDeleteDay");
  popDeleteAll = popCal->addAction("Delete all");
  popDeleteAll->setObjectName("popDeleteAll");
  popCal->addSeparator();

  // These captions are shared by both submenus; both action arrays are filled by log type index.
  const char* const captions[kLogTypeCount] = {"SMTP", "POP3", "Antispam", "Antivirus"};
  QMenu* popImport = popCal->addMenu(style()->standardIcon(QStyle::SP_ArrowDown), "Import");
  popImport->setObjectName("popImport");
  popImportAll = popImport->addAction("All");
  popImportAll->setObjectName("popImportAll");
  popImport->addSeparator();
  const char* const importNames[kLogTypeCount] = {"popImportSMTP", "popImportPOP3", "popImportAntispam",
                                                  "popImportAntivirus"};
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    popImportType[logType] = popImport->addAction(captions[logType]);
    popImportType[logType]->setObjectName(importNames[logType]);
  }

  QMenu* popOpenFile = popCal->addMenu(style()->standardIcon(QStyle::SP_FileIcon), "Open file");
  popOpenFile->setObjectName("popOpenFile");
  const char* const openNames[kLogTypeCount] = {"popOpenSMTP", "popOpenPOP3", "popOpenAntispam",
                                                "popOpenAntivirus"};
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    popOpenFileType[logType] = popOpenFile->addAction(captions[logType]);
    popOpenFileType[logType]->setObjectName(openNames[logType]);
  }
  // The planner gets the menu, so plnr must already exist, which createControls ensures by
  // building the calendar page first.
  plnr->setPopupMenu(popCal);
}

void Tfrm_Import::createStatusBar() {
  sbImport = new QStatusBar(this);
  sbImport->setObjectName("sbImport");
  sbImport->setSizeGripEnabled(false);
  // Exactly five labels, pnlStatus0 to pnlStatus4, are added in index order from the left.
  for (int i = 0; i < 5; ++i) {
    pnlStatus[i] = new QLabel;
    pnlStatus[i]->setObjectName(QStringLiteral("pnlStatus%1").arg(i));
    pnlStatus[i]->setFixedWidth(kStatusPanelWidth);
    sbImport->addWidget(pnlStatus[i]);
  }
}

}  // namespace kvt
