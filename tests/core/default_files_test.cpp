/*
 * Tests EnsureDataFile, which copies a named default file into a data folder when it is missing
 * there and returns whether the file is present afterwards. It also tests the two lookups for the
 * defaults folder: DefaultsFolder, which follows an environment variable, and
 * InstalledDefaultsFolder, which looks for a share folder beside a program's bin folder. Every
 * test uses fresh temporary folders, so no case sees another's files.
 */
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
  // The copy must carry only owner read and write permission. Masking with perms::all leaves the
  // set-id and sticky bits out of the comparison.
  EXPECT_EQ(fs::status(data.file("reports.xml")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // A single entry in the data folder shows that no intermediate file from the copy was left
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(data.path()), {}), 1) << "a temporary copy was left";
}

TEST(DefaultFilesTest, KeepsAnExistingFile) {
  TTempDir defaults, data;
  defaults.write("reports.xml", "<Reports/>");
  data.write("reports.xml", "edited by the administrator");
  // Trailing slashes on both folders must still resolve to the same file, which is kept as it is.
  EXPECT_TRUE(EnsureDataFile("reports.xml", defaults.path().string() + "/", data.path().string() + "/"));
  EXPECT_EQ(ReadFileBytes(data.file("reports.xml")), "edited by the administrator");
}

TEST(DefaultFilesTest, WithoutADefaultNothingIsCreated) {
  TTempDir defaults, data;
  EXPECT_FALSE(EnsureDataFile("reports.xml", defaults.path().string(), data.path().string()));
  // An empty defaults folder path also yields false and creates nothing.
  EXPECT_FALSE(EnsureDataFile("reports.xml", "", data.path().string()));
  EXPECT_FALSE(fs::exists(data.file("reports.xml")));
}

TEST(DefaultFilesTest, TheEnvironmentChoosesTheDefaultsFolder) {
  // The previous value, or its absence (isNull), is restored afterwards so later tests see the
  // environment unchanged. The returned folder gains a trailing slash.
  const QByteArray previous = qgetenv("KVT_DEFAULTS_DIR");
  qputenv("KVT_DEFAULTS_DIR", "/opt/kvt/defaults");
  EXPECT_EQ(DefaultsFolder(), "/opt/kvt/defaults/");
  if (previous.isNull())
    qunsetenv("KVT_DEFAULTS_DIR");
  else
    qputenv("KVT_DEFAULTS_DIR", previous);
}

TEST(DefaultFilesTest, AnInstalledProgramFindsItsDefaultsBesideItsBinFolder) {
  TTempDir root;
  fs::create_directories(root.path() / "usr" / "bin");
  fs::create_directories(root.path() / "usr" / "share" / "kvt");
  fs::create_directories(root.path() / "build" / "importer");
  // Only a program folder with usr/share/kvt beside its parent counts as installed; the build tree
  // and an empty folder both give an empty string. A trailing slash on the program folder must not
  // change the result.
  const struct {
    const char* name;
    std::string programFolder;
    std::string expected;
  } cases[] = {
      {"installed", root.file("usr/bin"), root.file("usr/share/kvt/")},
      {"installed, folder given with a slash", root.file("usr/bin/"), root.file("usr/share/kvt/")},
      {"build tree", root.file("build/importer"), ""},
      {"unknown program folder", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InstalledDefaultsFolder(c.programFolder), c.expected);
  }
}

}  // namespace
}  // namespace kvt
