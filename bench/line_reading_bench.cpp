// Splitting speed of TLogLineReader, the importer's hot path, over ~200 MB of SMTP log lines.
// The file is written once and read several times, so the figures are for a file in the page
// cache: they measure the splitting, not the disk.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/line_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds lines in memory until at least targetBytes are held, so the file reaches the target. The
// fixed seed makes every run write the same bytes. Each line is "IP [thread] timestamp text" ended
// by CR LF. The extra 512 bytes of reserve cover the last line's overshoot, which is under 256
// bytes, so the string never reallocates.
std::string MakeLines(std::size_t targetBytes) {
  std::mt19937 random(20070131);
  static const char* const kTexts[] = {
      "Connected",
      "EHLO mail.example%u.com",
      "250-mx.local.example Hello mail.example%u.com, pleased to meet you",
      "MAIL FROM:<user%u@example.com> SIZE=48213",
      "250 2.1.0 Sender ok",
      "RCPT TO:<someone%u@local.example>",
      "550 5.7.1 Relaying denied\tfor <x%u@y.example>",  // a TAB now and then
      "DATA",
      "250 2.0.0 Message accepted for delivery, id=MSG%u",
      "QUIT",
  };
  std::string bytes;
  bytes.reserve(targetBytes + 512);
  char text[160];
  char line[256];
  while (bytes.size() < targetBytes) {
    // The text is formatted first from one of the ten templates and a random number; a template
    // without %u ignores the extra argument.
    std::snprintf(text, sizeof text, kTexts[random() % 10], static_cast<unsigned>(random() % 100000));
    // n is the formatted length that gets appended. The prefix is about 60 characters and text is
    // at most 159, so the line stays within the 256-byte buffer.
    const int n = std::snprintf(line, sizeof line, "192.168.%u.%u [%08X] Wed, 31 Jan 2007 %02u:%02u:%02u +0100 %s\r\n",
                                static_cast<unsigned>(random() % 256), static_cast<unsigned>(random() % 256),
                                static_cast<unsigned>(random() & 0xFFFF), static_cast<unsigned>(random() % 24),
                                static_cast<unsigned>(random() % 60), static_cast<unsigned>(random() % 60), text);
    bytes.append(line, static_cast<std::size_t>(n));
  }
  return bytes;
}

}  // namespace

int main() {
  // The process ID in the name keeps runs started at the same time from writing the same file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kvt_line_reading_bench_" + std::to_string(::getpid()) + ".log");
  {
    // 200u << 20 is 209,715,200 bytes, which the heading prints as about 209.7 MB because it
    // divides by 1e6.
    const std::string bytes = MakeLines(200u << 20);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    // A short write is treated like a failed open, and the run stops before any timing.
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
      std::perror("write");
      return 1;
    }
    std::fclose(out);
  }

  std::printf("TLogLineReader over %.1f MB of SMTP lines (file in the page cache)\n",
              double(std::filesystem::file_size(file)) / 1e6);
  std::vector<double> rates;
  // Five runs over the same file, each with a fresh reader, so each figure covers a whole pass
  // including opening the file.
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    kvt::TLogLineReader reader(file.string());
    std::string_view line;
    std::uint64_t lines = 0;
    std::uint64_t checksum = 0;
    while (reader.Next(line)) {
      ++lines;
      // Summing the line lengths uses every line the reader returns, and the total is printed so
      // the work is visible.
      checksum += line.size();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // MB/s is based on the bytes the reader reports it consumed, not on the file size.
    const double mb = double(reader.BytesRead()) / 1e6;
    std::printf("  run %d: %9.0f lines/s  %7.0f MB/s  (%llu lines, %llu text bytes)\n", run + 1,
                double(lines) / seconds, mb / seconds, static_cast<unsigned long long>(lines),
                static_cast<unsigned long long>(checksum));
    rates.push_back(mb / seconds);
  }
  // The temporary file is removed after the last run.
  std::filesystem::remove(file);
  return 0;
}
