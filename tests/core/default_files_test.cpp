#include "core/default_files.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TTempDir;

TEST(DefaultFilesTest, CopiesAMissingFileForItsOwnerOnly) {
  TTempDir defaults, data;
  defaults.write("reports.xml", "<Reports/>");
  EXPECT_TRUE(EnsureDataFile("reports.xml", defaults.path().string(), data.path().string()));
  EXPECT_EQ(ReadFileBytes(data.file("reports.xml")), "<Reports/>");
  EXPECT_EQ(fs::status(data.file("reports.xml")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(data.path()), {}), 1) << "a temporary copy was left";
}

TEST(DefaultFilesTest, KeepsAnExistingFile) {
  TTempDir defaults, data;
  defaults.write("reports.xml", "<Reports/>");
  data.write("reports.xml", "edited by the administrator");
  EXPECT_TRUE(EnsureDataFile("reports.xml", defaults.path().string() + "/", data.path().string() + "/"));
  EXPECT_EQ(ReadFileBytes(data.file("reports.xml")), "edited by the administrator");
}

TEST(DefaultFilesTest, WithoutADefaultNothingIsCreated) {
  TTempDir defaults, data;
  EXPECT_FALSE(EnsureDataFile("reports.xml", defaults.path().string(), data.path().string()));
  EXPECT_FALSE(EnsureDataFile("reports.xml", "", data.path().string()));
  EXPECT_FALSE(fs::exists(data.file("reports.xml")));
}

TEST(DefaultFilesTest, TheEnvironmentChoosesTheDefaultsFolder) {
  const QByteArray previous = qgetenv("KVT_DEFAULTS_DIR");
  qputenv("KVT_DEFAULTS_DIR", "/opt/kvt/defaults");
  EXPECT_EQ(DefaultsFolder(), "/opt/kvt/defaults/");
  if (previous.isNull())
    qunsetenv("KVT_DEFAULTS_DIR");
  else
    qputenv("KVT_DEFAULTS_DIR", previous);
}

}  // namespace
}  // namespace kvt
