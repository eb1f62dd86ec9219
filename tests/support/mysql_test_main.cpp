#include <gtest/gtest.h>

#include <QCoreApplication>
#ifdef KVT_GUI_TEST_MAIN
#include <QApplication>
#endif
#include <iostream>
#include <memory>

#include "core/log_file.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/program_end.h"
#include "tests/support/temp_dir.h"

namespace {

// One MariaDB server for the whole test program: started before the first test, stopped after
// the last. Without the server the tests are skipped, except on CI where that is a failure.
class TMariaDbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    using kvt::testing::TMariaDbServer;
    if (TMariaDbServer::ServerProgram().isEmpty() || TMariaDbServer::InstallProgram().isEmpty()) {
      const char* message = "MariaDB server (mariadbd) not found: install mariadb-server";
      std::cerr << message << std::endl;
      if (qgetenv("CI") == "true") FAIL() << message;
      return;  // no server: every TMariaDbTest reports itself skipped
    }
    server_ = std::make_unique<TMariaDbServer>();
    try {
      server_->Start();
    } catch (const std::exception& e) {
      server_.reset();
      FAIL() << e.what();
    }
    kvt::testing::SetMariaDb(server_.get());
  }

  void TearDown() override {
    kvt::testing::SetMariaDb(nullptr);
    server_.reset();
  }

 private:
  std::unique_ptr<kvt::testing::TMariaDbServer> server_;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef KVT_GUI_TEST_MAIN
  // Windows on the offscreen platform, settings in a temporary folder (as the GUI tests').
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  kvt::testing::TTempDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() / "config").string().c_str());
  qputenv("KVT_HOME", (home.path() / "data").string().c_str());
  QApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  kvt::testing::TTempDir activityLogFolder;  // never next to the binary
  kvt::TLogFile::Configure("kvtmysqltests", activityLogFolder.path().string() + "/");
  ::testing::AddGlobalTestEnvironment(new TMariaDbEnvironment);
  return kvt::testing::FinishTestProgram(RUN_ALL_TESTS());
}
