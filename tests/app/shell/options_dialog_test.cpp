/*
 * Checks the options dialog that edits the data module's domain list. The dialog opens on the
 * method stored in DomainList. OK writes the radio choice and both text fields back into
 * DomainList and the user settings, and reloads the list. Cancel writes nothing.
 */
#include "app/shell/options_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>

#include "app/shell/data_module.h"

namespace kvt {
namespace {

class OptionsDialogTest : public ::testing::Test {
 protected:
  // Clearing settings lets the cancel test check that the "DomainGetMethod" key is absent.
  void SetUp() override { OpenUserSettings()->clear(); }

  template <typename T>
  static T* control(Tfrm_Options& dialog, const char* name) {
    T* found = dialog.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  TDM dataModule;
};

TEST_F(OptionsDialogTest, OpensOnTheStoredMethod) {
  dataModule.DomainList.SetMethod(dgmFile);
  dataModule.DomainList.SetFileName("/srv/domains.txt");
  Tfrm_Options dialog;
  EXPECT_TRUE(control<QRadioButton>(dialog, "rbFile")->isChecked());
  EXPECT_EQ(control<QLineEdit>(dialog, "txtFile")->text(), "/srv/domains.txt");
}

// Both fields are stored even though only one belongs to the chosen method, so "unused.txt" ends
// up as the file name. The method is saved as an integer, and an empty URL yields a list of zero
// entries.
TEST_F(OptionsDialogTest, OkStoresTheMethodAndTheFieldsAsTyped) {
  Tfrm_Options dialog;
  EXPECT_TRUE(control<QRadioButton>(dialog, "rbNone")->isChecked());
  control<QRadioButton>(dialog, "rbURL")->setChecked(true);
  control<QLineEdit>(dialog, "txtURL")->clear();
  control<QLineEdit>(dialog, "txtFile")->setText("unused.txt");
  dialog.btOKClick();

  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dataModule.DomainList.Method(), dgmURL);
  EXPECT_EQ(dataModule.DomainList.URL(), "");
  EXPECT_EQ(dataModule.DomainList.FileName(), "unused.txt");
  EXPECT_EQ(OpenUserSettings()->value("DomainGetMethod").toInt(), dgmURL);
  EXPECT_EQ(dataModule.DomainList.Count(), 0) << "an empty address loads an empty list";
}

// After reject() the method is still dgmNone, the URL is still empty and no settings key exists,
// so nothing typed was kept.
TEST_F(OptionsDialogTest, CancelChangesNothing) {
  Tfrm_Options dialog;
  control<QRadioButton>(dialog, "rbAPI")->setChecked(true);
  control<QLineEdit>(dialog, "txtURL")->setText("http://example.invalid/list");
  dialog.reject();
  EXPECT_EQ(dataModule.DomainList.Method(), dgmNone);
  EXPECT_EQ(dataModule.DomainList.URL(), "");
  EXPECT_FALSE(OpenUserSettings()->contains("DomainGetMethod"));
}

}  // namespace
}  // namespace kvt
