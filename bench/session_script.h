#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvt {

// "%0*X" of value, appended to text.
inline void AppendHex(std::string& text, std::uint32_t value, int width) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = width - 1; i >= 0; --i) text.push_back(kDigits[(value >> (4 * i)) & 15]);
}

// Whose name opens a line: the peer's address, or "SYSTEM" for the server's own lines.
enum class TLineToken : std::uint8_t { Peer, System };

// A number written with a fixed count of digits: "%0*X" or "%0*d".
struct THex {
  std::uint32_t value;
  int width;
};
struct TPadded {
  int value;
  int width;
};

// The text of every line of one connection, rendered when the connection opens and written out
// line by line as the interleaver picks it. The storage is reused from one connection to the
// next, so a long run allocates only while the busiest connections grow the buffers.
class TSessionScript {
 public:
  void Clear() {
    text_.clear();
    lines_.clear();
    next_ = 0;
  }

  // Appends one line made of the parts (texts, characters, integers, THex, TPadded).
  template <class... Parts>
  void Add(TLineToken token, const Parts&... parts) {
    const auto begin = std::uint32_t(text_.size());
    (Put(parts), ...);
    lines_.push_back({begin, std::uint32_t(text_.size()), token});
  }

  // Appends more parts to the line added last.
  template <class... Parts>
  void AppendToLastLine(const Parts&... parts) {
    (Put(parts), ...);
    lines_.back().end = std::uint32_t(text_.size());
  }

  std::size_t LineCount() const { return lines_.size(); }
  bool Done() const { return next_ >= lines_.size(); }
  // The next line to write; Done() must be false.
  std::string_view NextLine(TLineToken& token) {
    const TLine& line = lines_[next_++];
    token = line.token;
    return std::string_view(text_).substr(line.begin, line.end - line.begin);
  }

  std::string peer;            // first token of the peer's lines
  std::uint32_t threadID = 0;  // the server thread that runs the connection
  char thread[8] = {};         // threadID as 8 upper-case hex digits

 private:
  struct TLine {
    std::uint32_t begin;
    std::uint32_t end;
    TLineToken token;
  };

  void Put(std::string_view s) { text_.append(s); }
  void Put(const std::string& s) { text_.append(s); }
  void Put(const char* s) { text_.append(s); }
  void Put(char c) { text_.push_back(c); }
  template <std::integral T>
  void Put(T n) {
    char buf[24];
    text_.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
  }
  void Put(THex n) { AppendHex(text_, n.value, n.width); }
  void Put(TPadded n) {
    char buf[16];
    char* end = std::to_chars(buf, buf + sizeof buf, n.value).ptr;
    for (int i = int(end - buf); i < n.width; ++i) text_.push_back('0');
    text_.append(buf, end);
  }

  std::string text_;
  std::vector<TLine> lines_;
  std::size_t next_ = 0;
};

}  // namespace kvt
