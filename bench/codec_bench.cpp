// Cost and size of the stored log text per SMTP session: zlib at level 9 (one deflate stream
// reset per session, the encoder the system used before) against libdeflate's zlib format at
// level 9 (TLogTextEncoder), on the same sessions. Every libdeflate text is also inflated with
// zlib and compared, so the figures are only printed for texts that zlib reads back.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/generator_random.h"
#include "bench/mail_pools.h"
#include "bench/session_script.h"
#include "bench/smtp_session_script.h"
#include "core/log_rows.h"
#include "core/log_text_codec.h"

namespace {

// zlib's deflate at level 9 with the same Base64 framing: the reference.
class TZlibEncoder {
 public:
  TZlibEncoder() {
    if (deflateInit(&stream_, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit failed");
  }
  ~TZlibEncoder() { deflateEnd(&stream_); }
  TZlibEncoder(const TZlibEncoder&) = delete;
  TZlibEncoder& operator=(const TZlibEncoder&) = delete;

  std::string Encode(const std::string& text) {
    deflateReset(&stream_);
    compressed_.resize(deflateBound(&stream_, text.size()));
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream_.avail_in = static_cast<uInt>(text.size());
    stream_.next_out = reinterpret_cast<Bytef*>(compressed_.data());
    stream_.avail_out = static_cast<uInt>(compressed_.size());
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return kvt::Base64Encode(std::string_view(compressed_.data(), stream_.total_out), false);
  }

 private:
  z_stream stream_{};
  std::string compressed_;
};

// libdeflate's zlib format at level 9 for every length, with the same framing.
class TLibdeflateEncoder {
 public:
  TLibdeflateEncoder() : compressor_(libdeflate_alloc_compressor(9)) {
    if (compressor_ == nullptr) throw std::runtime_error("libdeflate_alloc_compressor failed");
  }
  ~TLibdeflateEncoder() { libdeflate_free_compressor(compressor_); }
  TLibdeflateEncoder(const TLibdeflateEncoder&) = delete;
  TLibdeflateEncoder& operator=(const TLibdeflateEncoder&) = delete;

  std::string Encode(const std::string& text) {
    compressed_.resize(libdeflate_zlib_compress_bound(compressor_, text.size()));
    const std::size_t size =
        libdeflate_zlib_compress(compressor_, text.data(), text.size(), compressed_.data(), compressed_.size());
    if (size == 0) throw std::runtime_error("libdeflate_zlib_compress failed");
    return kvt::Base64Encode(std::string_view(compressed_.data(), size), false);
  }

 private:
  libdeflate_compressor* compressor_;
  std::string compressed_;
};

std::string Inflate(const std::string& compressed, std::size_t plainSize) {
  std::string out(plainSize, '\0');
  uLongf outSize = static_cast<uLongf>(out.size());
  const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize,
                            reinterpret_cast<const Bytef*>(compressed.data()), static_cast<uLong>(compressed.size()));
  if (rc != Z_OK) throw std::runtime_error("zlib cannot inflate a stored text");
  out.resize(outSize);
  return out;
}

// Whole SMTP connections of the log generator, numbered as a stored log is: incoming mail with
// one or several messages, outgoing deliveries, scans.
std::vector<std::string> MakeSessions(int count) {
  const kvt::TMailPools pools(20070131);
  kvt::TRandom random(42);
  kvt::TSMTPScriptMaker maker(pools, random);
  kvt::TSessionScript script;
  std::vector<std::string> sessions;
  std::int64_t lineNo = 1;
  for (int i = 0; i < count; ++i) {
    script.Clear();
    maker.Make(script);
    const std::string thread(script.thread, sizeof script.thread);
    kvt::TLogRows rows;
    int second = static_cast<int>(random.Below(3000));
    while (!script.Done()) {
      kvt::TLineToken token;
      const std::string_view text = script.NextLine(token);
      char stamp[40];
      std::snprintf(stamp, sizeof stamp, "Wed, 31 Jan 2007 %02d:%02d:%02d +0100 ", 10 + second / 3600,
                    second / 60 % 60, second % 60);
      second += static_cast<int>(random.Below(2));
      const std::string peer = token == kvt::TLineToken::System ? "SYSTEM" : script.peer;
      rows.Add(lineNo++, peer + " [" + thread + "] " + stamp + std::string(text));
    }
    sessions.push_back(rows.Text());
  }
  return sessions;
}

// CPU time of the calling thread: on a shared machine it counts what the encoder costs, not
// how long the scheduler let it wait.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct TResult {
  double seconds = 1e300;      // best round
  std::size_t characters = 0;  // Base64 characters of one round
};

using TEncodeFn = std::function<std::size_t(const std::string&)>;

// Rounds alternate between the encoders so that a busy spell of the machine hits all of them;
// each keeps its best round.
std::vector<TResult> Measure(const std::vector<std::string>& sessions, int rounds,
                             const std::vector<TEncodeFn>& encoders) {
  std::vector<TResult> results(encoders.size());
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t e = 0; e < encoders.size(); ++e) {
      std::size_t characters = 0;
      const double start = ThreadSeconds();
      for (const std::string& s : sessions) characters += encoders[e](s);
      results[e].seconds = std::min(results[e].seconds, ThreadSeconds() - start);
      results[e].characters = characters;
    }
  }
  return results;
}

void Print(const char* name, const TResult& r, const TResult& zlib, std::size_t count) {
  std::printf("  %-38s %8.0f %8.2f %10zu %7.3f\n", name, double(count) / r.seconds, 1e6 * r.seconds / double(count),
              r.characters, double(r.characters) / double(zlib.characters));
}

}  // namespace

int main() {
  const std::vector<std::string> sessions = MakeSessions(4000);
  std::size_t plainBytes = 0;
  std::size_t lines = 0;
  for (const std::string& s : sessions) {
    plainBytes += s.size();
    lines += 1 + static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
  }
  const int rounds = 7;

  TZlibEncoder zlib;
  TLibdeflateEncoder libdeflate;
  kvt::TLogTextEncoder encoder;
  const TEncodeFn zlibFn = [&](const std::string& s) { return zlib.Encode(s).size(); };
  const TEncodeFn libdeflateFn = [&](const std::string& s) { return libdeflate.Encode(s).size(); };
  const TEncodeFn encoderFn = [&](const std::string& s) { return encoder.Encode(s).size(); };
  const TEncodeFn freshFn = [](const std::string& s) {
    kvt::TLogTextEncoder fresh;  // compressors set up for every text
    return fresh.Encode(s).size();
  };

  // By length: the same lines cut into texts of about n bytes at line ends, the way a
  // connection that stays open (a busy relay) grows its stored text.
  std::string stream;
  for (const std::string& s : sessions) stream += s + "\r\n";
  std::vector<std::pair<std::size_t, std::vector<std::string>>> byLength;
  for (std::size_t n : {1024, 2048, 3072, 4096, 5120, 6144, 7168, 8192, 12288, 16384, 32768, 65536}) {
    std::vector<std::string> texts;
    for (std::size_t at = 0; texts.size() < std::min<std::size_t>(2000, 4000000 / n);) {
      const std::size_t end = stream.find("\r\n", at + n);
      if (end == std::string::npos) break;
      texts.push_back(stream.substr(at, end - at));
      at = end + 2;
    }
    byLength.emplace_back(n, std::move(texts));
  }

  // Every stored text must come back through zlib's own inflate and through DecodeLogText.
  std::vector<const std::string*> all;
  for (const std::string& s : sessions) all.push_back(&s);
  for (const auto& [n, texts] : byLength)
    for (const std::string& s : texts) all.push_back(&s);
  for (const std::string* s : all) {
    const std::string encoded = encoder.Encode(*s);
    const std::string pure = libdeflate.Encode(*s);
    if (Inflate(kvt::Base64Decode(encoded), s->size()) != *s || kvt::DecodeLogText(encoded) != *s ||
        Inflate(kvt::Base64Decode(pure), s->size()) != *s) {
      std::fprintf(stderr, "a stored text is not read back by zlib\n");
      return 1;
    }
  }

  std::printf("Stored log text at level 9: CPU time of the best of %d rounds (rounds alternate the encoders)\n",
              rounds);
  std::printf("Generated SMTP connections: %zu texts, average %.1f lines and %.0f bytes\n", sessions.size(),
              double(lines) / double(sessions.size()), double(plainBytes) / double(sessions.size()));
  std::printf("  %-38s %8s %8s %10s %7s\n", "encoder", "texts/s", "us/text", "characters", "size");
  const std::vector<TResult> r = Measure(sessions, rounds, {zlibFn, libdeflateFn, encoderFn, freshFn});
  Print("zlib (one stream, deflateReset)", r[0], r[0], sessions.size());
  Print("libdeflate (one compressor)", r[1], r[0], sessions.size());
  Print("TLogTextEncoder (libdeflate to 6 KB)", r[2], r[0], sessions.size());
  Print("TLogTextEncoder made for every text", r[3], r[0], sessions.size());
  std::printf("  libdeflate / zlib: %.2fx speed, %.3fx size; TLogTextEncoder / zlib: %.2fx speed\n",
              r[0].seconds / r[1].seconds, double(r[1].characters) / double(r[0].characters),
              r[0].seconds / r[2].seconds);

  std::printf("By length (us per text):\n");
  std::printf("  %8s %6s %9s %11s %7s %7s %16s\n", "length", "texts", "zlib", "libdeflate", "speed", "size",
              "TLogTextEncoder");
  for (const auto& [n, texts] : byLength) {
    const std::vector<TResult> t = Measure(texts, rounds, {zlibFn, libdeflateFn, encoderFn});
    const double count = double(texts.size());
    std::printf("  %5zu KB %6zu %9.2f %11.2f %6.2fx %7.3f %16.2f\n", n / 1024, texts.size(),
                1e6 * t[0].seconds / count, 1e6 * t[1].seconds / count, t[0].seconds / t[1].seconds,
                double(t[1].characters) / double(t[0].characters), 1e6 * t[2].seconds / count);
  }
  return 0;
}
