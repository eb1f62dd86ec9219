#pragma once

#include <QFile>
#include <QString>
#include <string>

#include "tests/support/temp_dir.h"

namespace kvt::testing {

// A crontab program for tests: a script that keeps the table in a file of a temporary folder, so
// the machine's own crontab is never touched. "crontab -l" without a table says "no crontab for"
// and ends with 1 as the real one does; "crontab -" ends with the code in the file "fail" when
// there is one.
class TFakeCrontab {
 public:
  TFakeCrontab() {
    const std::string table = dir.file("table");
    const std::string fail = dir.file("fail");
    program = QString::fromStdString(dir.write("crontab",
                                               "#!/bin/sh\n"
                                               "case \"$1\" in\n"
                                               "  -l) if [ -f '" + table + "' ]; then cat '" + table +
                                                   "'; else echo 'no crontab for tester' >&2; exit 1; fi ;;\n"
                                               "  -) if [ -f '" + fail + "' ]; then exit $(cat '" + fail +
                                                   "'); fi; cat > '" + table + "' ;;\n"
                                               "  *) exit 2 ;;\n"
                                               "esac\n"));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  std::string table() const { return ReadFileBytes(dir.file("table")); }
  void setTable(const std::string& text) const { dir.write("table", text); }
  void failWith(int code) const { dir.write("fail", std::to_string(code)); }

  TTempDir dir;
  QString program;
};

}  // namespace kvt::testing
