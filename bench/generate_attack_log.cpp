// kvt-generate-attack: writes an SMTP log of one connection that tries N recipients, each refused
// as unknown (a dictionary attack), in the mail server's line layout.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "bench/day_argument.h"
#include "bench/log_line_writer.h"
#include "core/date_time.h"
#include "core/kvt_error.h"
#include "core/text_helpers.h"

namespace {

constexpr const char* kUsage =
    "Usage: kvt-generate-attack --out FILE --recipients N [--day yyyy-mm-dd]\n"
    "Writes one SMTP connection that tries N recipients, each refused as unknown.\n";

constexpr std::string_view kNames[] = {"admin", "info",  "sales",  "office", "anna",  "peter",
                                       "maria", "john",  "support", "jobs",  "mail",  "web"};

// Lets unique_ptr close the file on every exit, including a thrown TError.
struct TFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  // -1 means not given; 0 is valid and writes a session with no RCPT lines.
  long long recipients = -1;
  kvt::TDay day = kvt::EncodeDate(2007, 1, 31);
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string_view name = argv[i];
      if (name == "--help" || name == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
      }
      // Every option except --help takes a value, so a bare option name at the end is refused.
      if (i + 1 >= argc) throw kvt::TError("Missing value after " + std::string(name) + ".");
      const std::string_view value = argv[++i];
      if (name == "--out")
        path = value;
      else if (name == "--recipients")
        recipients = kvt::StrToInt(value);
      else if (name == "--day")
        day = kvt::ParseDayArgument(value);
      else
        throw kvt::TError("Unknown option " + std::string(name) + ".");
    }
    if (path.empty() || recipients < 0) throw kvt::TError("--out and --recipients are required.");
  } catch (const std::exception& e) {
    // Argument errors print the reason and the usage, then exit with 2; failures while writing,
    // below, exit with 1.
    std::fprintf(stderr, "%s\n%s", e.what(), kUsage);
    return 2;
  }

  try {
    // Binary mode writes line ends byte for byte, with no text-mode translation.
    const std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) throw kvt::TError("Cannot create \"" + path + "\".");
    kvt::TLogLineWriter writer(file.get(), day, 2, "", 0, 1);
    const std::string_view peer = "203.0.113.77";
    // Eight characters with no terminating zero, passed as the thread field of every line.
    const char thread[8] = {'0', '0', '0', '0', 'A', '1', '1', 'C'};
    // The connection opens at 03:00:00 of the day.
    int second = 3 * 3600;
    writer.SetSecond(second);
    auto line = [&](std::string_view text) { writer.WriteLine(peer, thread, text); };
    line("Connected");
    line(">>> 220 mail.example.com ESMTP");
    line("<<< EHLO scanner.example.net");
    line(">>> 250 mail.example.com Hello scanner.example.net");
    line("<<< MAIL FROM:<newsletter@scanner.example.net>");
    line(">>> 250 2.1.0 Sender OK");
    std::string text;
    for (long long i = 0; i < recipients; ++i) {
      // Ten tries a second, never past the end of the day.
      if (i % 10 == 0 && second < kvt::kSecondsPerDay - 1) writer.SetSecond(++second);
      const std::string address =
          std::string(kNames[i % std::size(kNames)]) + std::to_string(i / std::size(kNames)) + "@example.com";
      line("<<< RCPT TO:<" + address + ">");
      line(">>> 550 5.1.1 <" + address + ">... User unknown; rejecting");
    }
    line("<<< QUIT");
    line(">>> 221 2.0.0 Bye");
    line("Disconnected");
    // Finish gives the line and byte counts printed below.
    const kvt::TGeneratorStats stats = writer.Finish();
    std::printf("%s: %lld lines, %llu bytes\n", path.c_str(), static_cast<long long>(stats.lines),
                static_cast<unsigned long long>(stats.bytes));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ERROR: %s\n", e.what());
    return 1;
  }
}
