#pragma once
// Reading, checking and writing UTF-8, shared by the readers, the converter, the engine and the
// core. No dependency beyond the standard library.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tovrin::base {

inline bool is_scalar_value(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Writes `c` as UTF-8 at `p` (room for four bytes) and returns the end; a value that is not a
// Unicode scalar value (a surrogate, or above U+10FFFF) is written as U+FFFD.
inline char* put_utf8(char* p, char32_t c) {
  if (!is_scalar_value(c)) c = 0xFFFD;
  if (c < 0x80) {
    *p++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *p++ = static_cast<char>(0xC0 | (c >> 6));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *p++ = static_cast<char>(0xE0 | (c >> 12));
    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *p++ = static_cast<char>(0xF0 | (c >> 18));
    *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return p;
}

// Appends `c` as UTF-8, so the output stays valid UTF-8 (see put_utf8).
inline void append_utf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(put_utf8(bytes, c) - bytes));
}

// Reads the character at `bytes[i]` (i < size) and moves `i` past it, as a web page's TextDecoder
// reads bytes that may not be UTF-8: each longest run that starts a sequence but cannot finish it,
// and each other stray byte, is one U+FFFD. Encoded surrogates, overlong forms and values past
// U+10FFFF are refused at the byte that shows them.
inline char32_t read_utf8(const unsigned char* bytes, std::size_t size, std::size_t& i) {
  const unsigned char c = bytes[i++];
  if (c < 0x80) return c;
  std::size_t more = 0;
  char32_t cp = 0;
  // The range the next byte must fall in; narrower after E0, ED, F0 and F4.
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    more = 1;
    cp = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    more = 2;
    cp = c & 0x0Fu;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    more = 3;
    cp = c & 0x07u;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0xFFFD;
  }
  for (; more > 0 && i < size && bytes[i] >= low && bytes[i] <= high; --more, ++i) {
    cp = (cp << 6) | (bytes[i] & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  // The byte that broke the sequence is read again on its own.
  return more > 0 ? 0xFFFD : cp;
}

// The same over a string's bytes.
inline char32_t read_utf8(std::string_view text, std::size_t& i) {
  return read_utf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), i);
}

struct DecodedChar {
  char32_t code_point;
  std::size_t length;  // bytes taken
};

// The character at byte `i` (i < text.size()) and the bytes it takes, read as read_utf8 reads it.
inline DecodedChar decode_utf8(std::string_view text, std::size_t i) {
  const std::size_t start = i;
  const char32_t c = read_utf8(text, i);
  return {c, i - start};
}

// Calls f(code point) for each character of `text`, read as read_utf8 reads it.
template <class F>
void for_each_code_point(std::string_view text, F&& f) {
  for (std::size_t i = 0; i < text.size();) f(read_utf8(text, i));
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
inline bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    // Runs of ASCII, 32 and then 8 bytes at a time.
    while (end - p >= 32) {
      std::uint64_t w[4];
      std::memcpy(w, p, 32);
      if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) break;
      p += 32;
    }
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ull) break;
      p += 8;
    }
    if (p == end) break;
    if (*p < 0x80) {
      ++p;
      continue;
    }
    // A character is well formed exactly when read_utf8 takes it whole without replacing it.
    std::size_t i = 0;
    const char32_t c = read_utf8(p, static_cast<std::size_t>(end - p), i);
    if (c == 0xFFFD && !(i == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] == 0xBD)) return false;
    p += i;
  }
  return true;
}

// Every malformed sequence replaced by U+FFFD, one for each broken run of bytes as a web page's
// TextDecoder reads it (a character cut short is one U+FFFD, not one for each of its bytes).
inline std::string lossy_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  // A well-formed character is written back as the same bytes, a broken run as one U+FFFD.
  for (std::size_t i = 0; i < text.size();) append_utf8(out, read_utf8(text, i));
  return out;
}

// The longest start of `text` of at most `limit` bytes that does not end inside a character: the
// cut moves back over continuation bytes.
inline std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

inline std::string utf8_of(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

}  // namespace tovrin::base
