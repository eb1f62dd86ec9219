#pragma once

#include <QProcessEnvironment>
#include <optional>
#include <string>
#include <sys/types.h>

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
  // The password database the programs see: the user uid with the given home, or no entry for
  // uid at all (std::nullopt), as systemd's DynamicUser= without nss-systemd. The constructor
  // gives the test's own user Home().
  void SetEntry(uid_t uid, gid_t gid, const std::optional<std::string>& home);
  // Adds the preload and its files to environment.
  void Apply(QProcessEnvironment& environment) const;

  TTempDir dir;
};

}  // namespace kvt::testing
