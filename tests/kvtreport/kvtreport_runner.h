#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "tests/support/temp_dir.h"

namespace kvt::testing {

// Exit code, standard output and standard error of one kvtreport run.
struct TKvtReportRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs the built kvtreport with the arguments and settings and data folders of its own below
// home. asUser runs it through a program that changes the user ("setpriv ... --").
inline TKvtReportRun RunKvtReport(const TTempDir& home, const QStringList& arguments,
                                  const QStringList& asUser = {}) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home.file("config")));
  environment.insert("KVT_HOME", QString::fromStdString(home.file("data")) + "/");
  process.setProcessEnvironment(environment);
  const QString program = QStringLiteral(KVT_BINARY_DIR "/tools/kvtreport/kvtreport");
  if (asUser.isEmpty())
    process.start(program, arguments);
  else
    process.start(asUser.first(), asUser.mid(1) << program << arguments);
  EXPECT_TRUE(process.waitForFinished(60000));
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace kvt::testing
