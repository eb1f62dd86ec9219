#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/generator_output.h"
#include "bench/generator_random.h"
#include "core/date_time.h"

namespace kvt {

// Writes the lines of one log as "<token> [<thread>] <timestamp> <text>" and CR LF into a large
// buffer that goes out in blocks; the timestamp text is rebuilt only when the second changes.
// This is the generator's hot path: no allocation and no stream formatting per line.
//
// A share of the lines (the malformed rate) comes out damaged the ways real log files are: cut
// short, a thread number that is not hexadecimal, an impossible month (or hour), a TAB or NUL
// byte inside, a lone CR or lone LF as line end, and, when summaries were given, a summary with
// five tokens in place of the line. Each damaged line has exactly one fault. The faults use a
// random stream of their own, so the intact lines are the same whatever the rate.
class TLogLineWriter {
 public:
  TLogLineWriter(TOutput output, TDay day, int timestampFormat, const std::string& timeZone,
                 double malformedRate, std::uint64_t seed);

  void SetSecond(int secondOfDay);
  void WriteLine(std::string_view token, const char (&thread)[8], std::string_view text);
  // Texts that replace a line for the "bad summary" fault (SMTP only).
  void SetBadSummaries(std::vector<std::string> texts) { badSummaries_ = std::move(texts); }
  // Sends what is left in the buffer; call once at the end.
  TGeneratorStats Finish();

 private:
  enum class TFault { ShortLine, BadThread, BadDate, Tab, Nul, LoneCR, LoneLF, BadSummary };

  TFault PickFault();
  void WriteFaulty(std::string_view token, const char (&thread)[8], std::string_view text);
  // Appends one line; insertAt >= 0 puts the byte `insert` into the text at that offset.
  void Put(std::string_view token, std::string_view thread, std::string_view stamp, std::string_view text,
           std::string_view lineEnd, std::ptrdiff_t insertAt = -1, char insert = 0);
  char* Reserve(std::size_t size);
  void Flush();

  TOutput output_;
  int format_;
  double malformedRate_;
  TRandom faults_;
  std::vector<std::string> badSummaries_;
  char stamp_[40] = {};
  std::size_t stampLength_ = 0;
  std::size_t timeOffset_ = 0;  // where "hh:nn:ss" starts in stamp_
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  TGeneratorStats stats_;
};

}  // namespace kvt
