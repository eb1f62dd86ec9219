/*
 * Assembles generated log lines in a 4 MiB buffer and passes them to the output only when it fills
 * or at Finish. The constructor renders the day's timestamp once; SetSecond then patches only its
 * time digits in place. WriteLine builds "token [thread] stamp text" and a CR LF ending, or with
 * the malformed rate's chance one of the damaged forms picked in PickFault. The counts of lines,
 * damaged lines and written bytes come back from Finish, which must be called last or the buffered
 * tail is lost.
 */
#include "bench/log_line_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kvt {

namespace {

// 4 << 20 is 4,194,304 bytes; Reserve throws for any single line longer than that.
constexpr std::size_t kBufferSize = std::size_t(4) << 20;
constexpr std::string_view kCRLF = "\r\n";
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// value must be 0 to 99; for example 7 gives "07".
void PutTwoDigits(char* at, int value) {
  at[0] = char('0' + value / 10);
  at[1] = char('0' + value % 10);
}

}  // namespace

TLogLineWriter::TLogLineWriter(TOutput output, TDay day, int timestampFormat, const std::string& timeZone,
                               double malformedRate, std::uint64_t seed)
    : output_(output),
      format_(timestampFormat),
      malformedRate_(malformedRate),
      faults_(seed),
      buffer_(new char[kBufferSize]) {
  // timeOffset_ marks where hh:mm:ss starts in stamp_: 17 for "Wed, 31 Jan 2007 ", 11 for
  // "2007-01-31 ", 0 for the bare time.
  const TYearMonthDay date = DecodeDate(day);
  char dayText[32];
  if (format_ == 1) {
    // Day 0 (30 December 1899) was a Saturday.
    std::snprintf(dayText, sizeof dayText, "%s, %02d %s %04d ", kWeekdays[(day % 7 + 13) % 7], date.day,
                  kMonths[date.month - 1], date.year);
  } else if (format_ == 2) {
    std::snprintf(dayText, sizeof dayText, "%04d-%02d-%02d ", date.year, date.month, date.day);
  } else {
    dayText[0] = 0;
  }
  timeOffset_ = std::strlen(dayText);
  std::string stamp = std::string(dayText) + "00:00:00";
  if (format_ == 1) stamp += " " + timeZone;
  // Stamp lengths are 17 + 8 + 1 + 5 = 31 for format 1 with a five-character zone, 19 for format 2
  // and 8 for format 3.
  stampLength_ = stamp.size();
  std::memcpy(stamp_, stamp.data(), stampLength_);
}

// For example 39343 gives 10:55:43: 39343 / 3600 = 10, 39343 / 60 % 60 = 55 and 39343 % 60 = 43.
// The offsets 3 and 6 skip the colons.
void TLogLineWriter::SetSecond(int secondOfDay) {
  char* time = stamp_ + timeOffset_;
  PutTwoDigits(time, secondOfDay / 3600);
  PutTwoDigits(time + 3, secondOfDay / 60 % 60);
  PutTwoDigits(time + 6, secondOfDay % 60);
}

void TLogLineWriter::WriteLine(std::string_view token, const char (&thread)[8], std::string_view text) {
  ++stats_.lines;
  // A rate of 0 never draws from the fault stream.
  if (malformedRate_ > 0 && faults_.Chance(malformedRate_)) {
    ++stats_.malformedLines;
    WriteFaulty(token, thread, text);
  } else {
    Put(token, std::string_view(thread, 8), std::string_view(stamp_, stampLength_), text, kCRLF);
  }
}

TLogLineWriter::TFault TLogLineWriter::PickFault() {
  // Short line, bad thread, bad date and TAB appear twice each, and the other four once each,
  // giving 12 weighted entries. BadSummary is last, so a draw below 11 leaves it out when there
  // are no bad summaries.
  static constexpr TFault kFaults[] = {TFault::ShortLine, TFault::ShortLine, TFault::BadThread,
                                       TFault::BadThread, TFault::BadDate,   TFault::BadDate,
                                       TFault::Tab,       TFault::Tab,       TFault::Nul,
                                       TFault::LoneCR,    TFault::LoneLF,    TFault::BadSummary};
  constexpr std::uint32_t kCount = sizeof kFaults / sizeof kFaults[0];
  return kFaults[faults_.Below(badSummaries_.empty() ? kCount - 1 : kCount)];
}

void TLogLineWriter::WriteFaulty(std::string_view token, const char (&thread)[8], std::string_view text) {
  const std::string_view threadText(thread, 8);
  std::string_view stamp(stamp_, stampLength_);
  const TFault fault = PickFault();
  switch (fault) {
    case TFault::ShortLine: {
      // Room first, so that no flush moves the line while it is cut.
      Reserve(token.size() + text.size() + 64);
      const std::size_t start = used_;
      Put(token, threadText, stamp, text, "");
      // The line is cut to fewer than 20 characters, and min keeps a longer cut from reaching past
      // what Put wrote.
      used_ = std::min(used_, start + faults_.Below(20));
      std::memcpy(Reserve(2), kCRLF.data(), 2);
      used_ += 2;
      break;
    }
    case TFault::BadThread: {
      static constexpr char kNotHex[] = "GHJKLMNPQRSTUVWXYZ-";
      char bad[8];
      std::memcpy(bad, thread, 8);
      // One of the eight positions gets a non-hex character; the size minus 1 leaves out the
      // string's terminating NUL.
      bad[faults_.Below(8)] = kNotHex[faults_.Below(sizeof kNotHex - 1)];
      Put(token, std::string_view(bad, 8), stamp, text, kCRLF);
      break;
    }
    case TFault::BadDate: {
      static const char* const kMonthNames[] = {"Foo", "Mai", "Okt", "Dez", "Mrz", "Jn."};
      static const char* const kMonthNumbers[] = {"13", "00", "1O"};
      static const char* const kHours[] = {"24", "25", "29"};
      char bad[40];
      // The month name sits at bytes 8 to 10 in format 1 and the month number at bytes 5 and 6 in
      // format 2; format 3 gets a bad hour at bytes 0 and 1.
      std::memcpy(bad, stamp_, stampLength_);
      if (format_ == 1)
        std::memcpy(bad + 8, faults_.Pick(kMonthNames), 3);
      else if (format_ == 2)
        std::memcpy(bad + 5, faults_.Pick(kMonthNumbers), 2);
      else
        std::memcpy(bad, faults_.Pick(kHours), 2);
      Put(token, threadText, std::string_view(bad, stampLength_), text, kCRLF);
      break;
    }
    case TFault::Tab:
    case TFault::Nul: {
      // The position runs from 0 to text.size(), so the TAB or NUL may fall before, inside or
      // after the text, none of which is lost.
      Put(token, threadText, stamp, text, kCRLF, faults_.Below(std::uint32_t(text.size() + 1)),
          fault == TFault::Tab ? '\t' : '\0');
      break;
    }
    // A lone CR or LF ending makes this line run into the next one as a reader sees it.
    case TFault::LoneCR:
      Put(token, threadText, stamp, text, "\r");
      break;
    case TFault::LoneLF:
      Put(token, threadText, stamp, text, "\n");
      break;
    case TFault::BadSummary:
      // The event text is replaced by one of the bad summaries.
      Put(token, threadText, stamp, faults_.Pick(badSummaries_), kCRLF);
      break;
  }
}

void TLogLineWriter::Put(std::string_view token, std::string_view thread, std::string_view stamp,
                         std::string_view text, std::string_view lineEnd, std::ptrdiff_t insertAt,
                         char insert) {
  // The 8 extra bytes cover the six separator characters plus an optional inserted character.
  char* p = Reserve(token.size() + thread.size() + stamp.size() + text.size() + lineEnd.size() + 8);
  const auto copy = [&p](std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    p += s.size();
  };
  copy(token);
  *p++ = ' ';
  *p++ = '[';
  copy(thread);
  *p++ = ']';
  *p++ = ' ';
  copy(stamp);
  *p++ = ' ';
  // A negative insertAt means nothing is inserted.
  if (insertAt >= 0) {
    copy(text.substr(0, std::size_t(insertAt)));
    *p++ = insert;
    copy(text.substr(std::size_t(insertAt)));
  } else {
    copy(text);
  }
  copy(lineEnd);
  // used_ is recomputed from where writing stopped.
  used_ = std::size_t(p - buffer_.get());
}

char* TLogLineWriter::Reserve(std::size_t size) {
  // The flush happens before the size check, so an oversized line still sends pending lines to the
  // output before the throw.
  if (used_ + size > kBufferSize) Flush();
  if (size > kBufferSize) throw TError("Generated log line is too long.");
  return buffer_.get() + used_;
}

void TLogLineWriter::Flush() {
  output_.Write(buffer_.get(), used_);
  // stats_.bytes counts only bytes handed to the output, so it is complete only after Finish.
  stats_.bytes += used_;
  used_ = 0;
}

TGeneratorStats TLogLineWriter::Finish() {
  Flush();
  return stats_;
}

}  // namespace kvt
