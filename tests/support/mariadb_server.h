#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "db/connection.h"

namespace kvt::testing {

// A private MariaDB server for tests: its own data folder in a fresh temporary directory, reached
// only through a unix socket (no TCP), root without a password. Stopped and deleted at the end.
// Main thread only.
class TMariaDbServer {
 public:
  TMariaDbServer();
  ~TMariaDbServer();

  // Paths of the installed programs; empty when missing.
  static QString ServerProgram();
  static QString InstallProgram();

  // Creates the system tables, starts the server, waits until it accepts connections and creates
  // the database kvt_test. Throws std::runtime_error with the reason and the server's log.
  void Start();
  // SIGTERM to the server's process, SIGKILL when it does not end in time.
  void Stop();
  // SIGSTOP and SIGCONT: a server that stops answering without closing its connections.
  void Pause();
  void Resume();

  QString SocketPath() const;
  // The ADO connection string of a database on this server (root over the socket).
  QString ConnectionString(const QString& database = QStringLiteral("kvt_test")) const;
  // Runs a statement as root outside any database (CREATE USER, DROP DATABASE, ...).
  // Throws std::runtime_error.
  void Admin(const QString& sql);
  // Drops and creates the database; returns its connection string.
  QString FreshDatabase(const QString& name);

 private:
  QString serverLog() const;
  void waitUntilReady();
  void runInstall();

  std::unique_ptr<QTemporaryDir> dir_;
  QProcess server_;
  QString adminConnection_;
};

// The server started for this test program; nullptr when none runs.
TMariaDbServer* MariaDb();
void SetMariaDb(TMariaDbServer* server);

// A fresh empty database per test, named after the test, and an open MySQL connection on it.
// Skips the test when no server runs.
class TMariaDbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  QString databaseName;
  QString connectionString;
  std::unique_ptr<Connection> connection;
};

}  // namespace kvt::testing
