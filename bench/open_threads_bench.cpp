// An SMTP log whose threads never close: every thread connects, gets its greeting and says EHLO,
// in three passes over all threads, and none says "DISCONNECTED". Each line must find its thread
// among all open ones, and every session is stored at the end of the file, oldest first. The
// figure is the time of the analysis alone (rows go to a sink that only counts them).
//
//   open_threads_bench [THREADS ...]     (default: 100000 1000000)

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/log_file.h"
#include "core/row_errors.h"
#include "core/smtp_log_analyzer.h"
#include "bench/peak_memory.h"

using namespace kvt;

namespace {

// Counts the rows and keeps nothing, so the figure is the analyzer's.
class TCountingRowSink : public TRowSink {
 public:
  void begin(const TTableSpec&) override {}
  void store(const TRow&) override { ++rows_; }
  void finish() override {}
  std::int64_t rowsStored() const override { return rows_; }

 private:
  std::int64_t rows_ = 0;
};

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Thread numbers spread over the 32-bit range as a busy server's are (an odd multiplier makes
// the mapping one-to-one).
unsigned ThreadNumber(unsigned i) { return (i + 1) * 2654435761u; }

// Three passes over all threads: connect, greeting, EHLO. Returns the number of lines.
long long WriteLog(const std::filesystem::path& file, unsigned threads) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) {
    std::perror(file.c_str());
    std::exit(1);
  }
  static const char* const kTexts[] = {"Connected", ">>> 220 mx.example.com ESMTP", "<<< EHLO client%u.example"};
  char text[64];
  for (unsigned pass = 0; pass < 3; ++pass) {
    for (unsigned i = 0; i < threads; ++i) {
      std::snprintf(text, sizeof text, kTexts[pass], i);
      std::fprintf(out, "10.%u.%u.%u [%08X] 2026-12-13 08:%02u:%02u %s\r\n", (i >> 16) & 255, (i >> 8) & 255,
                   i & 255, ThreadNumber(i), pass, i % 60, text);
    }
  }
  if (std::fclose(out) != 0) {
    std::perror(file.c_str());
    std::exit(1);
  }
  return 3LL * threads;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<unsigned> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(unsigned(std::strtoul(argv[i], nullptr, 10)));
  if (counts.empty()) counts = {100000, 1000000};

  const std::filesystem::path tmp = std::filesystem::temp_directory_path();
  // Keep the activity log out of the way of the figures.
  TLogFile::Configure("open_threads_bench", tmp.string() + "/");
  const std::filesystem::path file = tmp / ("kvt_open_threads_bench_" + std::to_string(::getpid()) + ".log");

  for (const unsigned threads : counts) {
    const long long lines = WriteLog(file, threads);
    TCountingRowSink sink;
    TSMTPLogAnalyzer analyzer(sink);
    analyzer.ServerName = "main";
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    analyzer.Analyze(file.string());
    const double cpu = CpuSeconds() - cpuStart;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // CPU seconds next to the wall clock: on a shared machine the wall clock also counts waiting.
    std::printf("threads=%u lines=%lld rows=%lld row_errors=%zu seconds=%.3f cpu_seconds=%.3f peak_rss_mb=%.1f\n",
                threads, lines, static_cast<long long>(sink.rowsStored()), RowErrors.Count(), seconds, cpu,
                bench::PeakRssKiB() / 1024.0);
    std::fflush(stdout);
  }
  std::filesystem::remove(file);
  return 0;
}
