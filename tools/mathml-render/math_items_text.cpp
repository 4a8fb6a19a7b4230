/*
 * Turns the line-based text form of math runs into a list of items, each pairing a run's text with
 * its math object. The outer parser cuts the input into lines, splits each line at its first
 * colon, and hands the left side to the head parser and the right side to the escape parser. The
 * small helpers report failure as an empty optional, their callers turn that into a message, and
 * the outer loop puts the line number in front. The first error ends the parse, so a caller gets
 * either the complete list or one error.
 */
#include "tools/mathml-render/math_items_text.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "base/utf8.h"

namespace tovrin::html::math {
namespace {

// Succeeds only when the digits fill the whole view: for "12x" from_chars stops at the x, so end
// falls short and the result is empty. A sign, a leading space or a value beyond 64 bits is
// refused too.
std::optional<std::uint64_t> parse_number(std::string_view s, int base) {
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> parse_decimal_or_hex(std::string_view s) {
  // from_chars does not accept a 0x prefix, so it is cut off here; a bare "0x" leaves an empty
  // view, which parse_number refuses.
  if (s.starts_with("0x") || s.starts_with("0X")) return parse_number(s.substr(2), 16);
  return parse_number(s, 10);
}

std::optional<char32_t> parse_char(std::string_view s) {
  // The size test lets a lone "U" or "u" mean that letter; a bare "U+" goes on to the path below
  // and fails there as two characters.
  if (s.size() > 2 && (s.starts_with("U+") || s.starts_with("u+"))) {
    auto v = parse_number(s.substr(2), 16);
    // The range is tested on the 64-bit value before the cast, which would otherwise cut
    // 0x100000041 down to U+0041.
    if (!v || *v > 0x10FFFF || !base::is_scalar_value(static_cast<char32_t>(*v))) return std::nullopt;
    return static_cast<char32_t>(*v);
  }
  std::optional<char32_t> only;
  int count = 0;
  base::for_each_code_point(s, [&](char32_t c) {
    only = c;
    ++count;
  });
  // The count is tested first, so the optional is dereferenced only when it holds a value; an
  // empty value gives count 0 and is refused.
  if (count != 1 || base::utf8_of(*only) != s) return std::nullopt;  // also refuses invalid UTF-8
  return only;
}

std::optional<MathObjectType> type_from_name(std::string_view name) {
  for (MathObjectType type : onenote::kMathObjectTypes) {
    if (onenote::math_object_type_name(type) == name) return type;
  }
  return std::nullopt;
}

// The words are views into s, so they are valid only as long as the text behind it.
std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    // Trailing blanks leave start equal to i; without this test they would add an empty word.
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// "Matrix args=2 char=U+28" gives type Matrix, arg_count 2 and "(" as char_. Keys may come in any
// order, and a repeated key overwrites the earlier value.
ErrorOr<MathInlineObject> parse_head(std::string_view head) {
  const auto words = split_words(head);
  if (words.empty()) return math_error("missing object type (write - for none)");
  MathInlineObject object;
  if (words[0] != "-") {
    auto type = type_from_name(words[0]);
    if (!type) return math_error("unknown object type " + std::string(words[0]));
    object.object_type = *type;
  }
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string_view word = words[i];
    // Only the first "=" splits the word, so "char==" sets the character "=".
    const std::size_t eq = word.find('=');
    if (eq == std::string_view::npos) return math_error("expected key=value, found " + std::string(word));
    const std::string_view key = word.substr(0, eq);
    const std::string_view value = word.substr(eq + 1);
    if (key == "args") {
      auto n = parse_decimal_or_hex(value);
      // Checked before narrowing to 32 bits, where 4294967296 would become 0.
      if (!n || *n > UINT32_MAX) return math_error("args needs a number below 2^32: " + std::string(value));
      object.arg_count = static_cast<std::uint32_t>(*n);
    } else if (key == "column" || key == "align") {
      auto n = parse_decimal_or_hex(value);
      if (!n || *n > 255) return math_error(std::string(key) + " needs a number from 0 to 255: " + std::string(value));
      (key == "column" ? object.column : object.align) = static_cast<std::uint8_t>(*n);
    } else if (key == "char" || key == "char1" || key == "char2") {
      auto c = parse_char(value);
      if (!c) return math_error(std::string(key) + " needs one character or U+hex: " + std::string(value));
      (key == "char" ? object.char_ : key == "char1" ? object.char1 : object.char2) = *c;
    } else {
      return math_error("unknown key " + std::string(key));
    }
  }
  return object;
}

ErrorOr<std::string> parse_text(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    // A backslash at the very end leaves an empty rest, which matches no escape and ends in the
    // unknown escape error.
    const std::string_view rest = s.substr(i + 1);
    // Escapes match by prefix and need no terminator: "\separate" is a separator followed by
    // "arate". A new escape starting with n, t or r has to be tested before those single letters.
    if (rest.starts_with("start")) {
      out += kObjectStart;
      i += 6;
    } else if (rest.starts_with("sep")) {
      out += kArgumentSeparator;
      i += 4;
    } else if (rest.starts_with("end")) {
      out += kObjectEnd;
      i += 4;
    } else if (rest.starts_with("u{")) {
      const std::size_t close = rest.find('}');
      if (close == std::string_view::npos) return math_error("unclosed \\u{");
      auto v = parse_number(rest.substr(2, close - 2), 16);
      if (!v || *v > 0x10FFFF || !base::is_scalar_value(static_cast<char32_t>(*v))) {
        return math_error("\\u{} needs a Unicode scalar value: " + std::string(rest.substr(0, close + 1)));
      }
      base::append_utf8(out, static_cast<char32_t>(*v));
      i += 1 + close + 1;
    } else if (rest.starts_with("\\")) {
      out += '\\';
      i += 2;
    } else if (rest.starts_with("n")) {
      out += '\n';
      i += 2;
    } else if (rest.starts_with("t")) {
      out += '\t';
      i += 2;
    } else if (rest.starts_with("r")) {
      out += '\r';
      i += 2;
    } else {
      return math_error("unknown escape \\" + std::string(rest.substr(0, 1)));
    }
  }
  return out;
}

}  // namespace

ErrorOr<std::vector<MathItem>> parse_math_items_text(std::string_view text) {
  std::vector<MathItem> items;
  std::size_t line_number = 0;
  while (!text.empty()) {
    // Counted before blank lines and comments are skipped, so the number in an error matches the
    // line in the input.
    ++line_number;
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // A line of spaces alone is not empty; it goes on to the colon check and fails there.
    if (line.empty() || line.front() == '#') continue;

    auto fail = [&](const MathError& e) {
      return math_error("line " + std::to_string(line_number) + ": " + e.message);
    };
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      return fail(math_error("expected ':' between the object and the text"));
    }
    auto object = parse_head(line.substr(0, colon));
    if (!object) return fail(object.error());
    std::string_view body = line.substr(colon + 1);
    // Only one space is dropped, so text that starts with a space is written with two after the
    // colon.
    if (body.starts_with(' ')) body.remove_prefix(1);
    auto run_text = parse_text(body);
    if (!run_text) return fail(run_text.error());
    items.push_back(MathItem{std::move(*run_text), *object});
  }
  return items;
}

}  // namespace tovrin::html::math
