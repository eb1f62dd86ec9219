/*
 * Tests `TConfigurationDepot`, the list of per-server import settings. A new depot holds one
 * `main` item, while `Add` creates items with both flags off. `IndexOf` matches names without
 * regard to case, and `Item` throws `TError` past the end. `Write` emits `[Configuration]`
 * sections with CRLF line ends, which `Read` parses back. The table of `Read` cases covers
 * trimming, key case, skipped lines, section handling, unknown keys and names cut to the stored
 * width.
 */
#include "app/import/configuration_depot.h"

#include <gtest/gtest.h>

#include "core/kvt_error.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::ReadFileBytes;
using testing::TTempDir;

TEST(ConfigurationDepotTest, ANewDepotHoldsTheServerMainWithDetails) {
  const TConfigurationDepot depot;
  // A fresh depot is not empty: it already holds one configuration.
  ASSERT_EQ(depot.Count(), 1);
  EXPECT_EQ(depot.Item(0).Name, "main") << "the server column's default, as kvtimp names its server";
  EXPECT_EQ(depot.Item(0).BaseLogDir, "");
  // The default item has details import on, unlike items made by `Add`.
  EXPECT_TRUE(depot.Item(0).ImportLogDetails);
  EXPECT_FALSE(depot.Item(0).UseSpanLogFilenames);
}

TEST(ConfigurationDepotTest, NamesAreFoundWhateverTheirCaseAndNewItemsStartWithoutOptions) {
  TConfigurationDepot depot;
  // `Add` returns the new item's index, which `IndexOf` must give back for any case of the name.
  const int index = depot.Add("srv1");
  EXPECT_EQ(depot.IndexOf("SRV1"), index);
  EXPECT_EQ(depot.IndexOf("Main"), 0);
  EXPECT_EQ(depot.IndexOf("srv2"), -1);
  EXPECT_FALSE(depot.Item(index).ImportLogDetails);
  EXPECT_FALSE(depot.Item(index).UseSpanLogFilenames);
  // Only indexes 0 and 1 exist, so index 2 must throw rather than return an item.
  EXPECT_THROW(depot.Item(2), TError);
}

TEST(ConfigurationDepotTest, WritesSixLinesPerServerAndReadsThemBack) {
  const TTempDir temp;
  const QString fileName = QString::fromStdString(temp.file("config.cfg"));
  TConfigurationDepot depot;
  depot.Item(0).BaseLogDir = "/var/log/orlix/";
  const int second = depot.Add("mx2");
  depot.Item(second).UseSpanLogFilenames = true;
  depot.Write(fileName);

  // Each server takes six lines: the header, four keys and a blank line, all ending in CRLF. Flags
  // are written as `True`/`False`, and an empty `BaseLogDir` still gets its key.
  EXPECT_EQ(ReadFileBytes(fileName.toStdString()),
            "[Configuration]\r\nName=main\r\nBaseLogDir=/var/log/orlix/\r\nImportLogDetails=True\r\n"
            "UseSpanLogFilenames=False\r\n\r\n"
            "[Configuration]\r\nName=mx2\r\nBaseLogDir=\r\nImportLogDetails=False\r\n"
            "UseSpanLogFilenames=True\r\n\r\n");

  TConfigurationDepot read;
  read.Read(fileName);
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.Item(0).BaseLogDir, "/var/log/orlix/");
  EXPECT_TRUE(read.Item(0).ImportLogDetails);
  EXPECT_EQ(read.Item(1).Name, "mx2");
  EXPECT_FALSE(read.Item(1).ImportLogDetails);
  EXPECT_TRUE(read.Item(1).UseSpanLogFilenames);
}

TEST(ConfigurationDepotTest, AMissingFileKeepsTheDepot) {
  const TTempDir temp;
  TConfigurationDepot depot;
  // A missing file leaves the default item in place, whereas a file without sections empties the
  // depot (see the table below).
  depot.Read(QString::fromStdString(temp.file("none.cfg")));
  ASSERT_EQ(depot.Count(), 1);
  EXPECT_EQ(depot.Item(0).Name, "main");
}

struct TReadCase {
  const char* name;
  const char* text;
  // The fields after `count` are only checked when it is above 0.
  int count;          // configurations read
  const char* name0;  // first configuration's name
  bool details0;
  bool span0;
  // When set, `Read` must throw with exactly this text, and the other fields are not checked.
  const char* error;  // expected error, or null
};

// Worked example from the table: `Name=default` comes back as `defa`, four characters. An unknown
// key's error quotes the raw line with its leading spaces, and a line without '=' fails in the
// same way.
const TReadCase kReadCases[] = {
    {"keys are trimmed and of any case, values trimmed",
     "[configuration]\n  name = a1 \nbaselogdir= /logs/ \nIMPORTLOGDETAILS=yes\nUseSpanLogFilenames=0\n", 1,
     "a1", true, true, nullptr},
    {"flags read false unless a true word",
     "[Configuration]\nName=a\nImportLogDetails=1\nUseSpanLogFilenames=False\n", 1, "a", false, false,
     nullptr},
    {"comments, blank lines and lines before the first section are skipped",
     "Name=ignored\nanything at all\n; comment\n\n[Configuration]\n;Name=x\nName=b\n", 1, "b", false, false,
     nullptr},
    {"no section: an empty depot", "Name=a\n", 0, nullptr, false, false, nullptr},
    {"each section is a new configuration", "[Configuration]\nName=a\n[Configuration]\nName=b\n", 2, "a",
     false, false, nullptr},
    {"an unknown key fails with the whole line", "[Configuration]\nName=a\n  Colour = blue\n", 0, nullptr,
     false, false, "Unsupported configuration:   Colour = blue"},
    {"a name longer than the server column is read in its stored form", "[Configuration]\nName=default\n", 1,
     "defa", false, false, nullptr},
    {"a line without '=' is a key of its own", "[Configuration]\nName=a\njunk\n", 0, nullptr, false, false,
     "Unsupported configuration: junk"},
};

TEST(ConfigurationDepotTest, ReadRules) {
  const TTempDir temp;
  for (const TReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    // The same file name is rewritten for each case, so every case reads only its own text.
    const std::string fileName = temp.write("config.cfg", c.text);
    TConfigurationDepot depot;
    if (c.error) {
      try {
        depot.Read(QString::fromStdString(fileName));
        ADD_FAILURE() << "no error";
      } catch (const TError& error) {
        EXPECT_STREQ(error.what(), c.error);
      }
      // Error cases skip the count and field checks.
      continue;
    }
    depot.Read(QString::fromStdString(fileName));
    ASSERT_EQ(depot.Count(), c.count);
    if (c.count == 0) continue;
    EXPECT_EQ(depot.Item(0).Name, c.name0);
    EXPECT_EQ(depot.Item(0).ImportLogDetails, c.details0);
    EXPECT_EQ(depot.Item(0).UseSpanLogFilenames, c.span0);
  }
}

// A name cut to `defa` on reading is found both by its stored form and by the full `DEFAULT` in
// any case, but a shorter prefix such as `def` matches nothing.
TEST(ConfigurationDepotTest, ALongNameIsFoundByItsStoredFormAndByItself) {
  const TTempDir temp;
  TConfigurationDepot depot;
  depot.Read(QString::fromStdString(temp.write("config.cfg", "[Configuration]\nName=default\n")));
  EXPECT_EQ(depot.IndexOf("defa"), 0);
  EXPECT_EQ(depot.IndexOf("DEFAULT"), 0) << "a last used server saved by an older version";
  EXPECT_EQ(depot.IndexOf("def"), -1);
}

TEST(ConfigurationDepotTest, ReadsWindowsLineEnds) {
  const TTempDir temp;
  const std::string fileName =
      temp.write("config.cfg", "[Configuration]\r\nName=w\r\nBaseLogDir=C:\\Logs\\\r\n");
  TConfigurationDepot depot;
  depot.Read(QString::fromStdString(fileName));
  ASSERT_EQ(depot.Count(), 1);
  EXPECT_EQ(depot.Item(0).Name, "w");
  // Neither value may keep the `\r`, and the trailing backslash of the folder survives the
  // trimming.
  EXPECT_EQ(depot.Item(0).BaseLogDir, "C:\\Logs\\");
}

}  // namespace
}  // namespace kvt
