// The text operations the page and paragraph builders apply: title extraction, hyperlink field
// codes, the leading run marker.
#include <algorithm>

#include "base/utf8.h"
#include "parser/onenote/page.h"

namespace tovrin::onenote {
namespace {

// U+FDDF, then HYPERLINK, a space and a double quote.
constexpr std::string_view kFieldCode = "\xEF\xB7\x9FHYPERLINK \"";

// Turns UTF-8 into UTF-16 code units, because run boundaries count those units and cannot index
// the UTF-8 text directly. extract_page_title_text cuts the runs in this form and converts back
// with from_utf16_lossy. A code point above U+FFFF becomes two units: U+1F600 less 0x10000 is
// 0xF600, giving 0xD83D and 0xDE00.
std::u16string to_utf16(std::string_view text) {
  std::u16string units;
  base::for_each_code_point(text, [&](char32_t cp) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
  });
  return units;
}

// Joins a valid surrogate pair and steps over its second half. A surrogate left alone, as when a
// run boundary splits a pair, becomes U+FFFD.
std::string from_utf16_lossy(std::u16string_view units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      base::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      base::append_utf8(out, 0xFFFD);
    } else {
      base::append_utf8(out, u);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> extract_page_title_text(const Outline& outline) {
  if (outline.items.empty()) return std::nullopt;
  const OutlineElement* element = outline.items.front().element();
  if (element == nullptr || element->contents.empty()) return std::nullopt;
  const auto* text = std::get_if<RichText>(&element->contents.front());
  if (text == nullptr) return std::nullopt;
  // Without run styles nothing can be marked hidden, so the text is returned whole.
  if (text->run_styles.empty()) {
    if (text->text.empty()) return std::nullopt;
    return text->text;
  }
  std::u16string units = to_utf16(text->text);
  std::size_t u = units.size();
  // Holds the start of each run, the first at 0. For "abcdef" with boundary 2 and two styles it
  // becomes 0, 2, 6; if the first run is hidden, "cdef" is kept.
  std::vector<std::size_t> bounds{0};
  for (std::uint32_t b : text->run_boundaries) bounds.push_back(b);
  if (text->run_styles.size() == bounds.size()) bounds.push_back(u);
  std::u16string kept;
  for (std::size_t i = 0; i < text->run_styles.size(); ++i) {
    // A style without a start boundary has no run of its own: it is skipped.
    if (i >= bounds.size()) break;
    if (text->run_styles[i].hidden) continue;
    // Boundaries may lie past the text or run backwards; clamping keeps them in range, and a run
    // whose start is not before its end adds nothing.
    std::size_t start = std::min(bounds[i], u);
    std::size_t end = std::min(i + 1 < bounds.size() ? bounds[i + 1] : u, u);
    if (start < end) kept.append(units, start, end - start);
  }
  if (kept.empty()) return std::nullopt;
  return from_utf16_lossy(kept);
}

std::string strip_hyperlink_field_codes(std::string text) {
  for (;;) {
    std::size_t marker = text.find(kFieldCode);
    if (marker == std::string::npos) return text;
    std::size_t quote = text.find('"', marker + kFieldCode.size());
    // A field code with no closing quote has no displayed text to find, so everything from the
    // marker on is dropped.
    if (quote == std::string::npos) {
      text.resize(marker);
      return text;
    }
    // The erased length takes in the closing quote. Each pass shortens the text, so the loop ends.
    text.erase(marker, quote + 1 - marker);
  }
}

void drop_leading_run_marker(std::string& text, std::vector<std::uint32_t>& boundaries,
                             std::vector<ParagraphStyling>& styles) {
  std::size_t n = boundaries.size();
  std::size_t s = styles.size();
  // Acts only when the first run is exactly the one-unit marker and the styles number as many as
  // the boundaries or one more; otherwise all three arguments stay untouched.
  if (text.empty() || text.front() != '\x0B' || n == 0 || boundaries.front() != 1 || s < n || s > n + 1) return;
  text.erase(0, 1);
  boundaries.erase(boundaries.begin());
  // The remaining ends move back by the removed unit: 1, 5 becomes 4. The test for zero keeps an
  // unsigned boundary from wrapping round.
  for (auto& b : boundaries) b = b > 0 ? b - 1 : 0;
  if (s == n + 1) styles.pop_back();
}

}  // namespace tovrin::onenote
