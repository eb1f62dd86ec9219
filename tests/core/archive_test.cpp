/*
 * Tests unpacking a zip entry into a private folder under the temp directory taken from TMPDIR,
 * and importing a day's log from the archive that lies beside it. TLineAnalyzer stores each line
 * as one row so imports can be checked. TFailingSink throws at finish to check cleanup after a
 * failure. The fixture points the log file at one temp folder and TMPDIR at another and restores
 * both afterwards. Most tests end by checking that the temp folder is empty, so nothing unpacked
 * is left behind.
 */
#include "core/archive.h"

#include <zip.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "core/kvt_error.h"
#include "core/log_analyzer.h"
#include "core/log_file.h"
#include "tests/support/memory_row_sink.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;

// Writes a zip archive with the given entries; stored entries keep their bytes visible in the file.
void WriteZip(const std::string& path, const std::map<std::string, std::string>& entries, bool stored = false) {
  // ASSERT macros in a void helper return only from this helper, so the calling test goes on after
  // a failed write.
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr) << "zip_open " << error;
  for (const auto& [name, bytes] : entries) {
    // With freep 0 libzip does not take the bytes, and it reads them at zip_close, so the map must
    // outlive that call, as it does here.
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    ASSERT_NE(source, nullptr);
    const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE);
    ASSERT_GE(index, 0) << zip_strerror(zip);
    // Storing the entry uncompressed keeps its bytes findable in the file for the damaged-archive
    // case.
    if (stored) zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  ASSERT_EQ(zip_close(zip), 0) << zip_strerror(zip);
}

// A session with no result code and nothing to reset, which is all the line analyzer needs.
class TLineSession : public TLogSession {
 public:
  using TLogSession::TLogSession;
  std::string ResultCode() const override { return {}; }
  void Reset() override {}
};

// Stores every line as one row holding the line's text.
class TLineAnalyzer : public TLogAnalyzer {
 public:
  using TLogAnalyzer::TLogAnalyzer;
  TLogType LogType() const override { return ltSMTP; }
  const TTableSpec& TableSpec() const override {
    static const TTableSpec spec{ltSMTP, "lines", "SELECT line FROM lines WHERE 1=0", "", {"line"}, {}};
    return spec;
  }

 protected:
  const char* ImportingSuffix() const override { return " Line log filename."; }
  void AnalyzeLine(std::string_view line, std::int64_t lineNo) override {
    // The line number is the session key, so no two lines share a session. The text goes into
    // MessageID, which BuildRow writes as the row's one column, and the session is stored and
    // freed at once.
    TLineSession& session = FindOrCreateSession<TLineSession>(static_cast<std::uint32_t>(lineNo));
    session.MessageID = std::string(line);
    StoreSession(session);
    FreeSession(session);
  }
  void EndOfFile(TLogSession&) override {}
  void BuildRow(TLogSession& session, TRow& row) override { row.addText(session.MessageID); }
};

// Throws when the sink is finished, to check that the unpacked copy is removed when the import
// fails.
class TFailingSink : public testing::TMemoryRowSink {
 public:
  void finish() override { throw TError("Table 'smtp' is locked."); }
};

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log prefix, log folder and TMPDIR are process-wide, so they are saved here for TearDown
    // to restore for later tests.
    savedPrefix_ = TLogFile::Instance().Prefix();
    savedLogFolder_ = TLogFile::Instance().Directory();
    TLogFile::Configure("archivetest", source_.path().string() + "/");
    const char* tmp = std::getenv("TMPDIR");
    savedTmp_ = tmp != nullptr ? std::optional<std::string>(tmp) : std::nullopt;
    SetTemp(temp_.path().string());
  }
  void TearDown() override {
    if (savedTmp_)
      ::setenv("TMPDIR", savedTmp_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    TLogFile::Configure(savedPrefix_, savedLogFolder_);
  }

  static void SetTemp(const std::string& folder) { ::setenv("TMPDIR", folder.c_str(), 1); }
  bool TempIsEmpty() const { return fs::is_empty(temp_.path()); }
  // A day's log and its archive beside it, as the mail server leaves them.
  std::string ArchivedLog(const std::string& bytes) {
    // The returned log path is never written; only the archive, named with a trailing "z", holds
    // an entry of the same name.
    const std::string log = source_.file("s20070131.log");
    WriteZip(log + "z", {{"s20070131.log", bytes}});
    return log;
  }

  testing::TTempDir source_;  // archives and the activity log
  testing::TTempDir temp_;    // TMPDIR: where unpacked copies go

 private:
  std::string savedPrefix_;
  std::string savedLogFolder_;
  std::optional<std::string> savedTmp_;
};

TEST_F(ArchiveTest, TempDirectoryComesFromTheEnvironment) {
  SetTemp("/tmp");
  // An unset TMPDIR falls back to "/tmp/". A missing trailing slash is added, and one already
  // present is not doubled.
  EXPECT_EQ(TempDirectory(), "/tmp/");
  ::unsetenv("TMPDIR");
  EXPECT_EQ(TempDirectory(), "/tmp/");
  SetTemp(temp_.path().string() + "/");
  EXPECT_EQ(TempDirectory(), temp_.path().string() + "/");
}

TEST_F(ArchiveTest, TempDirectoryErrors) {
  // A TMPDIR of 261 characters is too long; one naming a missing folder is also an error.
  SetTemp("/" + std::string(260, 'x'));
  try {
    TempDirectory();
    ADD_FAILURE() << "no error";
  } catch (const TError& e) {
    EXPECT_STREQ(e.what(), "Temp path is too long.");
  }
  SetTemp(temp_.path().string() + "/missing");
  EXPECT_THROW(TempDirectory(), TError);
}

TEST_F(ArchiveTest, ExtractsTheEntryIntoAPrivateFolderOfTheTempDirectory) {
  // The explicit length of 18 keeps the NUL byte, so the copy must match byte for byte, including
  // the NUL and the final non-ASCII byte.
  const std::string bytes("line 1\r\nline\0 2\r\n\xFF", 18);
  const std::string archive = source_.file("p20070131.logz");
  WriteZip(archive, {{"p20070131.log", bytes}, {"other.log", "x"}});

  const std::string copy = ExtractArchiveEntry(archive, "p20070131.log");
  const fs::path copyPath(copy);
  EXPECT_EQ(copyPath.filename(), "p20070131.log");
  // The copy sits in its own subfolder of the temp directory, with owner-only permissions.
  EXPECT_EQ(copyPath.parent_path().parent_path(), temp_.path());
  EXPECT_EQ((fs::status(copyPath.parent_path()).permissions() & fs::perms::all), fs::perms::owner_all);
  EXPECT_EQ(testing::ReadFileBytes(copy), bytes);

  // Two extractions of the same entry do not share a file.
  const std::string second = ExtractArchiveEntry(archive, "p20070131.log");
  EXPECT_NE(second, copy);
  RemoveExtractedEntry(second);
  RemoveExtractedEntry(copy);
  EXPECT_TRUE(TempIsEmpty());
}

TEST_F(ArchiveTest, UnreadableArchivesAreErrorsAndLeaveNothingBehind) {
  const std::string notZip = source_.write("bad.logz", "this is not a zip archive");
  const std::string archive = source_.file("s20070131.logz");
  WriteZip(archive, {{"s20070131.log", "data"}});
  // A stored entry whose bytes no longer match their checksum.
  const std::string damaged = source_.file("damaged.logz");
  WriteZip(damaged, {{"d.log", std::string(1000, 'q')}}, true);
  std::string zipBytes = testing::ReadFileBytes(damaged);
  // Changing one byte in the middle of the stored data makes its checksum fail when read.
  zipBytes[zipBytes.find(std::string(1000, 'q')) + 500] = 'Q';
  source_.write("damaged.logz", zipBytes);

  struct Case {
    const char* name;
    std::string archive;
    std::string entry;
  };
  const Case cases[] = {
      {"missing archive", source_.file("missing.logz"), "missing.log"},
      {"not a zip", notZip, "bad.log"},
      {"missing entry", archive, "s20070201.log"},
      {"checksum mismatch", damaged, "d.log"},
  };
  // Each case must throw TError and leave no folder in the temp directory.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(ExtractArchiveEntry(c.archive, c.entry), TError);
    EXPECT_TRUE(TempIsEmpty());
  }
}

TEST_F(ArchiveTest, ImportArchivedAnalyzesTheUnpackedLogAndDeletesIt) {
  const std::string log = ArchivedLog("first line\r\nsecond line\r\n");
  testing::TMemoryRowSink sink;
  TLineAnalyzer analyzer(sink);
  ImportArchived(analyzer, log);
  ASSERT_EQ(sink.rows.size(), 2u);
  EXPECT_EQ(sink.rows[0][0].text, "first line");
  EXPECT_EQ(sink.rows[1][0].text, "second line");
  EXPECT_TRUE(TempIsEmpty());
  EXPECT_FALSE(fs::exists(log));  // the archive is read where it is; nothing is unpacked beside it
}

TEST_F(ArchiveTest, ImportArchivedDeletesTheCopyWhenTheAnalysisFails) {
  const std::string log = ArchivedLog("a line\r\n");
  TFailingSink sink;
  TLineAnalyzer analyzer(sink);
  try {
    ImportArchived(analyzer, log);
    FAIL() << "no error";
  } catch (const TError& e) {
    EXPECT_STREQ(e.what(), "Table 'smtp' is locked.");
  }
  EXPECT_TRUE(TempIsEmpty());
}

// Returning false from the progress callback cancels the import. With 5000 lines fewer rows than
// lines are stored, and the copy is still removed.
TEST_F(ArchiveTest, ImportArchivedTurnsACancelIntoAnError) {
  std::string lines;
  for (int i = 0; i < 5000; ++i) lines += "line " + std::to_string(i) + "\r\n";
  const std::string log = ArchivedLog(lines);
  testing::TMemoryRowSink sink;
  TLineAnalyzer analyzer(sink);
  analyzer.OnProgress = [](const TAnalyzeProgress&) { return false; };
  try {
    ImportArchived(analyzer, log);
    FAIL() << "no error";
  } catch (const TError& e) {
    EXPECT_STREQ(e.what(), "Import process cancelled by user.");
  }
  EXPECT_LT(sink.rows.size(), 5000u);
  EXPECT_TRUE(TempIsEmpty());
}

// With no archive beside the log the import fails before the sink is ever begun.
TEST_F(ArchiveTest, ImportArchivedWithoutArchiveFails) {
  testing::TMemoryRowSink sink;
  TLineAnalyzer analyzer(sink);
  EXPECT_THROW(ImportArchived(analyzer, source_.file("s20070131.log")), TError);
  EXPECT_EQ(sink.begins, 0);
  EXPECT_TRUE(TempIsEmpty());
}

}  // namespace
}  // namespace kvt
