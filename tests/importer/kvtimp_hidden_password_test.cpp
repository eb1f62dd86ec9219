// Every user sees a process's arguments: a password given with -d is gone from kvtimp's once it
// has read them, and -dsnfile never puts one there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>

#include "tests/importer/kvtimp_runner.h"
#include "tests/support/process_arguments.h"

namespace kvt {
namespace {

TEST(KvtimpHiddenPasswordTest, APasswordOnTheCommandLineLeavesTheProcessList) {
  testing::TKvtimpHome home;
  // kvtimp is held while it opens its configuration file, a pipe the test holds.
  const std::string fifo = home.Folder() + "nightly.cfg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  QProcess process;
  process.setProcessEnvironment(home.Environment());
  process.start(testing::TKvtimpHome::Program(),
                {"-dsnProvider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"Driver={MariaDB};"
                 "Server=127.0.0.1;UID=kvt;PWD=s3cret-pw;Option=2051\"",
                 "-xMySQL", "-c" + QString::fromStdString(fifo)});
  const QByteArray arguments = testing::ArgumentsWhileOpening(process, fifo);
  process.kill();
  process.waitForFinished();
  ASSERT_FALSE(arguments.isEmpty()) << "kvtimp never opened its configuration file";
  EXPECT_FALSE(arguments.contains("s3cret")) << arguments.toStdString();
  EXPECT_TRUE(arguments.contains("UID=kvt;PWD=xxxxxxxxx;Option=2051")) << arguments.toStdString();
}

}  // namespace
}  // namespace kvt
