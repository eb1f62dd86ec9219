/*
 * Tests TLogFile, the activity log kept as one file per day named prefix + YYYYMMDD.log in a
 * folder. Each test injects a clock that reads the fixture's now field, so assigning now between
 * calls simulates time passing. The first write of a TLogFile into a day file appends an Up-Time
 * line measured from construction, and opening a day file deletes older day files beyond seven.
 * Writes from several threads never mix, and a second writer is refused while the first holds the
 * file. WriteLogTest swaps and restores the process instance, and the DataFolder tests check where
 * program data is kept.
 */
#include "core/log_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "core/kvt_error.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;

TDateTime At(int year, int month, int day, int hour, int minute, int second) {
  return EncodeDateTime(EncodeDate(year, month, day), hour, minute, second);
}

class LogFileTest : public ::testing::Test {
 protected:
  // The clock reads now on every call, so later assignments to now take effect inside an existing
  // TLogFile.
  TLogFile::Clock clock() {
    return [this] { return now; };
  }
  void touch(const std::string& name, const std::string& content = "") { folder.write(name, content); }
  std::string read(const std::string& name) const { return testing::ReadFileBytes(folder.file(name)); }
  std::string slashed() const { return folder.path().string() + "/"; }
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(folder.path())) result.push_back(entry.path().filename());
    std::sort(result.begin(), result.end());
    return result;
  }
  // kvtimp<day>.log for the days first..last of January 2007.
  void touchJanuaryDays(int first, int last) {
    for (int day = first; day <= last; ++day)
      touch("kvtimp200701" + std::string(day < 10 ? "0" : "") + std::to_string(day) + ".log");
  }

  testing::TTempDir folder;
  TDateTime now = At(2007, 1, 31, 9, 12, 2);
};

// The clock reads 09:12:02 at construction and 09:12:03 at the first write, so Up-Time is one
// second. Earlier content is kept, and each new line is appended with CR LF.
TEST_F(LogFileTest, FirstWriteAppendsToTheDayFileAfterAnUpTimeLine) {
  touch("kvtimp20070131.log", "09:00:00: earlier run\r\n");
  TLogFile log("kvtimp", slashed(), clock());
  now = At(2007, 1, 31, 9, 12, 3);

  EXPECT_EQ(log.Write("first"), "09:12:03: first");
  EXPECT_EQ(log.Write("second"), "09:12:03: second");

  EXPECT_EQ(read("kvtimp20070131.log"),
            "09:00:00: earlier run\r\n"
            "09:12:03: Up-Time=0 days,00:00:01\r\n"
            "09:12:03: first\r\n"
            "09:12:03: second\r\n");
  EXPECT_EQ(log.FileNameOf(EncodeDate(2007, 1, 31)), slashed() + "kvtimp20070131.log");
}

// In case 2, 2007-01-30 08:00:00 to 2007-02-01 09:12:03 is 2 days and 01:12:03. In case 3 the gap
// is one second short of a day, so it reads 0 days,23:59:59.
TEST_F(LogFileTest, UpTimeCountsWholeDaysAndTheTimeLeftOver) {
  struct Case {
    TDateTime start;
    TDateTime write;
    const char* firstLine;
  };
  const Case cases[] = {
      {At(2007, 1, 31, 9, 0, 0), At(2007, 1, 31, 9, 0, 0), "09:00:00: Up-Time=0 days,00:00:00\r\n"},
      {At(2007, 1, 30, 8, 0, 0), At(2007, 2, 1, 9, 12, 3), "09:12:03: Up-Time=2 days,01:12:03\r\n"},
      {At(2007, 1, 31, 23, 59, 59), At(2007, 2, 1, 23, 59, 58), "23:59:58: Up-Time=0 days,23:59:59\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    testing::TTempDir caseFolder;
    now = c.start;
    TLogFile log("kvtimp", caseFolder.path().string(), clock());
    now = c.write;
    log.Write("x");
    // The file is named by the day of the write, not the day of construction.
    const std::string content = testing::ReadFileBytes(log.FileNameOf(DayOf(c.write)));
    EXPECT_EQ(content.substr(0, content.find('\n') + 1), c.firstLine);
  }
}

// The new day file gets its own Up-Time line, measured from construction two seconds earlier.
// Opening it makes eight day files, so only the oldest, the 25th, is deleted.
TEST_F(LogFileTest, AWriteAfterMidnightStartsTheNewDayFileAndDropsTheOldest) {
  touchJanuaryDays(25, 31);
  now = At(2007, 1, 31, 23, 59, 59);
  TLogFile log("kvtimp", slashed(), clock());
  log.Write("before midnight");
  EXPECT_TRUE(fs::exists(folder.path() / "kvtimp20070125.log")) << "seven files are all kept";

  now = At(2007, 2, 1, 0, 0, 1);
  EXPECT_EQ(log.Write("after midnight"), "00:00:01: after midnight");

  EXPECT_EQ(read("kvtimp20070131.log"),
            "23:59:59: Up-Time=0 days,00:00:00\r\n"
            "23:59:59: before midnight\r\n");
  EXPECT_EQ(read("kvtimp20070201.log"),
            "00:00:01: Up-Time=0 days,00:00:02\r\n"
            "00:00:01: after midnight\r\n");
  EXPECT_EQ(names(),
            (std::vector<std::string>{"kvtimp20070126.log", "kvtimp20070127.log", "kvtimp20070128.log",
                                      "kvtimp20070129.log", "kvtimp20070130.log", "kvtimp20070131.log",
                                      "kvtimp20070201.log"}));
}

TEST_F(LogFileTest, AReadOnlyOldFileIsStillDeleted) {
  touchJanuaryDays(23, 30);
  // Files 23 to 30 plus the new 31st make nine, so the two oldest must go even though they carry
  // no owner write permission.
  fs::permissions(folder.path() / "kvtimp20070123.log", fs::perms::owner_read | fs::perms::group_read);
  fs::permissions(folder.path() / "kvtimp20070124.log", fs::perms::none);
  TLogFile log("kvtimp", slashed(), clock());

  log.Write("x");

  EXPECT_FALSE(fs::exists(folder.path() / "kvtimp20070123.log"));
  EXPECT_FALSE(fs::exists(folder.path() / "kvtimp20070124.log"));
  EXPECT_EQ(names().size(), 7u);
}

// Only names of prefix, a valid eight-digit day within the accepted years and .log, with exact
// case, are day files. Malformed digits, impossible dates, wrong lengths, another prefix or
// extension, other letter case and two out-of-range years are all skipped.
TEST_F(LogFileTest, NamesThatAreNotADayOfThisTitleAreNeitherCountedNorDeleted) {
  // Each of these would be the oldest or push the count over seven if it were taken for a day.
  const std::vector<std::string> ignored = {
      "kvtimp19991231.log", "kvtimp20511231.log",  "kvtimp2007abcd.log", "kvtimp20070230.log",
      "kvtimp20010229.log", "kvtimp20071301.log",  "kvtimp20070100.log", "kvtimp+2007010.log",
      "kvtimp2007010.log",  "kvtimp200701011.log", "other20070101.log",  "kvtimp20070101.txt",
      "Kvtimp20070101.log",
  };
  for (const std::string& name : ignored) touch(name);
  fs::create_directory(folder.path() / "kvtimp20000101.log");  // folders are not log files
  touch("kvtimp20000229.log");                                 // a leap day: counted, and the oldest
  touchJanuaryDays(25, 30);
  TLogFile log("kvtimp", slashed(), clock());

  log.Write("x");

  // The 2000 leap day, six January files and the new 31st make eight, so only the leap-day file is
  // deleted.
  EXPECT_FALSE(fs::exists(folder.path() / "kvtimp20000229.log"));
  EXPECT_TRUE(fs::exists(folder.path() / "kvtimp20070125.log"));
  EXPECT_TRUE(fs::is_directory(folder.path() / "kvtimp20000101.log"));
  for (const std::string& name : ignored) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::exists(folder.path() / name));
  }
}

TEST_F(LogFileTest, AnOldFileThatCannotBeDeletedFailsTheLineThatOpenedTheFile) {
  touchJanuaryDays(23, 31);
  // A folder with no write permission keeps its files from being deleted. The 31st already exists,
  // so it can still be opened for appending.
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  struct WritableAgain {
    const fs::path& folder;
    // Restores the folder's permissions when the scope ends, so the temporary folder can be
    // removed afterwards.
    ~WritableAgain() { fs::permissions(folder, fs::perms::owner_all); }
  } restore{folder.path()};
  // A user whose access check still passes can delete anyway, so the failure cannot be produced
  // here.
  if (::access(folder.path().c_str(), W_OK) == 0) GTEST_SKIP() << "a privileged user deletes anyway";
  TLogFile log("kvtimp", slashed(), clock());

  try {
    log.Write("lost");
    FAIL() << "no error";
  } catch (const TError& e) {
    // The message names only the file's name, not its folder.
    EXPECT_STREQ(e.what(), "AdjustMantainedCopies:Unable to delete \"kvtimp20070123.log\" file.");
  }
  // The Up-Time line is written before the deletion fails, and the line being written is lost.
  EXPECT_EQ(read("kvtimp20070131.log"), "09:12:02: Up-Time=0 days,00:00:00\r\n");
  EXPECT_EQ(log.Write("next"), "09:12:02: next") << "the file stays open for the lines after";
}

// Deleting the open file is noticed at the next write, which creates the file again with a new
// Up-Time line; "one" goes with the removed file.
TEST_F(LogFileTest, AFileDeletedWhileOpenIsStartedAgainWithAnUpTimeLine) {
  TLogFile log("kvtimp", slashed(), clock());
  log.Write("one");
  fs::remove(folder.path() / "kvtimp20070131.log");

  log.Write("two");

  EXPECT_EQ(read("kvtimp20070131.log"),
            "09:12:02: Up-Time=0 days,00:00:00\r\n"
            "09:12:02: two\r\n");
}

// Both objects are in one process, yet the second is refused while the first keeps the file open.
// The message carries the full path.
TEST_F(LogFileTest, ASecondWriterIsRefusedWhileReadersStillRead) {
  TLogFile first("kvtimp", slashed(), clock());
  first.Write("mine");
  TLogFile second("kvtimp", slashed(), clock());

  try {
    second.Write("theirs");
    FAIL() << "no error";
  } catch (const TError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + first.FileNameOf(EncodeDate(2007, 1, 31)) +
                                         "\". The file is being written by another process.");
  }
  EXPECT_EQ(read("kvtimp20070131.log"), "09:12:02: Up-Time=0 days,00:00:00\r\n09:12:02: mine\r\n");
}

TEST_F(LogFileTest, AFolderThatDoesNotExistFailsTheWriteNamingTheFile) {
  // The folder has no trailing slash, and the path in the error shows one added before the file
  // name.
  TLogFile log("kvtimp", (folder.path() / "missing").string(), clock());
  try {
    log.Write("x");
    FAIL() << "no error";
  } catch (const TError& e) {
    EXPECT_NE(std::string(e.what()).find(slashed() + "missing/kvtimp20070131.log"), std::string::npos)
        << e.what();
  }
}

// Four threads each write 200 lines of over 3000 bytes. Every line must appear exactly once, whole
// and ended by CR LF, after the single Up-Time line.
TEST_F(LogFileTest, ConcurrentWritersNeverInterleaveLines) {
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  TLogFile log("kvtimp", slashed(), clock());
  auto text = [](int thread, int line) {
    // Long lines, so a line written in pieces would be caught mixing with another.
    return "thread " + std::to_string(thread) + " line " + std::to_string(line) + " " +
           std::string(3000, char('a' + thread));
  };
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) log.Write(text(t, i));
    });
  for (auto& writer : writers) writer.join();

  std::set<std::string> expected;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kLines; ++i) expected.insert("09:12:02: " + text(t, i));
  const std::string content = read("kvtimp20070131.log");
  const std::string upTimeLine = "09:12:02: Up-Time=0 days,00:00:00\r\n";
  ASSERT_EQ(content.substr(0, upTimeLine.size()), upTimeLine);
  std::size_t pos = upTimeLine.size();
  int lines = 0;
  while (pos < content.size()) {
    const std::size_t end = content.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "last line without CR LF";
    // erase returning 1 proves the line was expected and not already seen.
    ASSERT_EQ(expected.erase(content.substr(pos, end - pos)), 1u) << "mixed or repeated line " << lines;
    pos = end + 2;
    ++lines;
  }
  EXPECT_TRUE(expected.empty());
}

// WriteLog and the process's instance, pointed at a temporary folder and restored afterwards.
class WriteLogTest : public LogFileTest {
 protected:
  // The prefix and folder of the process-wide instance are saved so TearDown can put them back for
  // later tests.
  void SetUp() override {
    savedPrefix = TLogFile::Instance().Prefix();
    savedDirectory = TLogFile::Instance().Directory();
  }
  void TearDown() override { TLogFile::Configure(savedPrefix, savedDirectory); }

  std::string savedPrefix;
  std::string savedDirectory;
};

TEST_F(WriteLogTest, WritesTheLevelWordBeforeTheText) {
  // Configure resets the process instance's prefix, folder and clock; the day file is named prefix
  // + YYYYMMDD.log.
  TLogFile::Configure("Orlix Log Analyzer", slashed(), clock());

  // WriteLog puts the level word in brackets before the text.
  WriteLog("Importing \"s20070131.log\" SMTP log filename.", llInfo);
  WriteLog("careful", llWarning);

  EXPECT_EQ(read("Orlix Log Analyzer20070131.log"),
            "09:12:02: Up-Time=0 days,00:00:00\r\n"
            "09:12:02: [Info] Importing \"s20070131.log\" SMTP log filename.\r\n"
            "09:12:02: [Warning] careful\r\n");
}

// With a missing folder, WriteLog reports the failure on stderr, naming the file, and does not
// throw.
TEST_F(WriteLogTest, AFailureDoesNotReachTheCaller) {
  TLogFile::Configure("kvtimp", (folder.path() / "missing").string(), clock());
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(WriteLog("x", llError));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("kvtimp20070131.log"), std::string::npos);
}

// KVT_HOME with or without a trailing slash gives the same folder with exactly one slash, and
// missing parent folders are created.
TEST(DataFolderTest, IsKvtHomeWithATrailingSlashAndIsCreated) {
  testing::TTempDir root;
  const char* saved = std::getenv("KVT_HOME");
  const std::string savedValue = saved ? saved : "";
  const std::string nested = (root.path() / "a" / "b").string();
  for (const std::string& home : {nested, nested + "/"}) {
    SCOPED_TRACE(home);
    ::setenv("KVT_HOME", home.c_str(), 1);
    EXPECT_EQ(DataFolder(), nested + "/");
    EXPECT_TRUE(fs::is_directory(nested));
  }
  if (saved)
    ::setenv("KVT_HOME", savedValue.c_str(), 1);
  else
    ::unsetenv("KVT_HOME");
}

// Sets an environment variable (or removes it for nullptr) until the end of the scope.
class TScopedEnvironment {
 public:
  // name_ keeps only the pointer, so name must outlive the object; every use passes a string
  // literal.
  TScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~TScopedEnvironment() {
    if (previous_)
      ::setenv(name_, previous_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  // An empty optional means the variable was unset before, so the destructor unsets it rather than
  // setting it empty.
  std::optional<std::string> previous_;
};

// Root may write /usr/bin: an installed program must still keep its files in the user's folder.
TEST(DataFolderTest, AnInstalledProgramNeverWritesBesideItself) {
  testing::TTempDir root;
  fs::create_directories(root.path() / "usr" / "bin");
  fs::create_directories(root.path() / "usr" / "share" / "kvt");
  fs::create_directories(root.path() / "build" / "importer");
  const std::string userFolder = root.file("xdg") + "/kvt/";
  const std::string home = root.file("home") + "/";
  // A build tree keeps data in its own folder, and an installed program, with usr/share/kvt beside
  // its bin folder, uses XDG_DATA_HOME/kvt/. KVT_HOME overrides both.
  const struct {
    const char* name;
    std::string programFolder;
    const char* kvtHome;
    std::string expected;
  } cases[] = {
      {"build tree: its own folder", root.file("build/importer"), nullptr, root.file("build/importer") + "/"},
      {"installed: the user's folder", root.file("usr/bin"), nullptr, userFolder},
      {"installed with KVT_HOME", root.file("usr/bin"), home.c_str(), home},
      {"build tree with KVT_HOME", root.file("build/importer"), home.c_str(), home},
  };
  const TScopedEnvironment xdg("XDG_DATA_HOME", root.file("xdg").c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TScopedEnvironment kvtHome("KVT_HOME", c.kvtHome);
    EXPECT_EQ(DataFolderOf(c.programFolder), c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected));
  }
  // Nothing may have been created in the bin folder.
  EXPECT_TRUE(fs::is_empty(root.path() / "usr" / "bin"));
}

// ProgramName returns the running executable's file name without its folder.
TEST(DataFolderTest, ProgramNameIsTheExecutableWithoutFolder) { EXPECT_EQ(ProgramName(), "kvt_core_tests"); }

}  // namespace
}  // namespace kvt
