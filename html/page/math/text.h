#pragma once
// Math text classification: every character of a math text gets a class, and consecutive
// characters of one class become one MathML token element.
#include <cstdint>
#include <string>
#include <string_view>

namespace tovrin::html::math {

enum class TextType : std::uint8_t {
  Bold,
  BoldItalic,
  BoldScript,
  Double,
  DoubleOperator,
  Fraktur,
  FrakturBold,
  Italic,
  Monospace,
  Normal,
  Number,
  Operator,
  Raw,
  Sans,
  SansBold,
  SansBoldItalic,
  SansItalic,
  Script,
  Space,
};

inline constexpr char32_t kFunctionApplication = U'\u2061';

// `text` without its format characters (general category Cf), except U+2061, which stays.
std::string filter_math_text(std::string_view text);

// The class of one character. Never fails; a character of no known kind is Italic (with a warning).
TextType classify_math_char(char32_t c);

}  // namespace tovrin::html::math
