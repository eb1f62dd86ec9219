#include <QApplication>

#include <gtest/gtest.h>

#include "core/log_file.h"
#include "tests/support/program_end.h"
#include "tests/support/temp_dir.h"

// GUI tests drive real widgets on the offscreen platform; settings and the activity log go to
// temporary folders so tests never touch the user's own.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  kvt::testing::TTempDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() / "config").string().c_str());
  qputenv("KVT_HOME", (home.path() / "data").string().c_str());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  kvt::TLogFile::Configure("kvtguitests", home.path().string() + "/");
  return kvt::testing::FinishTestProgram(RUN_ALL_TESTS());
}
