#include "shell/answer_text.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/json_text.h"

namespace tovrin::shell {

namespace {

// Which bytes a string cannot take as they are: control characters, the quote and the backslash
// are escaped, and a byte past ASCII starts a sequence that must be checked.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  for (int c = 0; c < 256; ++c) special[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
  return special;
}();

// Whether none of eight bytes is special: none below 0x20 or past ASCII, no quote, no backslash.
bool plain_word(const char* at) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  const auto has_zero = [&](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
  const std::uint64_t below_space = (word - 0x20 * kOnes) & ~word & kHigh;
  return !((word & kHigh) | below_space | has_zero(word ^ ('"' * kOnes)) | has_zero(word ^ ('\\' * kOnes)));
}

// The length of the well-formed UTF-8 sequence starting at `at`, or 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF are not).
std::size_t sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

// False where the text is not well-formed UTF-8: the library's own writer then takes it, for its
// way of replacing what is broken.
bool append_string(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Eight plain bytes at a time: most of a page's HTML needs nothing done.
    while (text.size() - i >= 8 && plain_word(text.data() + i)) i += 8;
    if (i == text.size()) break;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!kSpecial[c]) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t length = sequence_length(text, i);
      if (length == 0) {
        out.resize(start);
        return false;
      }
      i += length;
      continue;
    }
    out.append(text.data() + run, i - run);
    char escape[8];
    out += base::json_escape(c, escape);
    run = ++i;
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
  return true;
}

void append_string_or_replace(std::string& out, const std::string& text) {
  if (!append_string(out, text)) out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

void append(std::string& out, const json& value) {
  switch (value.type()) {
    case json::value_t::string: append_string_or_replace(out, value.get_ref<const std::string&>()); return;
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ',';
        first = false;
        append(out, item);
      }
      out += ']';
      return;
    }
    case json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        if (!first) out += ',';
        first = false;
        append_string_or_replace(out, key);
        out += ':';
        append(out, item);
      }
      out += '}';
      return;
    }
    default: out += value.dump(-1, ' ', false, json::error_handler_t::replace);
  }
}

// The text's size, for one allocation: strings as they stand plus room for a few escapes.
std::size_t estimated_size(const json& value) {
  switch (value.type()) {
    case json::value_t::string: return value.get_ref<const std::string&>().size() + 2;
    case json::value_t::array:
    case json::value_t::object: {
      std::size_t size = 2;
      for (const auto& [key, item] : value.items()) size += key.size() + 4 + estimated_size(item);
      return size;
    }
    default: return 8;
  }
}

}  // namespace

std::string answer_text(const json& value) {
  std::string out;
  out.reserve(estimated_size(value) + estimated_size(value) / 64);
  append(out, value);
  return out;
}

}  // namespace tovrin::shell
