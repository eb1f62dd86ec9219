/*
 * Tests TLocalizer, the singleton that reads config.lng from the data folder and translates
 * windows and messages from it. Each test begins and ends with no file and nothing loaded, writes
 * XML through useLanguageFile, then builds a window and checks its texts. Sample windows are
 * checked after LocalizeForm; application windows are translated as they are built. A form element
 * is matched to a window by its class name and a control by its object name, with element,
 * attribute and ID names in any case. Attributes set captions, hints, geometry, combo items and
 * grid columns, and reload cases cover a changed file, a missing file and a broken file.
 */
#include "app/shell/localizer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

#include "app/shell/data_module.h"
#include "app/shell/main_window.h"
#include "app/shell/options_dialog.h"

namespace kvt {
namespace {

// A window with one control of each kind the language file translates.
class Tfrm_LngSample : public QWidget {
  Q_OBJECT

 public:
  // Each control's object name is the ID the language file uses for it. The combo starts at index
  // 1 so a test can check that translation keeps the selection.
  Tfrm_LngSample() {
    setWindowTitle("Sample");
    lbName = new QLabel("Name", this);
    lbName->setObjectName("lbName");
    btRun = new QPushButton("Run", this);
    btRun->setObjectName("btRun");
    txtIP = new QLineEdit(this);
    txtIP->setObjectName("txtIP");
    cmbPeriod = new QComboBox(this);
    cmbPeriod->setObjectName("cmbPeriod");
    cmbPeriod->addItems({"Hour", "Day", "Week"});
    cmbPeriod->setCurrentIndex(1);
    grd = new QTableWidget(0, 3, this);
    grd->setObjectName("grd");
    grd->setHorizontalHeaderLabels({"Domain", "Count", "Size"});
    popGrid = new QMenu(this);
    popGrid->setObjectName("popGrid");
    mnuCopy = popGrid->addAction("Copy");
    mnuCopy->setObjectName("mnuCopy");
    mnuCopyAllData = popGrid->addAction("Copy all data");
    mnuCopyAllData->setObjectName("mnuCopyAllData");
    // A dialog of this window is a window of its own, translated by its own element.
    inner = new QDialog(this);
    auto* innerRun = new QPushButton("Run", inner);
    // This button has the same object name as the window's own button, so a translation that
    // reached into the dialog would show here.
    innerRun->setObjectName("btRun");
  }

  // Text of a grid column's title, used by the checks of the Fields element.
  QString header(int column) const { return grd->horizontalHeaderItem(column)->text(); }

  QLabel* lbName;
  QPushButton* btRun;
  QLineEdit* txtIP;
  QComboBox* cmbPeriod;
  QTableWidget* grd;
  QMenu* popGrid;
  QAction* mnuCopy;
  QAction* mnuCopyAllData;
  QDialog* inner;
};

// Every case starts as a program without "config.lng" does.
class LocalizerTest : public ::testing::Test {
 protected:
  // Clears before each test as well, so no file or translation from an earlier run remains.
  void SetUp() override { TearDown(); }
  void TearDown() override {
    QFile::remove(TLocalizer::languageFileName());
    TLocalizer::instance().unloadLanguageFile();
  }

  // Writes "config.lng" into the data folder and reads it as the program does.
  QString useLanguageFile(const QByteArray& xml) {
    QFile file(TLocalizer::languageFileName());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml);
    file.close();
    // Returns the loader's error text, which is empty when the file was read without error.
    return TLocalizer::instance().loadLanguageFile();
  }
};

TEST_F(LocalizerTest, AWindowWithoutElementStaysEnglish) {
  ASSERT_EQ(useLanguageFile(R"(<?xml version="1.0" encoding="UTF-8"?>
<lang><FORMS><form ID="Tfrm_Main" CAPTION="Analizzatore"><rbNone caption="Nessuno"/></form></FORMS></lang>)"),
            "");
  TDM dataModule;
  Tfrm_Options options;
  // The file has an element only for Tfrm_Main, so the options window keeps its English title and
  // texts even though that element names a control rbNone.
  EXPECT_EQ(options.windowTitle(), "Options");
  EXPECT_EQ(options.findChild<QRadioButton*>("rbNone")->text(), "None");
  EXPECT_EQ(options.findChild<QLabel*>("lbMethod")->text(), "Select the method used to obtain local domains");
}

TEST_F(LocalizerTest, AnElementWithoutCaptionBlanksTheCaptionAndTranslatesControls) {
  // Element and attribute names in any letter case; IDs too.
  useLanguageFile(R"(<lang><forms><Form id="tfrm_lngsample">
  <ctl ID="lbName" CAPTION="Nome"/>
  <ctl ID="btrun" caption="Esegui" hint="Avvia la ricerca"/>
  <ctl ID="txtIP" hint="Dall'indirizzo IP" unknown="ignored"/>
  <ctl ID="mnuCopy" CAPTION="Copia"/>
  <ctl ID="mnuCopyAllData"/>
  <ctl ID="popGrid" CAPTION="Griglia"/>
</Form></forms></lang>)");
  Tfrm_LngSample window;
  LocalizeForm(&window);
  // The form element has no CAPTION, so the title becomes empty instead of staying "Sample".
  EXPECT_EQ(window.windowTitle(), "");
  EXPECT_EQ(window.lbName->text(), "Nome");
  EXPECT_EQ(window.btRun->text(), "Esegui");
  EXPECT_EQ(window.btRun->toolTip(), "Avvia la ricerca");
  // The unknown attribute on txtIP is ignored; only its hint applies.
  EXPECT_EQ(window.txtIP->toolTip(), "Dall'indirizzo IP");
  EXPECT_EQ(window.mnuCopy->text(), "Copia");
  EXPECT_EQ(window.mnuCopyAllData->text(), "") << "a menu item element without CAPTION blanks the item";
  // A popup menu's caption goes to its title.
  EXPECT_EQ(window.popGrid->title(), "Griglia");
  EXPECT_EQ(window.inner->findChild<QPushButton*>("btRun")->text(), "Run") << "the dialog is another window";

  // Applying again changes nothing more.
  LocalizeForm(&window);
  EXPECT_EQ(window.btRun->text(), "Esegui");
}

TEST_F(LocalizerTest, DimensionsApplyAndABadNumberIsSkipped) {
  useLanguageFile(R"(<lang><FORMS><f ID="Tfrm_LngSample" CAPTION="Esempio">
  <c ID="btRun" left="12" top="30" width="140" height="abc"/>
</f></FORMS></lang>)");
  Tfrm_LngSample window;
  const int height = window.btRun->height();
  LocalizeForm(&window);
  EXPECT_EQ(window.windowTitle(), "Esempio");
  // left, top and width apply, but "abc" is not a number, so the height measured before localizing
  // stays.
  EXPECT_EQ(window.btRun->geometry(), QRect(12, 30, 140, height));
}

TEST_F(LocalizerTest, ATranslatedComboItemKeepsTheSelection) {
  useLanguageFile(R"(<lang><FORMS><f ID="Tfrm_LngSample">
  <c ID="cmbPeriod"><Strings><s ID="1" value="Giorno"/><s ID="7" value="none"/></Strings></c>
</f></FORMS></lang>)");
  Tfrm_LngSample window;
  LocalizeForm(&window);
  // Strings entries address combo items by index: 1 replaces "Day", while 7 is past the end and
  // changes nothing.
  EXPECT_EQ(window.cmbPeriod->currentIndex(), 1);
  EXPECT_EQ(window.cmbPeriod->currentText(), "Giorno");
  EXPECT_EQ(window.cmbPeriod->itemText(0), "Hour");
  EXPECT_EQ(window.cmbPeriod->count(), 3);
}

TEST_F(LocalizerTest, GridFieldsSetColumnTitlesAndWidths) {
  useLanguageFile(R"(<lang><FORMS><f ID="Tfrm_LngSample">
  <c ID="grd"><Fields><c ID="0" caption="Dominio" width="150"/><c ID="2" caption="Dimensione"/></Fields></c>
</f></FORMS></lang>)");
  Tfrm_LngSample window;
  LocalizeForm(&window);
  // Fields entries address columns by index: column 1 has no entry and keeps "Count", and column 2
  // gets only a title.
  EXPECT_EQ(window.header(0), "Dominio");
  EXPECT_EQ(window.header(1), "Count");
  EXPECT_EQ(window.header(2), "Dimensione");
  // width sets the column's section size in pixels.
  EXPECT_EQ(window.grd->horizontalHeader()->sectionSize(0), 150);
}

TEST_F(LocalizerTest, AStringsEntryReplacesAMessageAndItsRemovalRestoresIt) {
  const QString builtIn = "Import process cancelled by user.";
  useLanguageFile(R"(<lang><FORMS><f ID="Tfrm_Import">
  <STRINGS><s ID="sImportAborted" VALUE="Importazione annullata."/></STRINGS>
</f><f ID="Tfrm_LngSample" CAPTION="Esempio"/></FORMS></lang>)");
  // LocalizedString takes the window class, the message ID and the built-in text to fall back on.
  EXPECT_EQ(LocalizedString("Tfrm_Import", "sImportAborted", builtIn), "Importazione annullata.");
  EXPECT_EQ(LocalizedString("Tfrm_Main", "sImportAborted", builtIn), builtIn)
      << "messages belong to a window class";

  Tfrm_LngSample window;
  window.show();
  // Ctrl+F9 after the translator removed the entry and renamed the window.
  QFile file(TLocalizer::languageFileName());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(
      R"(<lang><FORMS><f ID="Tfrm_Import"><STRINGS/></f><f ID="Tfrm_LngSample" CAPTION="Prova"/></FORMS></lang>)");
  file.close();
  // reloadAndLocalize reads the file again and returns empty on success. The emptied STRINGS
  // element brings back the built-in message, and the shown window is translated anew.
  EXPECT_EQ(TLocalizer::instance().reloadAndLocalize(), "");
  EXPECT_EQ(LocalizedString("Tfrm_Import", "sImportAborted", builtIn), builtIn);
  EXPECT_EQ(window.windowTitle(), "Prova") << "open windows are translated again";
}

TEST_F(LocalizerTest, TheMainWindowsMenusAndButtonsAreFoundByName) {
  useLanguageFile(R"(<lang><FORMS><f ID="Tfrm_Main" CAPTION="Analizzatore di log">
  <c ID="mnuFile" CAPTION="&amp;Archivio"/>
  <c ID="mnuImportLogs" CAPTION="Importa i log"/>
  <c ID="tlbImport" caption="Importa" hint="Importa i log del server"/>
</f></FORMS></lang>)");
  TDM dataModule;
  Tfrm_Main window(nullptr, false);
  EXPECT_EQ(window.windowTitle(), "Analizzatore di log");
  // The &amp; in the XML arrives as a plain &, kept in the menu title.
  EXPECT_EQ(window.findChild<QMenu*>("mnuFile")->title(), "&Archivio");
  EXPECT_EQ(window.findChild<QAction*>("mnuImportLogs")->text(), "Importa i log");
  EXPECT_EQ(window.findChild<QToolButton*>("tlbImport")->text(), "Importa");
  EXPECT_EQ(window.findChild<QToolButton*>("tlbImport")->toolTip(), "Importa i log del server");
  // mnuExit has no element, so it keeps its English text.
  EXPECT_EQ(window.findChild<QAction*>("mnuExit")->text(), "&Exit");
}

TEST_F(LocalizerTest, AReloadWithoutTheFileKeepsTheTranslationInUse) {
  useLanguageFile(R"(<lang><FORMS><f ID="Tfrm_Import">
  <STRINGS><s ID="sImportAborted" VALUE="Importazione annullata."/></STRINGS>
</f><f ID="Tfrm_LngSample" CAPTION="Esempio"/></FORMS></lang>)");
  Tfrm_LngSample window;
  window.show();
  LocalizeForm(&window);
  // Ctrl+F9 while the translator's file is away (deleted, or being saved by replacement).
  ASSERT_TRUE(QFile::remove(TLocalizer::languageFileName()));
  EXPECT_EQ(TLocalizer::instance().reloadAndLocalize(), "");
  EXPECT_EQ(LocalizedString("Tfrm_Import", "sImportAborted", "built-in"), "Importazione annullata.");
  EXPECT_EQ(window.windowTitle(), "Esempio");
  EXPECT_FALSE(TLocalizer::instance().document().isEmpty());
}

TEST_F(LocalizerTest, ASyntaxErrorIsReportedAndKeepsWhatWasRead) {
  // The CAPTION quote is never closed, so parsing fails partway through; an error comes back, yet
  // the Tfrm_Import entry read before the break is kept.
  const QString error = useLanguageFile(R"(<lang><FORMS><f ID="Tfrm_Import">
  <STRINGS><s ID="sImportAborted" VALUE="Annullata."/></STRINGS></f>
  <f ID="Tfrm_Main" CAPTION="broken></FORMS></lang>)");
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(LocalizedString("Tfrm_Import", "sImportAborted", "x"), "Annullata.");
}

TEST_F(LocalizerTest, NoFileMeansNoTranslation) {
  // A missing file is not an error: loading returns empty and the document stays empty, so windows
  // and messages keep their built-in text.
  EXPECT_EQ(TLocalizer::instance().loadLanguageFile(), "");
  EXPECT_TRUE(TLocalizer::instance().document().isEmpty());
  Tfrm_LngSample window;
  LocalizeForm(&window);
  EXPECT_EQ(window.windowTitle(), "Sample");
  EXPECT_EQ(LocalizedString("Tfrm_Import", "sImportAborted", "built-in"), "built-in");
}

}  // namespace
}  // namespace kvt

#include "localizer_test.moc"
