#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/log_file_name.h"
#include "core/log_types.h"
#include "tests/support/private_user_home.h"
#include "tests/support/temp_dir.h"

namespace kvt::testing {

// What one kvtimp process printed and how it ended.
struct TKvtimpResult {
  int exitCode = -1;
  QString output;  // standard output
  QString errors;  // standard error, for failure messages

  QStringList Lines() const { return output.split('\n'); }
  bool HasLine(const QString& line) const { return Lines().contains(line); }
};

// Runs a kvtimp process (or a program that starts it) in folder and waits for it.
inline TKvtimpResult RunKvtimpProcess(const QString& program, const QStringList& args,
                                      const QProcessEnvironment& env, const QString& folder) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(folder);
  process.start(program, args);
  TKvtimpResult result;
  if (!process.waitForFinished(120000)) {
    result.errors = QStringLiteral("kvtimp did not finish: ") + process.errorString();
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.output = QString::fromUtf8(process.readAllStandardOutput());
  result.errors = QString::fromUtf8(process.readAllStandardError());
  if (process.exitStatus() == QProcess::NormalExit) result.exitCode = process.exitCode();
  return result;
}

// A data folder (KVT_HOME) for the built kvtimp, with a home folder of its own so that parallel
// tests never meet on the importer's mutex, and a log folder with fixture days.
class TKvtimpHome {
 public:

  static QString Program() { return QStringLiteral(KVT_BINARY_DIR "/importer/kvtimp"); }

  std::string Folder() const { return dir.path().string() + "/"; }
  // Where the kvtimp started by Run keeps its lock.
  std::string LockFolder() const { return user.LockFolder(); }
  std::string LogFolder() const { return Folder() + "logs/"; }
  std::string DatabaseFile() const { return Folder() + "kvt.db"; }
  QString DatabaseConnection() const {
    return QString::fromStdString("Provider=SQLite;Data Source=" + DatabaseFile());
  }

  // The environment kvtimp runs in: the data folder and the private home.
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KVT_HOME"), QString::fromStdString(Folder()));
    user.Apply(env);
    return env;
  }

  // Runs kvtimp in the data folder and waits for it.
  TKvtimpResult Run(const QStringList& args) const { return Run(args, Environment()); }
  TKvtimpResult Run(const QStringList& args, const QProcessEnvironment& env) const {
    return RunKvtimpProcess(Program(), args, env, QString::fromStdString(Folder()));
  }

  // Writes a configuration file (CR LF lines) into the data folder; returns its path.
  std::string WriteConfig(const std::string& name, const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return dir.write(name, text);
  }

  // Copies the fixture day's logs of the selected types (kLogTypeBit...) into the log folder
  // under the names of day; returns their paths by log type ("" where not copied).
  std::vector<std::string> CopyFixtureDay(TDay day, int logTypes = 15) const {
    const TDay fixtureDay = EncodeDate(2007, 1, 31);
    std::vector<std::string> copied(kLogTypeCount);
    for (int logType = 0; logType < kLogTypeCount; ++logType) {
      if (!(logTypes & (1 << logType))) continue;
      copied[logType] = dir.write("logs/" + PathOf(LogFileName(logType, kSpanNone, day)),
                                  ReadFileBytes(std::string(KVT_FIXTURES_DIR "/day/") +
                                                PathOf(LogFileName(logType, kSpanNone, fixtureDay))));
    }
    return copied;
  }

  // Today's activity log of kvtimp.
  std::string ActivityLog() const {
    return ReadFileBytes(Folder() + "kvtimp" + FormatDay(LocalToday(), "") + ".log");
  }

  // The server's "antispam\<day>.log" as a path.
  static std::string PathOf(std::string serverName) {
    for (char& c : serverName)
      if (c == '\\') c = '/';
    return serverName;
  }

  TTempDir dir;
  TPrivateUserHome user;
};

}  // namespace kvt::testing
