/*
 * Gives child processes a made-up password database through nss_wrapper: a passwd and a group file
 * in a temporary folder. The constructor needs the wrapper library, creates the home folder and
 * writes an entry for the current user. SetEntry rewrites both files on every call, and Apply adds
 * the preload and file paths to a child's environment.
 */
#include "tests/support/private_user_home.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace kvt::testing {

TPrivateUserHome::TPrivateUserHome() {
  if (!std::filesystem::exists(KVT_NSS_WRAPPER))
    throw std::runtime_error("nss_wrapper (" KVT_NSS_WRAPPER ") is missing: run scripts/install-deps");
  std::filesystem::create_directories(Home());
  SetEntry(::getuid(), ::getgid(), Home());
}

void TPrivateUserHome::SetEntry(uid_t uid, gid_t gid, const std::optional<std::string>& home) {
  const passwd* real = ::getpwuid(uid);
  // Keeps the real user name where one exists, otherwise "tester".
  const std::string name = real && real->pw_name ? real->pw_name : "tester";
  const std::string ids = std::to_string(uid) + ":" + std::to_string(gid);
  // Someone else stands in the file without the user: an empty one might be read as none.
  const std::string line = home ? name + ":x:" + ids + ":tester:" + *home + ":/bin/sh\n"
                                : "someone:x:" + std::to_string(uid + 1) + ":" + std::to_string(gid + 1) +
                                      ":someone:/nonexistent:/bin/sh\n";
  // Each write replaces the file, so only the latest entry is in effect.
  dir.write("passwd", line);
  dir.write("group", name + ":x:" + std::to_string(gid) + ":\n");
}

void TPrivateUserHome::Apply(QProcessEnvironment& environment) const {
  // Kept beside any library the test preloads already.
  const QString preload = environment.value("LD_PRELOAD");
  // The wrapper comes first, e.g. an existing "a.so" becomes "<wrapper>:a.so".
  environment.insert("LD_PRELOAD", preload.isEmpty() ? QStringLiteral(KVT_NSS_WRAPPER)
                                                     : QStringLiteral(KVT_NSS_WRAPPER) + ":" + preload);
  environment.insert("NSS_WRAPPER_PASSWD", QString::fromStdString(dir.file("passwd")));
  environment.insert("NSS_WRAPPER_GROUP", QString::fromStdString(dir.file("group")));
}

}  // namespace kvt::testing
