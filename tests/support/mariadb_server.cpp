/*
 * Runs a private MariaDB server for tests: Start installs a data folder in a temporary directory,
 * launches the server on a Unix socket only, polls the socket until it accepts, then opens a root
 * admin connection through Qt SQL. Admin and FreshDatabase use that connection to drop and create
 * databases. A process-wide pointer set through SetMariaDb makes the server reachable;
 * TMariaDbTest::SetUp skips when it is null, else builds a fresh database named after the current
 * test and opens a Connection on it. Stop resumes a paused process, closes the admin connection,
 * ends the server and removes the folder.
 */
#include "tests/support/mariadb_server.h"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace kvt::testing {

namespace {

// Milliseconds: how long the socket may take to accept, how long installation may run, and how
// long SIGTERM gets before a kill.
constexpr int kStartTimeoutMs = 60000;
constexpr int kInstallTimeoutMs = 120000;
constexpr int kStopTimeoutMs = 30000;
// Unix socket paths are limited to 108 bytes.
constexpr qsizetype kMaxSocketPath = 100;

// The server the tests use; null means none, and TMariaDbTest skips.
TMariaDbServer* runningServer = nullptr;

// Searched after PATH, since sbin and libexec folders are often not on it.
const QStringList kProgramFolders = {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                     QStringLiteral("/usr/libexec"), QStringLiteral("/usr/local/sbin"),
                                     QStringLiteral("/usr/local/bin")};

// Each name is tried on PATH, then in the fixed folders, before the next name; the first hit wins,
// an empty string if none.
QString findProgram(const QStringList& names) {
  for (const QString& name : names) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) path = QStandardPaths::findExecutable(name, kProgramFolders);
    if (!path.isEmpty()) return path;
  }
  return {};
}

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// True only when a listener accepts a connection; the path is cut to fit sun_path, leaving the
// zeroed last byte as its terminator.
bool socketAccepts(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray bytes = QFile::encodeName(path);
  std::memcpy(address.sun_path, bytes.constData(),
              std::min<std::size_t>(bytes.size(), sizeof address.sun_path - 1));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

QStringList rootUserArguments() {
  // The server refuses to run as root unless told to.
  if (::geteuid() == 0) return {QStringLiteral("--user=root")};
  return {};
}

// Ends the server with the test program, even when the program is killed.
void dieWithParent() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }

}  // namespace

TMariaDbServer* MariaDb() { return runningServer; }
void SetMariaDb(TMariaDbServer* server) { runningServer = server; }

// The Qt connection name of the admin database: waitUntilReady registers it and Stop removes it.
TMariaDbServer::TMariaDbServer() : adminConnection_(QStringLiteral("kvt-mariadb-admin")) {}

TMariaDbServer::~TMariaDbServer() { Stop(); }

QString TMariaDbServer::ServerProgram() {
  return findProgram({QStringLiteral("mariadbd"), QStringLiteral("mysqld")});
}

QString TMariaDbServer::InstallProgram() {
  return findProgram({QStringLiteral("mariadb-install-db"), QStringLiteral("mysql_install_db")});
}

// Empty until Start has created the folder.
QString TMariaDbServer::SocketPath() const {
  return dir_ ? dir_->filePath(QStringLiteral("mysqld.sock")) : QString();
}

// Root with an empty password over the socket.
QString TMariaDbServer::ConnectionString(const QString& database) const {
  return QStringLiteral(
             "Provider=MSDASQL.1;Extended Properties=\"Driver={MySQL ODBC 3.51 Driver};Socket=%1;Database=%2;"
             "UID=root;PWD=\"")
      .arg(SocketPath(), database);
}

// The last 4000 bytes of each log that exists, appended to failure messages; it reads dir_, so it
// is called only once Start has made it.
QString TMariaDbServer::serverLog() const {
  QString log;
  for (const char* name : {"install.log", "mariadbd.err", "mariadbd.out"}) {
    QFile file(dir_->filePath(QLatin1String(name)));
    if (file.open(QIODevice::ReadOnly))
      log += QStringLiteral("\n--- %1 ---\n").arg(QLatin1String(name)) +
             QString::fromLocal8Bit(file.readAll().right(4000));
  }
  return log;
}

// No option files and no test database; a timeout, crash or nonzero exit kills the process, waits
// for it and throws with the logs.
void TMariaDbServer::runInstall() {
  QProcess install;
  install.setStandardOutputFile(dir_->filePath(QStringLiteral("install.log")));
  install.setProcessChannelMode(QProcess::MergedChannels);
  install.start(InstallProgram(),
                QStringList{QStringLiteral("--no-defaults"),
                            QStringLiteral("--datadir=") + dir_->filePath(QStringLiteral("data")),
                            QStringLiteral("--auth-root-authentication-method=normal"),
                            QStringLiteral("--skip-test-db")}
                    << rootUserArguments());
  if (!install.waitForFinished(kInstallTimeoutMs) || install.exitStatus() != QProcess::NormalExit ||
      install.exitCode() != 0) {
    install.kill();
    install.waitForFinished();
    fail(QStringLiteral("%1 failed (%2).").arg(InstallProgram(), install.errorString()) + serverLog());
  }
}

void TMariaDbServer::Start() {
  QString base = QDir::tempPath();
  // 40 characters cover the folder and socket names; a 70-character temporary path gives 110, over
  // the limit, so /tmp is used.
  if (base.size() + 40 > kMaxSocketPath) base = QStringLiteral("/tmp");
  dir_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/kvt-mariadb-XXXXXX"));
  if (!dir_->isValid()) fail(QStringLiteral("Cannot create a temporary folder: ") + dir_->errorString());
  runInstall();

  server_.setStandardOutputFile(dir_->filePath(QStringLiteral("mariadbd.out")));
  server_.setProcessChannelMode(QProcess::MergedChannels);
  // Runs in the child before exec, so the server gets SIGTERM when the test program dies.
  server_.setChildProcessModifier(dieWithParent);
  server_.start(ServerProgram(),
                QStringList{QStringLiteral("--no-defaults"),
                            QStringLiteral("--datadir=") + dir_->filePath(QStringLiteral("data")),
                            QStringLiteral("--socket=") + SocketPath(), QStringLiteral("--skip-networking"),
                            QStringLiteral("--pid-file=") + dir_->filePath(QStringLiteral("mariadbd.pid")),
                            QStringLiteral("--log-error=") + dir_->filePath(QStringLiteral("mariadbd.err"))}
                    << rootUserArguments());
  // waitForStarted only shows the program was launched; readiness is polled by waitUntilReady.
  if (!server_.waitForStarted())
    fail(QStringLiteral("Cannot start %1: %2").arg(ServerProgram(), server_.errorString()));
  waitUntilReady();
  Admin(QStringLiteral("CREATE DATABASE kvt_test"));
}

// Polls every 100 ms for up to 60 s, failing at once, with the logs, if the server process has
// ended.
void TMariaDbServer::waitUntilReady() {
  const QDeadlineTimer deadline(kStartTimeoutMs);
  while (!socketAccepts(SocketPath())) {
    if (server_.state() == QProcess::NotRunning)
      fail(QStringLiteral("The MariaDB server ended while starting (exit code %1).").arg(server_.exitCode()) +
           serverLog());
    if (deadline.hasExpired())
      fail(QStringLiteral("The MariaDB server did not accept connections on %1 within %2 s.")
               .arg(SocketPath())
               .arg(kStartTimeoutMs / 1000) +
           serverLog());
    QThread::msleep(100);
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), adminConnection_);
  db.setUserName(QStringLiteral("root"));
  db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + SocketPath());
  if (!db.open())
    fail(QStringLiteral("Cannot connect to the MariaDB server as root: ") + db.lastError().text());
}

void TMariaDbServer::Admin(const QString& sql) {
  // false: the connection opened in waitUntilReady is reused, not reopened; an error throws with
  // the statement attached.
  QSqlQuery query(QSqlDatabase::database(adminConnection_, false));
  if (!query.exec(sql)) fail(query.lastError().text() + QStringLiteral("\nSQL: ") + sql);
}

// Dropped first so each test starts from an empty database even when an earlier run left one of
// that name.
QString TMariaDbServer::FreshDatabase(const QString& name) {
  Admin(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
  Admin(QStringLiteral("CREATE DATABASE `%1`").arg(name));
  return ConnectionString(name);
}

// SIGSTOP freezes the server process; Pause and Resume do nothing once it has ended.
void TMariaDbServer::Pause() {
  if (server_.state() != QProcess::NotRunning) ::kill(pid_t(server_.processId()), SIGSTOP);
}

void TMariaDbServer::Resume() {
  if (server_.state() != QProcess::NotRunning) ::kill(pid_t(server_.processId()), SIGCONT);
}

// The admin connection is closed before the server ends; a server that ignores SIGTERM for 30 s is
// killed, then the folder is deleted.
void TMariaDbServer::Stop() {
  Resume();  // a paused server would not end on SIGTERM
  if (QSqlDatabase::contains(adminConnection_)) {
    QSqlDatabase::database(adminConnection_, false).close();
    QSqlDatabase::removeDatabase(adminConnection_);
  }
  if (server_.state() != QProcess::NotRunning) {
    server_.terminate();
    if (!server_.waitForFinished(kStopTimeoutMs)) {
      server_.kill();
      server_.waitForFinished();
    }
  }
  dir_.reset();
}

// For suite "A/B" and test "C/0" the name becomes "t_a_b_c_0": other characters become '_', then
// it is cut to 64 and lowercased.
void TMariaDbTest::SetUp() {
  TMariaDbServer* server = MariaDb();
  if (!server) GTEST_SKIP() << "no MariaDB server";
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // A database name of letters, digits and '_' (MariaDB allows 64 characters).
  databaseName =
      QStringLiteral("t_%1_%2").arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()));
  databaseName.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
  databaseName = databaseName.left(64).toLower();
  connectionString = server->FreshDatabase(databaseName);
  connection = std::make_unique<Connection>();
  connection->Open(connectionString, ssMySQL);
}

// Only the connection is closed; the database stays until FreshDatabase drops it.
void TMariaDbTest::TearDown() { connection.reset(); }

}  // namespace kvt::testing
