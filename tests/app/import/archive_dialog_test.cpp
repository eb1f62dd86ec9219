/*
 * Checks how log entries are listed from zip archives and how the archive entry dialog is used.
 * `WriteZip` builds real archives with libzip so `ListArchiveLogs` can be run against known
 * entries and orders, including a file that is not a zip and a missing path. The dialog tests
 * share a fixture whose `TDialogMessageRecorder` captures the refusal messages instead of showing
 * boxes. Where a dialog runs modally, a zero-delay `QTimer` callback acts on it from inside its
 * own event loop.
 */
#include "app/import/archive_dialog.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <string>
#include <utility>
#include <vector>

#include "core/kvt_error.h"
#include "tests/app/dialog_message_recorder.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// Writes a zip archive with the entries in the given order.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  // `ZIP_TRUNCATE` replaces any file already at the path, and `error` gets libzip's code when the
  // open fails. A failed `ASSERT` here only returns from this helper, not from the calling test.
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr) << "zip_open " << error;
  for (const auto& [name, bytes] : entries) {
    // The last argument 0 leaves `bytes` owned by the caller, and libzip reads it only when the
    // archive is closed; the `entries` reference stays valid until then.
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    ASSERT_NE(source, nullptr);
    // `ZIP_FL_OVERWRITE` makes a repeated name replace the earlier entry instead of failing.
    ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE), 0) << zip_strerror(zip);
  }
  // The entries are only written when the archive is closed, so a write failure shows up here.
  ASSERT_EQ(zip_close(zip), 0) << zip_strerror(zip);
}

// Of the seven entries only three are kept: `b.txt` has another extension, `c.LOG` is upper case,
// `old/` is a folder and `d.log.bak` does not end in `.log`. `s20050102.log` stays ahead of
// `a.log`, so the result keeps the archive order rather than sorting.
TEST(ArchiveLogsTest, OnlyLowerCaseLogEntriesInArchiveOrder) {
  testing::TTempDir folder;
  const std::string archive = folder.file("logs.zip");
  WriteZip(archive, {{"s20050102.log", "x"},
                     {"a.log", "x"},
                     {"b.txt", "x"},
                     {"c.LOG", "x"},
                     {"old/", ""},
                     {"old/p20050101.log", "x"},
                     {"d.log.bak", "x"}});
  EXPECT_EQ(ListArchiveLogs(QString::fromStdString(archive)),
            QStringList({"s20050102.log", "a.log", "old/p20050101.log"}));
}

TEST(ArchiveLogsTest, AnUnreadableArchiveRaisesTheZipReadersError) {
  testing::TTempDir folder;
  const std::string notAZip = folder.write("logs.zip", "this is not a zip archive");
  // Both cases must throw `TError`. `rfind` with position 0 only matches at the start, so this
  // checks the message's prefix and lets the zip reader's own text follow it.
  for (const std::string& archive : {notAZip, folder.file("missing.zip")}) {
    SCOPED_TRACE(archive);
    try {
      ListArchiveLogs(QString::fromStdString(archive));
      ADD_FAILURE() << "no error";
    } catch (const TError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("Cannot open archive \"" + archive + "\". ", 0), 0u)
          << error.what();
    }
  }
}

class ArchiveDialogTest : public ::testing::Test {
 protected:
  QListWidget& list(Tfrm_ZIPfiles& dialog) { return *dialog.findChild<QListWidget*>("lstFiles"); }

  // Lives for each test, so every message the dialog would show is recorded instead.
  testing::TDialogMessageRecorder recorder;
};

TEST_F(ArchiveDialogTest, EntriesStartTicked) {
  Tfrm_ZIPfiles dialog({"a.log", "b.log"});
  EXPECT_EQ(dialog.windowTitle(), "Contenuto file ZIP");
  ASSERT_EQ(list(dialog).count(), 2);
  // Every entry starts ticked, and `checkedEntries` follows the items' current check state.
  EXPECT_EQ(dialog.checkedEntries(), QStringList({"a.log", "b.log"}));
  list(dialog).item(0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(dialog.checkedEntries(), QStringList({"b.log"}));
}

TEST_F(ArchiveDialogTest, OKNeedsATickedEntry) {
  const QStringList entries = {"a.log", "b.log", "c.log"};
  struct Case {
    const char* name;
    QStringList entries;
    void (*act)(Tfrm_ZIPfiles&);
    // An empty `chosen` means OK must show the error and leave the dialog open.
    QStringList chosen;  // empty: "OK" is refused
  } const cases[] = {
      {"all ticked", entries, [](Tfrm_ZIPfiles&) {}, entries},
      {"revert on all ticked", entries, [](Tfrm_ZIPfiles& d) { d.mnuRevertSelectionClick(); }, {}},
      {"unselect all", entries, [](Tfrm_ZIPfiles& d) { d.mnuUnselectAllClick(); }, {}},
      {"unselect then select all", entries,
       [](Tfrm_ZIPfiles& d) {
         d.mnuUnselectAllClick();
         d.mnuSelectAllClick();
       },
       entries},
      {"one unticked, then reverted",
       entries,
       [](Tfrm_ZIPfiles& d) {
         d.findChild<QListWidget*>("lstFiles")->item(1)->setCheckState(Qt::Unchecked);
         // Only `b.log` was unticked, so reverting flips every item and leaves `b.log` as the only
         // ticked entry.
         d.mnuRevertSelectionClick();
       },
       {"b.log"}},
      {"an archive without logs", {}, [](Tfrm_ZIPfiles&) {}, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Cleared per case so the size checks count only this case's messages.
    recorder.messages.clear();
    Tfrm_ZIPfiles dialog(test.entries);
    // Shown so that `isVisible` can tell whether a refused OK kept the dialog open.
    dialog.show();
    test.act(dialog);
    dialog.btOKClick();
    if (test.chosen.isEmpty()) {
      ASSERT_EQ(recorder.messages.size(), 1u);
      EXPECT_EQ(recorder.messages[0].text, "You have to choose at least one file.");
      EXPECT_EQ(recorder.messages[0].icon, QMessageBox::Critical);
      EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
      EXPECT_NE(dialog.result(), QDialog::Accepted);
    } else {
      EXPECT_TRUE(recorder.messages.empty());
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(dialog.checkedEntries(), test.chosen);
    }
  }
}

TEST_F(ArchiveDialogTest, ChooseArchiveEntriesGivesTheTickedEntriesOnOK) {
  // Starts with a value that must be replaced, so the check proves the list was overwritten.
  QStringList chosen = {"stale"};
  // Runs once the modal loop of `ChooseArchiveEntries` is up, finds that dialog as the active
  // modal widget, unticks `a.log` and presses OK.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<Tfrm_ZIPfiles*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QListWidget*>("lstFiles")->item(0)->setCheckState(Qt::Unchecked);
    dialog->btOKClick();
  });
  EXPECT_TRUE(ChooseArchiveEntries(nullptr, {"a.log", "b.log"}, chosen));
  EXPECT_EQ(chosen, QStringList({"b.log"}));

  // Closing the dialog instead of pressing OK must make the call return false.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_FALSE(ChooseArchiveEntries(nullptr, {"a.log"}, chosen)) << "cancelled";
}

}  // namespace
}  // namespace kvt
