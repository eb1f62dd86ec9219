/*
 * Runs helper programs for the package tests and builds one unpacked package per test process.
 * RunProcess merges standard output and error, kills a run that outlasts its timeout, and reports
 * -1 unless the program ended normally. Get constructs the package on first use: CPack writes a
 * .deb into a folder kept until exit, and dpkg-deb unpacks it under root. Any failure sets error
 * instead of throwing, so each test checks error first.
 */
#include "tests/package/installed_package.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>

#include "tests/support/temp_dir.h"

namespace kvt::testing {

TProcessResult RunProcess(const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& environment, int timeoutMs) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  TProcessResult result;
  result.finished = process.waitForFinished(timeoutMs);
  if (!result.finished) {
    process.kill();
    // Waiting after kill reaps the process, so its output can still be read.
    process.waitForFinished();
  }
  result.output = QString::fromUtf8(process.readAll());
  if (process.error() == QProcess::FailedToStart) result.output += program + ": " + process.errorString();
  // A killed or crashed run gives -1, never a real exit code.
  result.exitCode = result.finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return result;
}

const TInstalledPackage& TInstalledPackage::Get() {
  static const TInstalledPackage package;
  return package;
}

TInstalledPackage::TInstalledPackage() {
  // Kept until the process ends: every test of the process reads the same package.
  static const TTempDir folder;
  const QString base = QString::fromStdString(folder.path().string());
  const TProcessResult made = RunProcess(QStringLiteral(KVT_CPACK_COMMAND),
                                         {"-G", "DEB", "--config", KVT_BINARY_DIR "/CPackConfig.cmake", "-B", base});
  const QStringList debs = QDir(base).entryList({"*.deb"}, QDir::Files);
  // None or several .deb files both count as failure; debFile and root then stay empty.
  if (made.exitCode != 0 || debs.size() != 1) {
    error = "CPack made no package:\n" + made.output;
    return;
  }
  debFile = base + '/' + debs.first();
  root = base + "/root";
  const TProcessResult unpacked = RunProcess("dpkg-deb", {"-x", debFile, root});
  if (unpacked.exitCode != 0) error = "dpkg-deb -x failed:\n" + unpacked.output;
}

QStringList TInstalledPackage::Files() const {
  QStringList files;
  const QDir top(root);
  for (QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();)
    files << top.relativeFilePath(it.next());
  // Sorted, so two listings compare equal whatever order the iterator visits.
  files.sort();
  return files;
}

}  // namespace kvt::testing
