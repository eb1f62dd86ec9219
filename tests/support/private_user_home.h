#pragma once

#include <QProcessEnvironment>
#include <string>

#include "tests/support/temp_dir.h"

namespace kvt::testing {

// A home folder of its own for the programs a test starts, seen through the password database
// (nss_wrapper preloaded with a passwd file that gives the user this home), so their per-user
// locks never meet those of other tests or of the user's real programs. The test's own process
// keeps its real entry: it names LockFolder() explicitly.
class TPrivateUserHome {
 public:
  TPrivateUserHome();

  std::string Home() const { return dir.file("home"); }
  // What UserLockFolder() gives inside a program started with Apply().
  std::string LockFolder() const { return Home() + "/.local/state/kvt"; }
  // Adds the preload and its files to environment.
  void Apply(QProcessEnvironment& environment) const;

  TTempDir dir;
};

}  // namespace kvt::testing
