/*
 * Writes seeded, reproducible mail server logs, one file per log type and day. Every generator
 * first validates the options, then builds shared mail pools and a per-type content random stream
 * from the one seed. It hands the resulting lines to a TLogLineWriter, whose own fault stream
 * decides which lines are damaged. SMTP and POP3 logs come from session scripts interleaved by
 * TSessionInterleaver. Anti-spam and anti-virus logs are single lines spread over the day by
 * TDayClock. GenerateLog picks the generator by type, and GenerateDay creates the files and calls
 * it.
 */
#include "bench/log_generator.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "bench/antispam_line_maker.h"
#include "bench/antivirus_line_maker.h"
#include "bench/day_clock.h"
#include "bench/log_line_writer.h"
#include "bench/mail_pools.h"
#include "bench/pop3_session_script.h"
#include "bench/session_interleaver.h"
#include "bench/smtp_session_script.h"
#include "core/log_file_name.h"
#include "core/log_types.h"

namespace kvt {

namespace {

// Independent random streams, so that one log's size or damage never changes another's bytes.
enum TStream : std::uint64_t { kPools = 0, kContent = 1, kFaults = 5 };

// The malformed rate test is a negated range check, so a NaN rate fails too. A line count of 0 is
// allowed and gives an empty log.
void CheckOptions(std::int64_t lineCount, const TGeneratorOptions& options) {
  if (options.timestampFormat < 1 || options.timestampFormat > 3) throw TError("Invalid timestamp format.");
  // The RFC 822 style timestamp is 31 characters only with a "+hhmm" zone.
  if (options.timestampFormat == 1 && options.timeZone.size() != 5) throw TError("Invalid time zone.");
  if (!(options.malformedRate >= 0 && options.malformedRate <= 1))
    throw TError("Invalid malformed line rate.");
  if (options.concurrency < 1) throw TError("Invalid concurrency.");
  if (lineCount < 0) throw TError("Invalid line count.");
}

// Fault streams use seed offsets 5 to 8 for types 0 to 3, apart from the pools (0) and the content
// streams (1, 11, 21, 31). So damage never shifts the content bytes.
TLogLineWriter MakeWriter(TOutput output, TDay day, int logType, const TGeneratorOptions& options) {
  return TLogLineWriter(output, day, options.timestampFormat, options.timeZone, options.malformedRate,
                        DeriveSeed(options.seed, kFaults + logType));
}

// For example, with logType 2 (anti-spam) the offset is 1 + 10 * 2 = 21.
std::uint64_t ContentSeed(int logType, const TGeneratorOptions& options) {
  return DeriveSeed(options.seed, kContent + 10 * std::uint64_t(logType));
}

// Anti-spam and anti-virus logs: one line per event, spread over the day.
template <class TMaker>
TGeneratorStats GenerateSingleLines(int logType, TOutput output, TDay day, std::int64_t lineCount,
                                    const TGeneratorOptions& options) {
  CheckOptions(lineCount, options);
  // The pools come from the same kPools seed for every type, so all logs of one day draw from the
  // same pools.
  const TMailPools pools(DeriveSeed(options.seed, kPools));
  TRandom random(ContentSeed(logType, options));
  TMaker maker(pools, random);
  TLogLineWriter writer = MakeWriter(output, day, logType, options);
  // The clock maps each line's index to its second of the day, spreading lineCount lines over the
  // day.
  TDayClock clock(lineCount);
  std::string text;
  char thread[8];
  int second = -1;
  for (std::int64_t i = 0; i < lineCount; ++i) {
    const int now = clock.SecondOfLine(i);
    // The stamp is rewritten only when the second changes; second starts at -1, so the first line
    // always sets it.
    if (now != second) writer.SetSecond(second = now);
    // Make returns true for a system event, which gets the token SYSTEM in place of a peer IP.
    const bool system = maker.Make(text);
    // Thread IDs start at 0x100.
    const std::uint32_t threadID = 0x100 + random.Below(0xFFF00);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Writes the ID as eight uppercase hex digits, most significant first and zero-padded; 0x1A2B
    // gives 00001A2B. No terminating NUL is stored.
    for (int d = 0; d < 8; ++d) thread[d] = kDigits[(threadID >> (4 * (7 - d))) & 15];
    // With chance 0.2 the peer is a LAN address, otherwise a client address.
    const std::string& peer =
        random.Chance(0.2) ? random.PickSkewed(pools.lanIPs) : random.PickSkewed(pools.clientIPs);
    writer.WriteLine(system ? std::string_view("SYSTEM") : std::string_view(peer), thread, text);
  }
  return writer.Finish();
}

}  // namespace

TGeneratorStats GenerateSMTPLog(TOutput output, TDay day, std::int64_t lineCount,
                                const TGeneratorOptions& options) {
  CheckOptions(lineCount, options);
  const TMailPools pools(DeriveSeed(options.seed, kPools));
  TRandom random(ContentSeed(ltSMTP, options));
  TSMTPScriptMaker maker(pools, random);
  TLogLineWriter writer = MakeWriter(output, day, ltSMTP, options);
  // Only the SMTP log hands the writer bad summaries; for the other logs the list stays empty and
  // the BadSummary fault is never picked.
  writer.SetBadSummaries(maker.BadSummaries());
  // The interleaver keeps up to options.concurrency sessions open and asks the maker for each new
  // session's script.
  TSessionInterleaver(writer, random, options.concurrency).Run(lineCount, [&maker](TSessionScript& script) {
    maker.Make(script);
  });
  // Finish writes what is still buffered and returns the writer's counts.
  return writer.Finish();
}

TGeneratorStats GeneratePOP3Log(TOutput output, TDay day, std::int64_t lineCount,
                                const TGeneratorOptions& options) {
  CheckOptions(lineCount, options);
  const TMailPools pools(DeriveSeed(options.seed, kPools));
  TRandom random(ContentSeed(ltPOP3, options));
  TPOP3ScriptMaker maker(pools, random);
  TLogLineWriter writer = MakeWriter(output, day, ltPOP3, options);
  TSessionInterleaver(writer, random, options.concurrency).Run(lineCount, [&maker](TSessionScript& script) {
    maker.Make(script);
  });
  return writer.Finish();
}

TGeneratorStats GenerateAntiSpamLog(TOutput output, TDay day, std::int64_t lineCount,
                                    const TGeneratorOptions& options) {
  return GenerateSingleLines<TAntiSpamLineMaker>(ltAntiSpam, output, day, lineCount, options);
}

TGeneratorStats GenerateAntiVirusLog(TOutput output, TDay day, std::int64_t lineCount,
                                     const TGeneratorOptions& options) {
  return GenerateSingleLines<TAntiVirusLineMaker>(ltAntiVirus, output, day, lineCount, options);
}

TGeneratorStats GenerateLog(int logType, TOutput output, TDay day, std::int64_t lineCount,
                            const TGeneratorOptions& options) {
  switch (logType) {
    case ltSMTP:
      return GenerateSMTPLog(output, day, lineCount, options);
    case ltPOP3:
      return GeneratePOP3Log(output, day, lineCount, options);
    case ltAntiSpam:
      return GenerateAntiSpamLog(output, day, lineCount, options);
    case ltAntiVirus:
      return GenerateAntiVirusLog(output, day, lineCount, options);
    default:
      throw TError("Invalid log type.");
  }
}

std::vector<TGeneratedFile> GenerateDay(const std::string& folder, TDay day, const TDayLogSizes& sizes,
                                        const TGeneratorOptions& options) {
  // The array order follows the type numbers 0 to 3, so lineCounts[logType] is that type's size.
  const std::int64_t lineCounts[kLogTypeCount] = {sizes.smtp, sizes.pop3, sizes.antiSpam, sizes.antiVirus};
  std::vector<TGeneratedFile> files;
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    // A type with no lines gets no file at all.
    if (lineCounts[logType] == 0) continue;
    // The server's names use a backslash for its subfolders.
    std::string name = LogFileName(logType, kSpanNone, day);
    // A name with a backslash, such as a subfolder of antispam, becomes a path with a real
    // subfolder.
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code error;
    // A failure here is ignored; the fopen below then fails and throws the error that names the
    // path.
    std::filesystem::create_directories(path.parent_path(), error);
    // The unique_ptr closes the file on every way out, including a throw from the generator.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) throw TError("Cannot create \"" + path.string() + "\".");
    TGeneratedFile generated;
    generated.logType = logType;
    generated.path = path.string();
    generated.stats = GenerateLog(logType, file.get(), day, lineCounts[logType], options);
    // Checking the flush turns a write failure that only surfaces when the stdio buffer is emptied
    // into a TError.
    if (std::fflush(file.get()) != 0) throw TError("Cannot write \"" + path.string() + "\".");
    files.push_back(std::move(generated));
  }
  return files;
}

}  // namespace kvt
