#include <QCoreApplication>

#include <gtest/gtest.h>

#include "core/log_file.h"
#include "tests/support/program_end.h"
#include "tests/support/temp_dir.h"

// Tests of the Qt layers need an application object for event loops and drivers. The activity
// log goes to a temporary folder so tests never write next to the binary.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  kvt::testing::TTempDir activityLogFolder;
  kvt::TLogFile::Configure("kvttests", activityLogFolder.path().string() + "/");
  return kvt::testing::FinishTestProgram(RUN_ALL_TESTS());
}
