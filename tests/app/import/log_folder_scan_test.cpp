/*
 * Checks how log files are recognised by name. ScanLogFolder fills one day list per log type from
 * the files of a base folder and its antispam and antivirus subfolders. The day readers turn a
 * single file name into a day or fail. Every case writes real files into a temporary folder, so
 * the scan sees them as it would on disk, with names matched case by case as written.
 */
#include "app/import/log_folder_scan.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/kvt_error.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::TTempDir;

struct TScanCase {
  const char* file;  // relative to the base log folder
  int logType;       // the list that gets 1 January 2005, -1 for none
};

// File names exactly as they lie on a case-sensitive file system.
const TScanCase kScanCases[] = {
    {"s20050101.log", ltSMTP},
    {"s20050101-02.log", ltSMTP},
    {"s20050101.logz", ltSMTP},
    {"p20050101.log", ltPOP3},
    {"p20050101-00.log", ltPOP3},
    {"S20050101.LOG", -1},
    {"s20050101.LOG", -1},
    {"P20050101.log", -1},
    {"s20050101.txt", -1},
    {"s20050101.log.bak", -1},
    {"x20050101.log", -1},
    {"20050101.log", -1},
    {"s2005010.log", -1},
    {"s20050230.log", -1},
    {"s2005x101.log", -1},
    {"antispam/20050101.log", ltAntiSpam},
    {"antispam/20050101-01.log", ltAntiSpam},
    {"antispam/20050101.logz", ltAntiSpam},
    {"antispam/2abc.log", -1},
    {"antispam/s20050101.log", -1},
    {"antispam/2005010.log", -1},
    {"antivirus/20050101.log", ltAntiVirus},
    {"antivirus/20050101.logz", ltAntiVirus},
    {"antivirus/19991231.log", -1},
    {"Antivirus/20050101.log", -1},
};

// Each case gets its own temporary folder holding one file, and every list must end with exactly
// the expected day or nothing, which shows the scan clears the lists first. Upper-case names,
// other extensions, wrong prefixes, short or non-numeric dates, 30 February, the 1999 antivirus
// file and a capitalised subfolder all find nothing.
TEST(LogFolderScanTest, FindsTheDaysOfLogFilesByName) {
  const TDay day = EncodeDate(2005, 1, 1);
  for (const TScanCase& c : kScanCases) {
    SCOPED_TRACE(c.file);
    const TTempDir temp;
    temp.write(std::string("logs/") + c.file, "x\n");
    TLogDayLists present;
    present[ltPOP3].Add(day - 100);  // the scan starts from empty lists
    ScanLogFolder(QString::fromStdString(temp.file("logs")), present);
    for (int logType = 0; logType < kLogTypeCount; ++logType) {
      EXPECT_EQ(present[logType].Count(), logType == c.logType ? 1u : 0u) << "log type " << logType;
      EXPECT_EQ(present[logType].Contains(day), logType == c.logType) << "log type " << logType;
    }
  }
}

// A directory whose name fits the SMTP pattern is skipped; only files count.
TEST(LogFolderScanTest, AFolderNamedLikeALogIsNotALog) {
  const TTempDir temp;
  std::filesystem::create_directories(temp.path() / "logs" / "s20050101.log");
  TLogDayLists present;
  ScanLogFolder(QString::fromStdString(temp.file("logs")), present);
  EXPECT_EQ(present[ltSMTP].Count(), 0u);
}

// Two spans and an archive of 1 January, plus a plain file of 2 January, give two days; a trailing
// slash on the folder path is accepted.
TEST(LogFolderScanTest, SpansAndArchivesOfOneDayCountOnce) {
  const TTempDir temp;
  for (const char* name : {"s20050101-00.log", "s20050101-01.log", "s20050101.logz", "s20050102.log"})
    temp.write(std::string("logs/") + name, "x\n");
  TLogDayLists present;
  ScanLogFolder(QString::fromStdString(temp.file("logs/")), present);
  EXPECT_EQ(present[ltSMTP].Count(), 2u);
  EXPECT_TRUE(present[ltSMTP].Contains(EncodeDate(2005, 1, 2)));
}

// Both an empty path and a folder that does not exist leave the list cleared, dropping the seeded
// day.
TEST(LogFolderScanTest, AnEmptyOrMissingFolderFindsNothing) {
  const TTempDir temp;
  for (const QString& folder : {QString(), QString::fromStdString(temp.file("missing"))}) {
    TLogDayLists present;
    present[ltSMTP].Add(1);
    ScanLogFolder(folder, present);
    EXPECT_EQ(present[ltSMTP].Count(), 0u) << folder.toStdString();
  }
}

struct TDayCase {
  const char* fileName;
  int year, month, day;  // 0: no day
};

const TDayCase kDayCases[] = {
    {"/logs/s20070131.log", 2007, 1, 31},
    {"p20070131-03.log", 2007, 1, 31},
    {"/logs/antispam/20070131.log", 2007, 1, 31},
    {"/logs/archive.zip", 0, 0, 0},
    {"/logs/s20070230.log", 0, 0, 0},
    {"/logs/s2007.log", 0, 0, 0},
};

// TryReadLogFileDay reports failure through its result, while ReadLogFileDay throws
// TConversionError instead. A name may carry a folder or not, and a span suffix such as -03 is
// ignored.
TEST(LogFolderScanTest, ReadLogFileDay) {
  for (const TDayCase& c : kDayCases) {
    SCOPED_TRACE(c.fileName);
    TDay day = -1;
    const bool read = TryReadLogFileDay(c.fileName, day);
    EXPECT_EQ(read, c.year != 0);
    if (c.year != 0) {
      EXPECT_EQ(day, EncodeDate(c.year, c.month, c.day));
      EXPECT_EQ(ReadLogFileDay(c.fileName), day);
    } else {
      EXPECT_THROW(ReadLogFileDay(c.fileName), TConversionError);
    }
  }
  // A path ending in a separator has no file name and fails with this message.
  try {
    ReadLogFileDay("/logs/");
    ADD_FAILURE() << "no error";
  } catch (const TError& error) {
    EXPECT_STREQ(error.what(), "Invalid log filename.");
  }
}

}  // namespace
}  // namespace kvt
