#pragma once
// The writer of the reminders file form, shared by the field tables that drive it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/json_text.h"
#include "base/utf8.h"
#include "reminders/reminder_json.h"

namespace tovrin::reminders::detail {

// A member's name as the file form writes it, `"name": `, in room of a fixed length.
struct QuotedKey {
  std::array<char, 32> text{};
  std::size_t size = 0;
};

constexpr QuotedKey quoted_key(const char* key) {
  QuotedKey quoted;
  const std::size_t n = std::char_traits<char>::length(key);
  if (n + 4 > quoted.text.size()) throw "a member name too long for its room";
  quoted.text[0] = '"';
  for (std::size_t i = 0; i < n; ++i) quoted.text[i + 1] = key[i];
  quoted.text[n + 1] = '"';
  quoted.text[n + 2] = ':';
  quoted.text[n + 3] = ' ';
  quoted.size = n + 4;
  return quoted;
}

// The file form written straight from the records, byte for byte what nlohmann's dump(2) of their
// JSON value gives, without building that value first (a save of a large list spent most of its
// time there). A text that is not valid UTF-8 marks the result failed, and the caller falls back
// to dump(2) for its own error.
class FileText {
 public:
  // `reuse` lends its memory (a previous file form of about the same length), so that a save
  // need not ask the system for fresh pages and fill them first.
  FileText(std::size_t expected, std::string reuse, const FileFormPieces& pieces)
      : out_(std::move(reuse)), pieces_(pieces) {
    out_.resize(std::max(expected, out_.capacity()));
  }

  bool valid = true;

  // Writes go through a pointer into room made ahead (grown by doubling), then the text is cut
  // to what was written: appending a byte at a time to the string cost most of a large save.
  void put(char c) { *room(1) = c; }
  void put(std::string_view s) { std::memcpy(room(s.size()), s.data(), s.size()); }

  // A line break and the indentation of `depth`: for the depths of the file form, one copy of a
  // fixed length, of which only the part needed is kept.
  void line(int depth) {
    const std::size_t n = 1 + static_cast<std::size_t>(depth) * 2;
    if (n <= kIndent.size()) [[likely]] {
      std::memcpy(room(kIndent.size(), n), kIndent.data(), kIndent.size());
      return;
    }
    char* p = room(n);
    *p = '\n';
    std::memset(p + 1, ' ', n - 1);
  }

  // A member's name (plain ASCII, with nothing to escape): one copy of a fixed length.
  void key(const QuotedKey& name) {
    std::memcpy(room(name.text.size(), name.size), name.text.data(), name.text.size());
  }

  void text(std::string_view s) {
    put('"');
    std::size_t plain = 0;
    bool wide = false;
    for (std::size_t i = plain_prefix(s); i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      const Byte kind = kBytes[c];
      if (kind == Byte::Plain) continue;
      if (kind == Byte::Wide) {
        wide = true;
        continue;
      }
      put(s.substr(plain, i - plain));
      plain = i + 1;
      char buffer[8];
      put(base::json_escape(c, buffer));
    }
    put(s.substr(plain));
    put('"');
    // Well-formed UTF-8 as the JSON writer demands it.
    if (wide && !base::is_valid_utf8(s)) valid = false;
  }

  template <class T>
  void number(T n) {
    const fmt::format_int digits(n);
    put(std::string_view(digits.data(), digits.size()));
  }

  // Between two elements of a list: hands on what was written since the last piece once it is
  // large enough. Nothing more is handed on once a text is found invalid, so what was handed is
  // the start of the fallback's text as well.
  void element_done() {
    if (used_ - handed_ < kPieceBytes || !valid || !pieces_) return;
    pieces_(std::string_view(out_.data() + handed_, used_ - handed_));
    handed_ = used_;
  }

  std::string take() && {
    out_.resize(used_);
    return std::move(out_);
  }

 private:
  enum class Byte : unsigned char { Plain, Wide, Escaped };
  static constexpr std::array<Byte, 256> kBytes = [] {
    std::array<Byte, 256> bytes{};
    for (int c = 0; c < 256; ++c) {
      bytes[static_cast<std::size_t>(c)] = c < 0x20 || c == '"' || c == '\\' ? Byte::Escaped
                                           : c >= 0x80                       ? Byte::Wide
                                                                             : Byte::Plain;
    }
    return bytes;
  }();

  static constexpr std::array<char, 16> kIndent = {'\n', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                   ' ',  ' ', ' ', ' ', ' ', ' ', ' ', ' '};

  // Room for `n` bytes at the end, of which `keep` count as written.
  char* room(std::size_t n, std::size_t keep) {
    if (out_.size() - used_ < n) [[unlikely]]
      grow(n);
    char* at = out_.data() + used_;
    used_ += keep;
    return at;
  }
  char* room(std::size_t n) { return room(n, n); }
  [[gnu::noinline]] void grow(std::size_t n) { out_.resize(std::max(out_.size() * 2, used_ + n)); }

  static constexpr std::size_t kPieceBytes = 1 << 20;

  // The length of the start of `s` that is copied as it is, found eight bytes at a time: most
  // texts are plain ASCII throughout.
  static std::size_t plain_prefix(std::string_view s) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    // A byte below n in x (for n up to 128), and a zero byte: exact as to whether there is one.
    auto below = [&](std::uint64_t x, std::uint64_t n) { return (x - kOnes * n) & ~x & kHigh; };
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t x;
      std::memcpy(&x, s.data() + i, 8);
      if ((x & kHigh) | below(x, 0x20) | below(x ^ (kOnes * '"'), 1) | below(x ^ (kOnes * '\\'), 1)) return i;
    }
    return i;
  }

  std::string out_;
  std::size_t used_ = 0;
  const FileFormPieces& pieces_;
  std::size_t handed_ = 0;
};

}  // namespace tovrin::reminders::detail
