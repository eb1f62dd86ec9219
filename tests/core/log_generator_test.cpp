/*
 * Tests the benchmark log generator. Generate runs GenerateLog into memory. SplitRaw cuts the
 * bytes into lines the way the reader does but keeps each line end. IsMalformed replays the common
 * line checks so that damaged lines can be counted against the generator's own stats. The tests
 * cover same bytes for a fixed seed, exact line counts, a damage rate within tolerance, the
 * presence of every text the analyzers look for, and the file layout GenerateDay writes for one
 * day.
 */
#include "bench/log_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/kvt_error.h"
#include "core/log_types.h"
#include "core/text_helpers.h"
#include "core/time_parsing.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// Every dated line the generator writes must fall on this day; IsMalformed checks it.
const TDay kDay = EncodeDate(2007, 1, 31);

// Writes to a string stream and copies the returned stats only when the caller asks for them.
std::string Generate(int logType, std::int64_t lineCount, const TGeneratorOptions& options,
                     TGeneratorStats* stats = nullptr) {
  std::ostringstream out;
  const TGeneratorStats result = GenerateLog(logType, out, kDay, lineCount, options);
  if (stats != nullptr) *stats = result;
  return out.str();
}

// Both views point into the generated string and are valid only while that string lives.
struct TRawLine {
  std::string_view text;
  std::string_view end;
};

// Cuts lines the way the log reader does (a line ends at CR or LF, then one CR and one LF are
// skipped), but keeps the raw bytes and the line end so that damage can be seen.
std::vector<TRawLine> SplitRaw(std::string_view bytes) {
  std::vector<TRawLine> lines;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // find_first_of gives npos when no break is left, and min clamps it to the end, so a last line
    // with no break gets an empty end.
    const std::size_t stop = std::min(bytes.find_first_of("\r\n", i), bytes.size());
    std::size_t next = stop;
    // CR and then LF are each skipped at most once. For example, "a\r\r\nb" gives "a" ending "\r",
    // then "" ending "\r\n", then "b".
    if (next < bytes.size() && bytes[next] == '\r') ++next;
    if (next < bytes.size() && bytes[next] == '\n') ++next;
    lines.push_back({bytes.substr(i, stop - i), bytes.substr(stop, next - stop)});
    i = next;
  }
  return lines;
}

// Tokens of a "*** " summary: spaces inside <...> do not split.
int SummaryTokens(std::string_view summary) {
  // Counts the spaces outside angle brackets, plus one. For example, "a <b c> d" gives 3. '<' and
  // '>' do not nest.
  int tokens = 1;
  bool inAngles = false;
  for (char c : summary) {
    if (c == '<') inAngles = true;
    if (c == '>') inAngles = false;
    if (c == ' ' && !inAngles) ++tokens;
  }
  return tokens;
}

// Whether a line fails the common line prefix (or is an SMTP summary of the wrong size). Sound
// lines must parse with the file's format and carry the generated day when they carry one.
bool IsMalformed(const TRawLine& line, int format) {
  // A sound line ends in exactly CR LF, has no tab or NUL and is at least 20 bytes long. The
  // two-argument string_view is needed because a plain "\t\0" literal would stop at its NUL.
  if (line.end != "\r\n" || line.text.find_first_of(std::string_view("\t\0", 2)) != std::string_view::npos ||
      line.text.size() < 20)
    return true;
  std::string_view rest = line.text;
  // Drops the peer up to " [", then takes the thread up to "] ".
  ExtractToken(rest, " [");
  const std::string_view thread = ExtractToken(rest, "] ");
  // Any TError from the thread, the format or the time counts as damage, not as a test failure.
  try {
    HexToInt(thread);
    if (DecideTimestampFormat(rest) != format) return true;
    const TDateTime time = ParseTime(CutPrefix(rest, TimestampLength(format)), format);
    // Time-only lines carry no day. A wrong day on a dated line fails the test outright rather
    // than counting as damage.
    if (format != tfTimeOnly) {
      EXPECT_EQ(DayOf(time), kDay) << line.text;
    }
  } catch (const TError&) {
    return true;
  }
  rest = TrimLeft(rest);
  // A "*** " summary line is damaged unless it has 6 or 7 tokens.
  if (rest.substr(0, 4) == "*** ") {
    const int tokens = SummaryTokens(rest.substr(4));
    return tokens != 6 && tokens != 7;
  }
  return false;
}

// The same seed must give identical bytes for each log type, and the next seed must give different
// ones.
TEST(LogGeneratorTest, SameSeedGivesSameBytesAndAnotherSeedOthers) {
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    SCOPED_TRACE(LogTypeName(logType));
    TGeneratorOptions options;
    options.seed = 11;
    const std::string first = Generate(logType, 3000, options);
    EXPECT_EQ(Generate(logType, 3000, options), first);
    options.seed = 12;
    EXPECT_NE(Generate(logType, 3000, options), first);
  }
}

TEST(LogGeneratorTest, WritesExactlyTheRequestedLines) {
  struct TCase {
    int logType;
    int format;
    std::int64_t lines;
  };
  // Zero and one line are edge cases. A 5% damage rate must not add or drop lines.
  const TCase cases[] = {{ltSMTP, 1, 0},    {ltSMTP, 1, 1},       {ltSMTP, 2, 4321},
                         {ltPOP3, 3, 2500}, {ltAntiSpam, 1, 777}, {ltAntiVirus, 2, 1000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(LogTypeName(c.logType) + " format " + std::to_string(c.format) + ", " +
                 std::to_string(c.lines));
    TGeneratorOptions options;
    options.timestampFormat = c.format;
    options.malformedRate = 0.05;
    TGeneratorStats stats;
    const std::string bytes = Generate(c.logType, c.lines, options, &stats);
    EXPECT_EQ(std::int64_t(SplitRaw(bytes).size()), c.lines);
    EXPECT_EQ(stats.lines, c.lines);
    // The byte count in the stats must match what was actually written.
    EXPECT_EQ(stats.bytes, bytes.size());
  }
}

TEST(LogGeneratorTest, SoundLinesParseAndDamagedOnesMatchTheRate) {
  struct TCase {
    int logType;
    int format;
    double rate;
  };
  const TCase cases[] = {{ltSMTP, 1, 0.0},  {ltSMTP, 1, 0.05},     {ltSMTP, 2, 0.05},     {ltSMTP, 3, 0.05},
                         {ltPOP3, 1, 0.05}, {ltAntiSpam, 3, 0.05}, {ltAntiVirus, 2, 0.05}};
  // With 20000 lines and 20% relative tolerance, a 5% rate allows 800 to 1200 damaged lines. A
  // zero rate allows none.
  constexpr std::int64_t kLines = 20000;
  for (const TCase& c : cases) {
    SCOPED_TRACE(LogTypeName(c.logType) + " format " + std::to_string(c.format) + " rate " +
                 std::to_string(c.rate));
    TGeneratorOptions options;
    options.timestampFormat = c.format;
    options.malformedRate = c.rate;
    TGeneratorStats stats;
    const std::string bytes = Generate(c.logType, kLines, options, &stats);
    std::int64_t malformed = 0;
    for (const TRawLine& line : SplitRaw(bytes)) malformed += IsMalformed(line, c.format);
    // Every damaged line has one fault that shows, and no sound line looks damaged.
    EXPECT_EQ(malformed, stats.malformedLines);
    EXPECT_NEAR(double(malformed) / kLines, c.rate, c.rate * 0.2);
  }
}

TEST(LogGeneratorTest, LogsCarryWhatTheAnalyzersRecognise) {
  struct TCase {
    int logType;
    std::vector<std::string> texts;
  };
  const TCase cases[] = {
      {ltSMTP,
       {"<<< HELO ",
        "<<< EHLO ",
        "<<< MAIL FROM:<",
        "> SIZE=",
        "<<< MAIL FROM:<>",
        "<<< RCPT TO:<",
        "... Recipient ok",
        "User unknown, rejecting",
        "User unknown, delivered to catch-all",
        "we do not relay",
        "will forward",
        "Access not allowed",
        "Tarpitting",
        "<<< STARTTLS",
        "Ready to start TLS",
        "<<< AUTH ",
        "Authentication successful",
        "Authentication failed",
        "<<< ETRN ",
        "<<< ATRN ",
        "You have no mail",
        "OK now reversing connection",
        " DNSBL ",
        "Sender domain must exist",
        "<<< DATA",
        "<<< RSET",
        "<<< QUIT",
        "<<< NOOP",
        "+0100 AV ",
        "+0100 ANTIVIRUS : ",
        "Virus found",
        "spam rejection",
        "SYSTEM [",
        "Client session message id ",
        "Could not connect",
        "Connected to ",
        "Message deleted by filter",
        "*** <",
        " OK ",
        " ERROR",
        " WARNING",
        " TOO-DATA",
        " CONTENT-FILTER ",
        " ANTI-VIRUS",
        " FILTER ",
        " SPAM",
        "Disconnected"}},
      {ltPOP3,
       {"<<< USER ", "<<< PASS ", "<<< APOP ", "<<< AUTH PLAIN", "<<< AUTH LOGIN", "<<< AUTH NTLM",
        "<<< AUTH\r\n", "<<< STLS", "<<< STAT", "<<< LIST", "<<< RETR ", "<<< TOP ", " octets", "<<< DELE ",
        "<<< RSET", "<<< QUIT", ">>> -ERR", "Client session", "Disconnected"}},
      {ltAntiSpam,
       {"SYSTEM [", "' '<", " score ", " reason [", "BODY=", "CHARSET=", "BYPASS=", "BAYES=0,", "bayes=",
        "SPAMASSASSIN=", "bw", "ContentFilter", "StaticFilter", "ChallengeResponse", "HASH", " action "}},
      {ltAntiVirus,
       {"SYSTEM [", "+0100 No virus found in '", "+0100 no virus", "+0100 Virus '", "' found in '",
        "Could not scan '"}},
  };
  TGeneratorOptions options;
  // No damage here, so each searched text comes from an intact line. 100000 lines at the default
  // seed must hold every text at least once.
  options.malformedRate = 0;
  for (const TCase& c : cases) {
    const std::string bytes = Generate(c.logType, 100000, options);
    for (const std::string& text : c.texts) {
      SCOPED_TRACE(LogTypeName(c.logType) + ": " + text);
      EXPECT_NE(bytes.find(text), std::string::npos);
    }
  }
}

TEST(LogGeneratorTest, DayIsWrittenInTheServersLayout) {
  testing::TTempDir dir;
  TDayLogSizes sizes;
  sizes.smtp = 300;
  sizes.antiSpam = 60;
  sizes.antiVirus = 50;
  // Only SMTP, antispam and antivirus get sizes; POP3 keeps its default of zero.
  const std::vector<TGeneratedFile> files = GenerateDay(dir.file("logs"), kDay, sizes, TGeneratorOptions());
  ASSERT_EQ(files.size(), 3u);  // no POP3 lines, no POP3 file
  const std::pair<std::string, std::int64_t> expected[] = {
      {"logs/s20070131.log", 300}, {"logs/antispam/20070131.log", 60}, {"logs/antivirus/20070131.log", 50}};
  // The returned files must come in this order, each at its expected path with exactly the
  // requested line count.
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(files[i].path, dir.file(expected[i].first));
    EXPECT_EQ(std::int64_t(SplitRaw(testing::ReadFileBytes(files[i].path)).size()), expected[i].second);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("logs/p20070131.log")));
}

}  // namespace
}  // namespace kvt
