#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kvt::testing {

// How one process ended and what it printed (standard output and error together).
struct TProcessResult {
  bool finished = false;
  int exitCode = -1;
  QString output;

  QStringList Lines() const { return output.split('\n', Qt::SkipEmptyParts); }
};

// Runs program and waits for it; a process still running after timeoutMs is killed.
TProcessResult RunProcess(const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                          int timeoutMs = 300000);

// The Debian package that CPack makes of this build, unpacked with dpkg-deb -x into a temporary
// root, where its programs run as installed ones. Made once per test process, on first use.
class TInstalledPackage {
 public:
  static const TInstalledPackage& Get();

  QString debFile;  // the .deb
  QString root;     // the unpacked tree
  QString error;    // empty when the package was made and unpacked

  // root + "/" + relative, such as File("usr/bin/kvtimp").
  QString File(const QString& relative) const { return root + '/' + relative; }
  // Every regular file of the unpacked tree, relative to root, sorted.
  QStringList Files() const;

 private:
  TInstalledPackage();
};

}  // namespace kvt::testing
