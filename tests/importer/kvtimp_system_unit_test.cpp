// kvtimp as the system timer's unit runs it (packaging/systemd/system/kvtimp@.service): a user of
// its own that the password database does not know, or knows with the home "/", HOME=/, and the
// data folder in the state directory that systemd makes for StateDirectory= and names in
// $STATE_DIRECTORY. Run as root, the test hands kvtimp a uid of systemd's dynamic range.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "core/named_mutex.h"
#include "db/connection.h"
#include "tests/importer/kvtimp_runner.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;
using testing::TKvtimpHome;
using testing::TKvtimpResult;

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string Describe(const TKvtimpResult& r) {
  return "exit " + std::to_string(r.exitCode) + "\n" + r.output.toStdString() + r.errors.toStdString();
}

class KvtimpSystemUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (asRoot()) {
      // The unit's user reads the logs and the configuration and owns its state directory.
      // and the stand-in password database.
      fs::permissions(home.dir.path(), fs::perms(0755));
      fs::permissions(home.user.dir.path(), fs::perms(0755));
      ASSERT_EQ(::chown(state().c_str(), kDynamicUid, kDynamicUid), 0) << std::strerror(errno);
    }
    home.CopyFixtureDay(LocalToday() - 1);
    config = home.WriteConfig("nightly.cfg", {"[GENERAL]", "FILENAME=YESTERDAY", "LOGBASEDIR=" + home.LogFolder(),
                                              "LOGTYPES=SMTP POP3 AS AV"});
  }

  static bool asRoot() { return ::geteuid() == 0; }
  uid_t unitUid() const { return asRoot() ? kDynamicUid : ::getuid(); }
  // The unit's state directory, /var/lib/kvt (StateDirectory=kvt, KVT_HOME=%S/kvt).
  std::string state() const {
    const std::string folder = home.Folder() + "state";
    fs::create_directories(folder);
    return folder;
  }
  std::string lockFile() const { return state() + "/locks/Tavelin_KVTIMP.lock"; }

  // The environment systemd gives the unit's process; without a state directory when unset.
  QProcessEnvironment unitEnvironment(bool stateDirectory = true) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "KVT_HOME"})
      env.remove(name);
    env.insert("HOME", "/");
    env.insert("KVT_HOME", Q(state()));
    if (stateDirectory) env.insert("STATE_DIRECTORY", Q(state()));
    home.user.Apply(env);
    return env;
  }

  // Runs kvtimp as the unit would: as its user, in its environment.
  TKvtimpResult run(const QProcessEnvironment& env) const {
    QStringList arguments{"-c" + Q(config)};
    QString program = TKvtimpHome::Program();
    if (asRoot()) {
      // setpriv starts kvtimp; the preload reaches both.
      const QString id = QString::number(kDynamicUid);
      arguments = QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", program} + arguments;
      program = "setpriv";
    }
    return testing::RunKvtimpProcess(program, arguments, env, "/");
  }

  int smtpRows() const {
    Connection db;
    db.SetReadOnly(true);
    db.Open(Q("Provider=SQLite;Data Source=" + state() + "/kvt.db"), ssSQLite);
    return db.Query("SELECT COUNT(*) FROM smtp").rows.at(0).at(0).toInt();
  }

  static constexpr uid_t kDynamicUid = 61234;  // within systemd's 61184-65519
  TKvtimpHome home;
  std::string config;
};

TEST_F(KvtimpSystemUnitTest, ImportsWithTheLockInTheStateDirectory) {
  const struct {
    const char* name;
    std::optional<std::string> home;
  } users[] = {
      {"no password entry", std::nullopt},
      {"nss-systemd's entry with the home /", std::string("/")},
      {"a system user whose home does not exist", std::string("/nonexistent")},
  };
  int rowsBefore = 0;
  for (const auto& user : users) {
    SCOPED_TRACE(user.name);
    home.user.SetEntry(unitUid(), unitUid(), user.home);
    const TKvtimpResult r = run(unitEnvironment());
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_TRUE(r.HasLine("Done.")) << Describe(r);
    EXPECT_TRUE(fs::exists(lockFile()));
    EXPECT_EQ(fs::status(state() + "/locks").permissions(), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists("/.local/state/kvt/Tavelin_KVTIMP.lock"));
    const int rows = smtpRows();
    if (rowsBefore == 0) EXPECT_GT(rows, 0);
    else EXPECT_EQ(rows, rowsBefore) << "the day is imported once";
    rowsBefore = rows;
  }

  // Two runs of the unit meet on one lock.
  NamedMutex running("Tavelin:KVTIMP", state() + "/locks");
  ASSERT_TRUE(running.TryLock());
  const TKvtimpResult second = run(unitEnvironment());
  EXPECT_EQ(second.exitCode, 1) << Describe(second);
  EXPECT_TRUE(second.output.contains("ERROR:System Error.  Code: " + QString::number(EWOULDBLOCK) + "."))
      << Describe(second);
}

// A user with a home of its own keeps its lock there even inside a unit with a state directory:
// its cron and desktop runs meet on that file.
TEST_F(KvtimpSystemUnitTest, AUserWithAHomeKeepsItsLockThere) {
  const std::string userHome = home.Folder() + "user-home";
  fs::create_directories(userHome);
  if (asRoot()) {
    ASSERT_EQ(::chown(userHome.c_str(), kDynamicUid, kDynamicUid), 0);
  }
  home.user.SetEntry(unitUid(), unitUid(), userHome);
  const TKvtimpResult r = run(unitEnvironment());
  ASSERT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_TRUE(fs::exists(userHome + "/.local/state/kvt/Tavelin_KVTIMP.lock"));
  EXPECT_FALSE(fs::exists(state() + "/locks"));
}

// Neither a state directory others may write nor none at all gives a lock: the run stops before
// the database and names the place.
TEST_F(KvtimpSystemUnitTest, AStateDirectoryOthersMayWriteOrNoneIsRefused) {
  home.user.SetEntry(unitUid(), unitUid(), std::nullopt);
  const struct {
    const char* name;
    fs::perms mode;
    bool stateDirectory;
    QString named;
  } cases[] = {
      {"writable by all", fs::perms(0777), true, "Lock file: \"" + Q(lockFile()) + "\""},
      {"writable by its group", fs::perms(0775), true, "Lock file: \"" + Q(lockFile()) + "\""},
      {"no STATE_DIRECTORY", fs::perms(0755), false,
       "Lock file: \"(no home folder for this user and no $STATE_DIRECTORY)\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::permissions(state(), c.mode);
    const TKvtimpResult r = run(unitEnvironment(c.stateDirectory));
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_TRUE(r.output.contains(c.named)) << Describe(r);
    EXPECT_FALSE(fs::exists(state() + "/locks"));
    EXPECT_FALSE(fs::exists(state() + "/kvt.db"));
  }
}

}  // namespace
}  // namespace kvt
