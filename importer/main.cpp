// kvtimp: imports the mail server's logs of today or yesterday, prunes old rows and mails the
// statistics report. Exit code 0 after "Done." or the usage, 1 after an error.
#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "core/kvt_error.h"
#include "core/log_file.h"
#include "core/named_mutex.h"
#include "db/command_line_secrets.h"
#include "importer/console.h"
#include "importer/import_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Copied: a -d password is taken out of what ps shows.
  kvt::HideConnectionPasswords(argc, argv);
  QCoreApplication app(argc, argv);  // the Qt Sql drivers need it
  const std::string dataFolder = kvt::DataFolder();
  kvt::TLogFile::Configure("kvtimp", dataFolder);

  kvt::Print("KVT Importer v0.1.30 - Jan 31 2007");
  kvt::Print("Copyright (c) Tavelin - mail server log analysis");
  kvt::Print("");
  try {
    // Held until the process ends: one importer at a time.
    kvt::NamedMutex mutex("Tavelin:KVTIMP");
    if (!mutex.TryLock()) throw kvt::TError(mutex.ErrorMessage());
    kvt::TImportRun(dataFolder).Run(args);
    return 0;
  } catch (const std::exception& e) {
    // Print would log at level Info; the failure belongs at level Error.
    std::fputs(("ERROR:" + std::string(e.what()) + "\n").c_str(), stdout);
    std::fflush(stdout);
    kvt::WriteLog(e.what(), kvt::llError);
    return 1;
  }
}
