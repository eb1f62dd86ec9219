#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/generator_output.h"
#include "core/date_time.h"

namespace kvt {

// Seeded generator of one day's mail server logs (SMTP, POP3, anti-spam, anti-virus) for the
// benchmarks and test fixtures. The same options, day and sizes always give the same bytes.
struct TGeneratorOptions {
  std::uint64_t seed = 1;
  int timestampFormat = 1;      // 1 "Wed, 31 Jan 2007 10:55:43 +0100", 2 "2007-01-31 10:55:43", 3 "10:55:43"
  double malformedRate = 0.01;  // share of damaged lines, 0 .. 1
  int concurrency = 100;        // SMTP/POP3 connections open at once in the busiest hour
  std::string timeZone = "+0100";  // "+hhmm" or "-hhmm", for format 1
};

// Lines per log type; a type with 0 lines gets no file.
struct TDayLogSizes {
  std::int64_t smtp = 0;
  std::int64_t pop3 = 0;
  std::int64_t antiSpam = 0;
  std::int64_t antiVirus = 0;
};

struct TGeneratedFile {
  int logType = 0;
  std::string path;
  TGeneratorStats stats;
};

// Each writes exactly lineCount lines (CR LF ends, apart from damaged lines) and throws TError
// for invalid options or when the output cannot be written.
TGeneratorStats GenerateSMTPLog(TOutput output, TDay day, std::int64_t lineCount,
                                const TGeneratorOptions& options);
TGeneratorStats GeneratePOP3Log(TOutput output, TDay day, std::int64_t lineCount,
                                const TGeneratorOptions& options);
TGeneratorStats GenerateAntiSpamLog(TOutput output, TDay day, std::int64_t lineCount,
                                    const TGeneratorOptions& options);
TGeneratorStats GenerateAntiVirusLog(TOutput output, TDay day, std::int64_t lineCount,
                                     const TGeneratorOptions& options);
// The log of a type (0 SMTP, 1 POP3, 2 anti-spam, 3 anti-virus).
TGeneratorStats GenerateLog(int logType, TOutput output, TDay day, std::int64_t lineCount,
                            const TGeneratorOptions& options);

// Writes the day's files in the mail server's layout under folder (created when missing):
// s<yyyymmdd>.log, p<yyyymmdd>.log, antispam/<yyyymmdd>.log, antivirus/<yyyymmdd>.log.
std::vector<TGeneratedFile> GenerateDay(const std::string& folder, TDay day, const TDayLogSizes& sizes,
                                        const TGeneratorOptions& options);

}  // namespace kvt
