// The unpacked package's programs run as installed ones: a day imported, reported on, and the
// desktop application started, each with data folders of their own.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include "tests/package/installed_package.h"
#include "tests/support/private_user_home.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::RunProcess;
using testing::TInstalledPackage;
using testing::TProcessResult;

QByteArray FileBytes(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class InstalledProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(package().error, "") << "the package could not be made";
    QDir().mkpath(folder("runtime"));
    QFile::setPermissions(folder("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  static const TInstalledPackage& package() { return TInstalledPackage::Get(); }
  QString folder(const char* name) const { return QString::fromStdString(work.file(name)); }

  // A private home: no file of the user running the tests is read or written.
  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"KVT_HOME", "KVT_DEFAULTS_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) env.remove(name);
    env.insert("HOME", folder("home"));
    env.insert("XDG_RUNTIME_DIR", folder("runtime"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    user.Apply(env);  // the per-user locks too
    return env;
  }

  testing::TTempDir work;
  testing::TPrivateUserHome user;
};

TEST_F(InstalledProgramsTest, KvtimpImportsAGeneratedDayAndKvtreportReportsIt) {
  const QDate yesterday = QDate::currentDate().addDays(-1);
  const TProcessResult generated =
      RunProcess(KVT_BINARY_DIR "/bench/kvt-generate-logs",
                 {"--out", folder("logs"), "--day", yesterday.toString(Qt::ISODate), "--seed", "22", "--smtp", "300",
                  "--pop3", "100", "--antispam", "50", "--antivirus", "20"});
  ASSERT_EQ(generated.exitCode, 0) << generated.output.toStdString();

  // The report covers the anti-spam section only: the others look up host names of the made-up
  // addresses, and the tests send nothing off the machine.
  const QString database = folder("data") + "/kvt.db";
  const QString config = folder("nightly.cfg");
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(("[GENERAL]\r\nDSN=Provider=SQLite;Data Source=" + database +
              "\r\nSQLSYNTAX=SQLITE\r\nFILENAME=YESTERDAY\r\nLOGBASEDIR=" + folder("logs") +
              "\r\nLOGTYPES=SMTP POP3 AS AV\r\n\r\n[STATS]\r\nLOGTYPES=AS\r\n")
                 .toUtf8());
  file.close();

  QProcessEnvironment env = environment();
  env.insert("KVT_HOME", folder("data"));
  const TProcessResult import = RunProcess(package().File("usr/bin/kvtimp"), {"-c" + config}, env);
  ASSERT_EQ(import.exitCode, 0) << import.output.toStdString();
  EXPECT_TRUE(import.Lines().contains("Done.")) << import.output.toStdString();
  // The report definitions came from the package's share folder.
  EXPECT_EQ(FileBytes(folder("data") + "/reports.xml"), FileBytes(package().File("usr/share/kvt/reports.xml")));
  EXPECT_TRUE(QFile::exists(folder("data") + "/stat" + QDate::currentDate().toString(Qt::ISODate) + ".html"));

  const TProcessResult report = RunProcess(
      package().File("usr/bin/kvtreport"),
      {"global", "--dsn", "Provider=SQLite;Data Source=" + database, "--syntax", "SQLite", "--format", "csv"}, env);
  ASSERT_EQ(report.exitCode, 0) << report.output.toStdString();
  // A title line and the day's slots.
  const QStringList lines = report.Lines();
  ASSERT_GE(lines.size(), 2) << report.output.toStdString();
  EXPECT_TRUE(lines.filter(yesterday.toString(Qt::ISODate)).size() > 0) << report.output.toStdString();
}

// Root can write /usr/bin; an installed program keeps its files in the user's data folder all the same.
TEST_F(InstalledProgramsTest, WithoutKvtHomeTheUsersDataFolderIsUsed) {
  const QStringList before = package().Files();
  const TProcessResult usage = RunProcess(package().File("usr/bin/kvtimp"), {}, environment());
  ASSERT_EQ(usage.exitCode, 0) << usage.output.toStdString();
  const QString dataFolder = folder("home") + "/.local/share/kvt";
  EXPECT_EQ(QDir(dataFolder).entryList({"kvtimp*.log"}, QDir::Files).size(), 1) << "no activity log in " << dataFolder.toStdString();
  EXPECT_EQ(package().Files(), before);
}

// Qt creates a window's accessibility entry at its first show and logs it, with its place on the
// screen only while it is visible: the one sign of a shown window an offscreen program gives.
constexpr const char* kShowLogging = "qt.accessibility.cache.debug=true";
constexpr const char* kMainWindowShown = "obj=kvt::Tfrm_Main\\([^)]*name = \"frm_Main\"\\)rect=";

TEST_F(InstalledProgramsTest, KvtStartsOffscreenUntilItsMainWindowShows) {
  QProcessEnvironment env = environment();
  env.insert("KVT_HOME", folder("data"));
  env.insert("XDG_CONFIG_HOME", folder("config"));
  env.insert("QT_LOGGING_RULES", kShowLogging);
  QProcess kvt;
  kvt.setProcessEnvironment(env);
  kvt.setProcessChannelMode(QProcess::MergedChannels);
  kvt.start(package().File("usr/bin/KVT"), {});
  ASSERT_TRUE(kvt.waitForStarted()) << kvt.errorString().toStdString();
  QString output;
  const QRegularExpression shown(kMainWindowShown);
  for (int waited = 0; waited < 60000 && !output.contains(shown) && kvt.state() == QProcess::Running; waited += 100) {
    kvt.waitForReadyRead(100);
    output += QString::fromUtf8(kvt.readAll());
  }
  const bool running = kvt.state() == QProcess::Running;
  kvt.kill();
  kvt.waitForFinished();
  EXPECT_TRUE(running) << "KVT ended:\n" << output.toStdString();
  EXPECT_TRUE(output.contains(shown)) << output.toStdString();
  // The WhoIs services came from the package's share folder.
  EXPECT_EQ(FileBytes(folder("data") + "/kvt.cfg"), FileBytes(package().File("usr/share/kvt/kvt.cfg")));
}

}  // namespace
}  // namespace kvt
