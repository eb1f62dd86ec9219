// Cost of the stored log text per SMTP session: the encoder that keeps one deflate stream and
// resets it per session, against setting up a fresh level-9 stream for every session.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/log_rows.h"
#include "core/log_text_codec.h"

namespace {

using Clock = std::chrono::steady_clock;

// One SMTP conversation of ten lines as the server logs it.
std::string SessionText(std::mt19937& random, std::int64_t firstLineNo) {
  const unsigned thread = random() & 0xFFFF;
  const std::string ip = "192.168." + std::to_string(random() % 256) + "." + std::to_string(random() % 256);
  const std::string user = "user" + std::to_string(random() % 5000);
  const std::string domain = "example" + std::to_string(random() % 300) + ".com";
  char prefix[64];
  const auto line = [&](int second, const std::string& text) {
    std::snprintf(prefix, sizeof prefix, "%s [%08X] Wed, 31 Jan 2007 10:55:%02d +0100 ", ip.c_str(), thread,
                  second % 60);
    return prefix + text;
  };
  const int s = static_cast<int>(random() % 50);
  const std::vector<std::string> lines = {
      line(s, "Connected"),
      line(s, "EHLO mail." + domain),
      line(s, "250-mx.local.example Hello mail." + domain + " [" + ip + "], pleased to meet you"),
      line(s + 1, "MAIL FROM:<" + user + "@" + domain + "> SIZE=" + std::to_string(1000 + random() % 90000)),
      line(s + 1, "250 2.1.0 <" + user + "@" + domain + ">... Sender ok"),
      line(s + 1, "RCPT TO:<someone" + std::to_string(random() % 100) + "@local.example>"),
      line(s + 2, "250 2.1.5 Recipient ok"),
      line(s + 2, "DATA"),
      line(s + 5, "250 2.0.0 Message accepted for delivery, id=MSG" + std::to_string(random())),
      line(s + 5, "QUIT"),
  };
  kvt::TLogRows rows;
  for (std::size_t i = 0; i < lines.size(); ++i) rows.Add(firstLineNo + static_cast<std::int64_t>(i), lines[i]);
  return rows.Text();
}

template <class EncodeFn>
double SessionsPerSecond(const std::vector<std::string>& sessions, int rounds, EncodeFn encode,
                         std::size_t& encodedBytes) {
  encodedBytes = 0;
  const auto start = Clock::now();
  for (int r = 0; r < rounds; ++r)
    for (const std::string& s : sessions) encodedBytes += encode(s);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return static_cast<double>(sessions.size()) * rounds / seconds;
}

}  // namespace

int main() {
  std::mt19937 random(20070131);
  std::vector<std::string> sessions;
  std::size_t plainBytes = 0;
  for (int i = 0; i < 2000; ++i) {
    sessions.push_back(SessionText(random, 1 + i * 10));
    plainBytes += sessions.back().size();
  }
  const int rounds = 10;

  kvt::TLogTextEncoder reused;
  std::size_t reusedBytes = 0;
  std::size_t freshBytes = 0;
  // Warm up caches and the allocator once.
  for (const std::string& s : sessions) reused.Encode(s);

  const double reusedRate =
      SessionsPerSecond(sessions, rounds, [&](const std::string& s) { return reused.Encode(s).size(); }, reusedBytes);
  const double freshRate = SessionsPerSecond(
      sessions, rounds,
      [](const std::string& s) {
        kvt::TLogTextEncoder fresh;  // deflateInit + deflateEnd per session
        return fresh.Encode(s).size();
      },
      freshBytes);

  std::printf("EncodeLogText, sessions of 10 SMTP lines (%zu sessions x %d rounds)\n", sessions.size(), rounds);
  std::printf("  average session: %.0f bytes plain, %.0f characters encoded\n",
              double(plainBytes) / double(sessions.size()), double(reusedBytes) / double(sessions.size() * rounds));
  std::printf("  reused stream (deflateReset): %10.0f sessions/s  %7.2f us/session\n", reusedRate, 1e6 / reusedRate);
  std::printf("  fresh stream (deflateInit):   %10.0f sessions/s  %7.2f us/session\n", freshRate, 1e6 / freshRate);
  std::printf("  reused / fresh: %.2fx\n", reusedRate / freshRate);
  return reusedBytes == freshBytes ? 0 : 1;
}
