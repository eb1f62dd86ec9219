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
  const passwd* real = ::getpwuid(::getuid());
  const std::string name = real && real->pw_name ? real->pw_name : "tester";
  const std::string uid = std::to_string(::getuid());
  const std::string gid = std::to_string(::getgid());
  dir.write("passwd", name + ":x:" + uid + ":" + gid + ":tester:" + Home() + ":/bin/sh\n");
  dir.write("group", name + ":x:" + gid + ":\n");
}

void TPrivateUserHome::Apply(QProcessEnvironment& environment) const {
  // Kept beside any library the test preloads already.
  const QString preload = environment.value("LD_PRELOAD");
  environment.insert("LD_PRELOAD", preload.isEmpty() ? QStringLiteral(KVT_NSS_WRAPPER)
                                                     : QStringLiteral(KVT_NSS_WRAPPER) + ":" + preload);
  environment.insert("NSS_WRAPPER_PASSWD", QString::fromStdString(dir.file("passwd")));
  environment.insert("NSS_WRAPPER_GROUP", QString::fromStdString(dir.file("group")));
}

}  // namespace kvt::testing
