#include "app/shell/file_dialogs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "tests/app/modal_script.h"
#include "tests/app/process_locks.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::TModalScript;

// A folder holding a WAL database this process has open, as the data folder holds kvt.db, and a
// folder beside it.
class FileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.path() / "logs");
    connection.Open(QString::fromStdString("Provider=SQLite;Data Source=" + database()), ssSQLite);
    connection.Execute(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    connection.Execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    locks = testing::DatabaseLocks(database());
    ASSERT_FALSE(testing::LocksHeldOn(database()).empty());
    ASSERT_FALSE(testing::LocksHeldOn(database() + "-shm").empty());
  }

  std::string database() const { return dir.file("kvt.db"); }
  QString folder() const { return QString::fromStdString(dir.path().string()); }

  // Shows the folder in the dialog, then cancels it.
  TModalScript::TStep ShowAndCancel() const {
    return [this](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
      testing::ShowFolderIn(*dialog, folder(), QStringLiteral("logs"));
      dialog->reject();
    };
  }

  testing::TTempDir dir;
  Connection connection;
  std::vector<std::string> locks;
};

TEST_F(FileDialogsTest, EveryChooserShowsTheDatabaseFolderAndLeavesItsLocks) {
  const struct {
    const char* name;
    std::function<QStringList()> choose;
  } choosers[] = {
      {"open", [&] { return QStringList{ChooseOpenFile(nullptr, "Open", folder(), "Config file (*.cfg)")}; }},
      {"open files", [&] { return ChooseOpenFiles(nullptr, "Import", folder(), "All log files (*.log)"); }},
      {"save", [&] { return QStringList{ChooseSaveFile(nullptr, "Save", folder() + "/run.cfg", "*.cfg")}; }},
      {"database", [&] {
         return QStringList{ChooseSaveFile(nullptr, "Database", folder(), "SQLite files (*.db *.sqlite)",
                                           QFileDialog::DontConfirmOverwrite, TFileUse::DatabasePath)};
       }},
      {"folder", [&] { return QStringList{ChooseFolder(nullptr, "Folder", folder())}; }},
  };
  for (const auto& chooser : choosers) {
    SCOPED_TRACE(chooser.name);
    TModalScript script{ShowAndCancel()};
    const QStringList chosen = chooser.choose();
    EXPECT_TRUE(chosen.isEmpty() || chosen == QStringList{QString()});
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_EQ(testing::DatabaseLocks(database()), locks);
  }
  EXPECT_EQ(connection.Query(QStringLiteral("SELECT Count(*) FROM t")).rows.at(0).value(0).toInt(), 1);
}

TEST_F(FileDialogsTest, ADatabaseFileOfThisProcessIsRefusedWhereItsBytesWouldBeRead) {
  const QString file = QString::fromStdString(database());
  EXPECT_TRUE(ProcessLocksFile(file));
  EXPECT_TRUE(ProcessLocksFile(file + "-shm"));
  EXPECT_FALSE(ProcessLocksFile(QString::fromStdString(dir.write("run.cfg", "[GENERAL]\r\n"))));
  EXPECT_FALSE(ProcessLocksFile(folder())) << "a folder is no file";
  {
    // The activity log is written under flock, which a close elsewhere leaves alone: it stays readable.
    const std::string log = dir.write("KVT20261214.log", "06:00:00: started\r\n");
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(ProcessLocksFile(QString::fromStdString(log)));
    ::close(fd);
  }

  const auto choose = [&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(file);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own, which checks the choice
    modal->setProperty("kvtScriptHandled", false);  // it comes back after the message
  };
  {
    TModalScript refused{choose, TModalScript::Accept(), TModalScript::Reject()};
    EXPECT_EQ(ChooseOpenFile(nullptr, "Open", folder(), QString()), QString());
    EXPECT_EQ(refused.unexpected, 0);
    ASSERT_EQ(refused.texts.size(), 1);
    EXPECT_EQ(refused.texts[0], "The file \"" + file + "\" is open in KVT (a database file); choose another file.");
  }

  // A data source's file is handed to the driver, which opens it as SQLite does.
  TModalScript named{choose};
  EXPECT_EQ(ChooseSaveFile(nullptr, "Database", folder(), QString(), QFileDialog::DontConfirmOverwrite,
                           TFileUse::DatabasePath),
            file);
  EXPECT_EQ(named.unexpected, 0);
  EXPECT_EQ(testing::DatabaseLocks(database()), locks);
}

// Qt's own choosers read the files they list (and the desktop's run inside this process too):
// every chooser of the application is made by app/shell/file_dialogs.
TEST(FileChoosers, AreAllMadeByTheSharedFunctions) {
  const QRegularExpression forbidden(
      QStringLiteral(R"(QFileDialog::get|QFileSystemModel|QFileIconProvider|mimeTypeForFile|QFileDialog\s+\w+\s*[({])"));
  QStringList found;
  QDirIterator files(QStringLiteral(KVT_SOURCE_DIR "/app"), {"*.cpp", "*.h"}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    if (path.contains(QLatin1String("/shell/file_dialogs."))) continue;
    QFile source(path);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString text = QString::fromUtf8(source.readAll());
    for (auto match = forbidden.globalMatch(text); match.hasNext();) {
      const QRegularExpressionMatch hit = match.next();
      // A dialog built by hand is fine once PrepareFileDialog has made it.
      if (hit.captured().startsWith(QLatin1String("QFileDialog ")) && text.contains(QLatin1String("PrepareFileDialog(")))
        continue;
      found << path.mid(path.indexOf(QLatin1String("/app/")) + 1) + ": " + hit.captured();
    }
  }
  EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

}  // namespace
}  // namespace kvt
