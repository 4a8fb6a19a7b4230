/*
 * Sorts the characters of math text into token classes and, as a separate step, strips invisible
 * format characters. Classification runs from specific to general: ASCII ranges, then ICU's
 * general category, then a table of math alphabets, then the Unicode block, so the order of the
 * tests decides the result. Nothing is kept between calls.
 */
#include "html/page/math/text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "html/page/math/warnings.h"

namespace tovrin::html::math {
namespace {

struct NamedRange {
  char32_t first;
  char32_t last;
  TextType type;
};

// The math alphabets and symbol blocks, in code point order and not overlapping. Unassigned code
// points inside a range (such as U+1D455, whose letter lives at U+210E) take the range's class.
constexpr std::array<NamedRange, 20> kNamedRanges = {{
    {0x2190, 0x21FF, TextType::Operator},  // arrows
    {0x2200, 0x22FF, TextType::Operator},  // operators
    {0x1D400, 0x1D433, TextType::Bold},           {0x1D434, 0x1D467, TextType::Italic},
    {0x1D468, 0x1D49B, TextType::BoldItalic},     {0x1D49C, 0x1D4CF, TextType::Script},
    {0x1D4D0, 0x1D503, TextType::BoldScript},     {0x1D504, 0x1D537, TextType::Fraktur},
    {0x1D538, 0x1D56B, TextType::Double},         {0x1D56C, 0x1D59F, TextType::FrakturBold},
    {0x1D5A0, 0x1D5D3, TextType::Sans},           {0x1D5D4, 0x1D607, TextType::SansBold},
    {0x1D608, 0x1D63B, TextType::SansItalic},     {0x1D63C, 0x1D66F, TextType::SansBoldItalic},
    {0x1D670, 0x1D6A3, TextType::Monospace},      {0x1D6A8, 0x1D6E1, TextType::Bold},  // greek bold
    {0x1D6E2, 0x1D71B, TextType::Italic},                                              // greek italic
    {0x1D71C, 0x1D755, TextType::BoldItalic},                                          // greek bold italic
    {0x1D756, 0x1D78F, TextType::SansBold},                                            // greek sans bold
    {0x1D790, 0x1D7C9, TextType::SansBoldItalic},                                      // greek sans bold italic
}};

// Binary search for the range that holds c, or null. upper_bound finds the first range starting
// after c, so the one before it is the only candidate. For U+1D6A4 that candidate ends at U+1D6A3,
// so the gap gives null. The table must stay sorted by `first` for this to work.
const NamedRange* find_named_range(char32_t c) {
  auto it = std::upper_bound(kNamedRanges.begin(), kNamedRanges.end(), c,
                             [](char32_t value, const NamedRange& r) { return value < r.first; });
  if (it == kNamedRanges.begin()) return nullptr;
  --it;
  return c <= it->last ? &*it : nullptr;
}

bool is_numeric(std::int8_t category) {
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

}  // namespace

std::string filter_math_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  base::for_each_code_point(text, [&](char32_t c) {
    if (c == kFunctionApplication || u_charType(static_cast<UChar32>(c)) != U_FORMAT_CHAR) {
      base::append_utf8(out, c);
    }
  });
  return out;
}

TextType classify_math_char(char32_t c) {
  // Must precede the next test, whose range 0x21 to 0x2F includes the ampersand (0x26).
  if (c == U'&') return TextType::Raw;
  if (c >= 0x21 && c <= 0x2F) return TextType::Operator;
  if ((c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E)) return TextType::Operator;
  if (c >= 0x3A && c <= 0x40) return TextType::Operator;
  if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return TextType::Normal;

  const UChar32 u = static_cast<UChar32>(c);
  const std::int8_t category = u_charType(u);
  if (category == U_SPACE_SEPARATOR) return TextType::Space;
  // Category tests come before the table and the blocks: the bold digit U+1D7CE becomes Number
  // here, and U+00D7 becomes Operator below instead of Normal by its Latin-1 block.
  if ((c >= U'0' && c <= U'9') || is_numeric(category)) return TextType::Number;
  if (category == U_MATH_SYMBOL) return TextType::Operator;
  if (category == U_FORMAT_CHAR) return c == kFunctionApplication ? TextType::Operator : TextType::Raw;
  // Both letters lie in the letterlike block, which would make them Italic further down.
  if (c == U'\u2145' || c == U'\u2146') return TextType::DoubleOperator;
  // Catches arrows such as U+2196 that are not in the math symbol category.
  if (const NamedRange* range = find_named_range(c)) return range->type;

  switch (ublock_getCode(u)) {
    case UBLOCK_LATIN_1_SUPPLEMENT: return TextType::Normal;
    case UBLOCK_GREEK: return TextType::Italic;
    case UBLOCK_GENERAL_PUNCTUATION: return TextType::Operator;
    case UBLOCK_LETTERLIKE_SYMBOLS: return TextType::Italic;
    case UBLOCK_MATHEMATICAL_ALPHANUMERIC_SYMBOLS: return TextType::Italic;
    // Control characters such as a newline end up here too, and so take the fallback below.
    default: break;
  }
  if (warnings_enabled()) {
    std::string message = "Math feature not implemented: unknown text classification for ";
    base::append_utf8(message, c);
    message += ". Please report a sample to the converter's maintainers.";
    emit_warning("text", message);
  }
  return TextType::Italic;
}

}  // namespace tovrin::html::math
