// kvt-generate-logs: writes one day of generated mail server logs in the server's folder layout.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "bench/day_argument.h"
#include "bench/log_generator.h"
#include "core/date_time.h"
#include "core/log_types.h"
#include "core/text_helpers.h"

namespace {

constexpr const char* kUsage =
    "Usage: kvt-generate-logs --out DIR [--day yyyy-mm-dd] [--smtp N] [--pop3 N] [--antispam N]\n"
    "                         [--antivirus N] [--seed S] [--format 1|2|3] [--malformed RATE]\n"
    "                         [--concurrency N]\n"
    "Writes s<day>.log, p<day>.log, antispam/<day>.log and antivirus/<day>.log under DIR.\n";

// The whole text must be a number: strtod leaves end at the first character it could not read, so
// "0.1x" or an empty value is refused.
double ParseRate(std::string_view text) {
  char* end = nullptr;
  const std::string s(text);
  const double value = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != 0) throw kvt::TError("Invalid rate \"" + s + "\".");
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  kvt::TDay day = kvt::EncodeDate(2007, 1, 31);
  // Any size or option that is not given keeps the default its type sets.
  kvt::TDayLogSizes sizes;
  kvt::TGeneratorOptions options;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string_view name = argv[i];
      if (name == "--help" || name == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
      }
      // Every option except --help takes a value, so a bare option name at the end is an error.
      if (i + 1 >= argc) throw kvt::TError("Missing value after " + std::string(name) + ".");
      const std::string_view value = argv[++i];
      // Sizes and the seed go through StrToInt; a negative --seed wraps to a large unsigned value.
      if (name == "--out")
        folder = value;
      else if (name == "--day")
        day = kvt::ParseDayArgument(value);
      else if (name == "--smtp")
        sizes.smtp = kvt::StrToInt(value);
      else if (name == "--pop3")
        sizes.pop3 = kvt::StrToInt(value);
      else if (name == "--antispam")
        sizes.antiSpam = kvt::StrToInt(value);
      else if (name == "--antivirus")
        sizes.antiVirus = kvt::StrToInt(value);
      else if (name == "--seed")
        options.seed = std::uint64_t(kvt::StrToInt(value));
      else if (name == "--format")
        options.timestampFormat = int(kvt::StrToInt(value));
      else if (name == "--malformed")
        options.malformedRate = ParseRate(value);
      else if (name == "--concurrency")
        options.concurrency = int(kvt::StrToInt(value));
      else
        throw kvt::TError("Unknown option " + std::string(name) + ".");
    }
    // Only --out is required; the day, the sizes and the options keep their defaults.
    if (folder.empty()) throw kvt::TError("--out is required.");
  } catch (const std::exception& e) {
    // Argument errors print the reason and the usage and exit with 2; --help alone exits with 0.
    std::fprintf(stderr, "%s\n%s", e.what(), kUsage);
    return 2;
  }

  try {
    // steady_clock times only GenerateDay, as wall time, not the parsing or the printing.
    const auto start = std::chrono::steady_clock::now();
    // GenerateDay returns one entry per written file, each with its path, log type and stats.
    const std::vector<kvt::TGeneratedFile> files = kvt::GenerateDay(folder, day, sizes, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::uint64_t bytes = 0;
    for (const kvt::TGeneratedFile& file : files) {
      std::printf("%-5s %s: %lld lines (%lld malformed), %llu bytes\n",
                  kvt::LogTypeName(file.logType).c_str(), file.path.c_str(),
                  static_cast<long long>(file.stats.lines), static_cast<long long>(file.stats.malformedLines),
                  static_cast<unsigned long long>(file.stats.bytes));
      // Summed for the closing total line.
      bytes += file.stats.bytes;
    }
    std::printf("Wrote %zu files, %llu bytes in %.2f s\n", files.size(),
                static_cast<unsigned long long>(bytes), seconds);
    return 0;
  } catch (const std::exception& e) {
    // Failures while generating or writing exit with 1, apart from the 2 used for bad arguments.
    std::fprintf(stderr, "ERROR: %s\n", e.what());
    return 1;
  }
}
