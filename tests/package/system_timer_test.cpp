// The system timer's service as installed, run the way systemd runs it: its keys read from the
// unit file, its user one that the password database does not know (DynamicUser=, without
// nss-systemd; run as root, a uid of systemd's dynamic range), HOME=/, the state directory made
// for StateDirectory= and named in $STATE_DIRECTORY, its Environment= and its ExecStart=.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMultiMap>
#include <filesystem>

#include "tests/package/installed_package.h"
#include "tests/support/private_user_home.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::RunProcess;
using testing::TInstalledPackage;
using testing::TProcessResult;

// The key=value lines of one section of a unit file; a key may come more than once.
QMultiMap<QString, QString> UnitSection(const QString& fileName, const QString& section) {
  QFile file(fileName);
  QMultiMap<QString, QString> keys;
  if (!file.open(QIODevice::ReadOnly)) return keys;
  QString current;
  for (const QString& raw : QString::fromUtf8(file.readAll()).split('\n')) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) continue;
    if (line.startsWith('[')) {
      current = line.mid(1, line.size() - 2);
    } else if (current == section && line.contains('=')) {
      keys.insert(line.section('=', 0, 0).trimmed(), line.section('=', 1).trimmed());
    }
  }
  return keys;
}

TEST(SystemTimerTest, TheSystemServiceImportsAsSystemdRunsIt) {
  const TInstalledPackage& package = TInstalledPackage::Get();
  ASSERT_EQ(package.error, "") << "the package could not be made";
  const QMultiMap<QString, QString> service =
      UnitSection(package.File("usr/lib/systemd/system/kvtimp@.service"), "Service");
  ASSERT_EQ(service.value("DynamicUser"), "yes");
  ASSERT_EQ(service.value("StateDirectory"), "kvt");
  ASSERT_EQ(service.value("ExecStart"), "kvtimp -c/etc/kvt/%i.cfg");

  testing::TTempDir root;  // stands for /
  const bool asRoot = ::geteuid() == 0;
  const uid_t uid = asRoot ? 61234 : ::getuid();  // within systemd's 61184-65519
  const QString top = QString::fromStdString(root.path().string());
  const QString stateRoot = top + "/var/lib";  // %S
  const QString state = stateRoot + '/' + service.value("StateDirectory");
  QDir().mkpath(state);
  QDir().mkpath(top + "/etc/kvt");
  if (asRoot) {
    // The unit's user owns its state directory and reads the logs and the configuration.
    std::filesystem::permissions(root.path(), std::filesystem::perms(0755));
    ASSERT_EQ(::chown(state.toLocal8Bit().constData(), uid, uid), 0);
  }
  testing::TPrivateUserHome user;
  if (asRoot) std::filesystem::permissions(user.dir.path(), std::filesystem::perms(0755));
  user.SetEntry(uid, uid, std::nullopt);

  const QDate yesterday = QDate::currentDate().addDays(-1);
  const TProcessResult generated =
      RunProcess(KVT_BINARY_DIR "/bench/kvt-generate-logs", {"--out", top + "/logs", "--day", yesterday.toString(Qt::ISODate),
                                                             "--seed", "6", "--smtp", "200", "--pop3", "50",
                                                             "--antispam", "20", "--antivirus", "10"});
  ASSERT_EQ(generated.exitCode, 0) << generated.output.toStdString();
  QFile config(top + "/etc/kvt/nightly.cfg");
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(("[GENERAL]\r\nFILENAME=YESTERDAY\r\nLOGBASEDIR=" + top + "/logs\r\nLOGTYPES=SMTP POP3 AS AV\r\n").toUtf8());
  config.close();

  // What systemd sets for such a service.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"KVT_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"})
    env.remove(name);
  env.insert("HOME", "/");
  env.insert("STATE_DIRECTORY", state);
  for (const QString& assignment : service.values("Environment")) {
    QString value = assignment.section('=', 1);
    value.replace("%S", stateRoot);
    env.insert(assignment.section('=', 0, 0), value);
  }
  ASSERT_EQ(env.value("KVT_HOME"), state);
  user.Apply(env);
  QStringList command = service.value("ExecStart").replace("%i", "nightly").replace("/etc/", top + "/etc/").split(' ');
  command[0] = package.File("usr/bin/" + command[0]);
  if (asRoot)
    command = QStringList{"setpriv", "--reuid=" + QString::number(uid), "--regid=" + QString::number(uid),
                          "--clear-groups", "--"} +
              command;
  const QString program = command.takeFirst();
  const TProcessResult run = RunProcess(program, command, env);
  ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_TRUE(run.Lines().contains("Done.")) << run.output.toStdString();
  EXPECT_TRUE(QFile::exists(state + "/kvt.db"));
  EXPECT_TRUE(QFile::exists(state + "/locks/Tavelin_KVTIMP.lock"));
}

}  // namespace
}  // namespace kvt
