/*
 * Turns a note's HTML into plain UTF-16 text in passes, each working on the output of the one
 * before, and converts between UTF-8 and UTF-16. Script and style elements go first, then the
 * remaining tags, then entities are decoded, and white space is collapsed last. The passes that
 * rewrite text share one pattern: `from` marks the end of what has been dealt with, and the
 * stretch between it and the next find is copied over whole.
 */
#include "note_search/note_text.h"

#include <array>
#include <cstdint>

#include "base/utf8.h"

namespace tovrin::note_search {

namespace {

using Text = std::u16string;
using View = std::u16string_view;

constexpr char16_t kLess = u'<';
constexpr char16_t kGreater = u'>';

char16_t ascii_lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool is_word_unit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

// Whether `text` at `at` spells `word` (lower-case ASCII), letters of either case alike.
bool spells_at(View text, std::size_t at, std::string_view word) {
  // `at` must not lie past the end, or the unsigned subtraction wraps. Callers pass a position
  // just after characters they have found, so it is at most text.size().
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (ascii_lower(text[at + i]) != static_cast<char16_t>(word[i])) return false;
  }
  return true;
}

// The first "</name>" at or after `from`, either case; npos when there is none.
std::size_t closing_tag(View html, std::size_t from, std::string_view name) {
  for (std::size_t at = html.find(u"</", from); at != View::npos; at = html.find(u"</", at + 1)) {
    // `end` is the place of the ">"; what is returned is the position just past it.
    const std::size_t end = at + 2 + name.size();
    if (spells_at(html, at + 2, name) && end < html.size() && html[end] == kGreater) return end + 1;
  }
  return View::npos;
}

// Every script and style element, with what it holds, becomes one space; one left open stays text.
Text without_scripts(View html) {
  Text out;
  out.reserve(html.size());
  std::size_t from = 0;
  for (std::size_t open = html.find(kLess); open != View::npos; open = html.find(kLess, open + 1)) {
    for (std::string_view name : {std::string_view("script"), std::string_view("style")}) {
      const std::size_t after = open + 1 + name.size();
      // The name must end here: "<styled>" is not a style element.
      if (!spells_at(html, open + 1, name) || (after < html.size() && is_word_unit(html[after]))) continue;
      const std::size_t end = closing_tag(html, after, name);
      if (end == View::npos) continue;
      out.append(html.substr(from, open - from));
      out.push_back(u' ');
      from = end;
      // The loop searches from open + 1, so this resumes exactly at `end`, and a "<" inside the
      // removed element is not looked at.
      open = end - 1;
      break;
    }
  }
  out.append(html.substr(from));
  return out;
}

constexpr std::array<std::string_view, 18> kBlockTags = {"p",  "h1", "h2",  "h3",         "h4",     "h5",
                                                         "h6", "li", "div", "blockquote", "pre",    "td",
                                                         "th", "tr", "br",  "hr",         "figure", "figcaption"};
// The length of "blockquote" and "figcaption". A longer name in kBlockTags needs this raised, or
// is_block_tag gives up before comparing it.
constexpr std::size_t kLongestTagName = 10;

// Whether the tag whose name starts at `from` (after its "<") and which ends at `close` is a block's.
bool is_block_tag(View html, std::size_t from, std::size_t close) {
  // Closing tags count like opening ones. The name ends at the first unit that is no word unit, so
  // "<br/>" reads as "br".
  if (from < close && html[from] == u'/') ++from;
  std::string name;
  for (std::size_t at = from; at < close && is_word_unit(html[at]); ++at) {
    if (name.size() == kLongestTagName) return false;
    name.push_back(static_cast<char>(ascii_lower(html[at])));
  }
  for (std::string_view tag : kBlockTags) {
    if (tag == name) return true;
  }
  return false;
}

// Every "<" up to the first ">" after it dropped, whatever it holds, a space left for a block's
// tag; a "<" with no ">" after it is text.
Text drop_tags(View html) {
  Text out;
  out.reserve(html.size());
  std::size_t from = 0;
  for (std::size_t open = html.find(kLess); open != View::npos; open = html.find(kLess, from)) {
    const std::size_t close = html.find(kGreater, open + 1);
    if (close == View::npos) break;
    out.append(html.substr(from, open - from));
    // "<p>a</p><p>b</p>" becomes " a  b ", while "a<b>b</b>" becomes "ab": inline tags must not
    // split a word.
    if (is_block_tag(html, open + 1, close)) out.push_back(u' ');
    from = close + 1;
  }
  out.append(html.substr(from));
  return out;
}

// `c` must not exceed 0x10FFFF. Above 0xFFFF it takes a surrogate pair: 0x1F600 less 0x10000 is
// 0xF600, which gives 0xD83D and 0xDE00.
void append_code_point(Text& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

int digit_of(char16_t c, bool hex) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  const char16_t lower = ascii_lower(c);
  return hex && lower >= u'a' && lower <= u'f' ? lower - u'a' + 10 : -1;
}

struct Entity {
  std::size_t length = 0;  // of the whole "&...;", 0 when there is none here
  Text text;               // empty when it names nothing and stays as written
};

// The entity at `at` (an "&"): "&#x" hex digits ";", "&#" digits ";" or "&" letters ";". Only six
// names are read; numbers outside Unicode stay as written.
Entity entity_at(View text, std::size_t at) {
  std::size_t i = at + 1;
  Entity entity;
  if (i < text.size() && text[i] == u'#') {
    ++i;
    // The "x" is taken only when a hex digit follows; in "&#x;" it stays unread, no digits are
    // found and the whole stays text.
    const bool hex = i < text.size() && (text[i] == u'x' || text[i] == u'X') && i + 1 < text.size() &&
                     digit_of(text[i + 1], true) >= 0;
    if (hex) ++i;
    const std::size_t digits = i;
    std::uint32_t value = 0;
    for (int digit; i < text.size() && (digit = digit_of(text[i], hex)) >= 0; ++i) {
      // Once past 0x10FFFF the value stops growing, so a long run of digits cannot wrap round to a
      // valid character.
      value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    }
    if (i == digits || i >= text.size() || text[i] != u';') return entity;
    entity.length = i + 1 - at;
    // For zero or too large a number the length is set but the text stays empty, which tells
    // decode_entities to copy it as written.
    if (value > 0 && value <= 0x10FFFF) append_code_point(entity.text, value);
    return entity;
  }
  std::string name;
  // Setting bit 0x20 lower-cases ASCII letters, so "&LT;" reads as "lt". A digit ends the name,
  // and without a ";" there it is no entity.
  for (; i < text.size() && ((text[i] | 0x20) >= u'a' && (text[i] | 0x20) <= u'z'); ++i) {
    name.push_back(static_cast<char>(text[i] | 0x20));
  }
  if (name.empty() || i >= text.size() || text[i] != u';') return entity;
  entity.length = i + 1 - at;
  static constexpr std::pair<std::string_view, char16_t> kNamed[] = {
      {"nbsp", u'\u00a0'}, {"lt", u'<'}, {"gt", u'>'}, {"quot", u'"'}, {"apos", u'\''}, {"amp", u'&'}};
  for (const auto& [known, unit] : kNamed) {
    if (known == name) entity.text.push_back(unit);
  }
  return entity;
}

Text decode_entities(View text) {
  Text out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t amp = text.find(u'&'); amp != View::npos; amp = text.find(u'&', from)) {
    const Entity entity = entity_at(text, amp);
    if (entity.length == 0) {
      // Only the "&" is copied, so the search goes on right behind it: "&&lt;" becomes "&<".
      out.append(text.substr(from, amp + 1 - from));
      from = amp + 1;
      continue;
    }
    out.append(text.substr(from, amp - from));
    if (entity.text.empty()) {
      out.append(text.substr(amp, entity.length));
    } else {
      out.append(entity.text);
    }
    // Decoded text is not read again: "&amp;lt;" becomes "&lt;", not "<".
    from = amp + entity.length;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

std::u16string utf16_of(std::string_view utf8) {
  Text out;
  out.reserve(utf8.size());
  // The loop has no step of its own; it relies on read_utf8 to move `i` forward.
  for (std::size_t i = 0; i < utf8.size();) append_code_point(out, base::read_utf8(utf8, i));
  return out;
}

std::string utf8_of(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      // Joins a pair and steps over its second half: 0xD83D and 0xDE00 give 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    base::append_utf8(out, c);
  }
  return out;
}

std::u16string note_text(std::string_view html) {
  // The order matters. Scripts go while their tags are still there to find them by, and entities
  // are decoded after the tags are dropped, so "&lt;b&gt;" survives as the text "<b>".
  const Text loose = decode_entities(drop_tags(without_scripts(utf16_of(html))));
  Text out;
  out.reserve(loose.size());
  bool gap = false;
  for (char16_t c : loose) {
    if (is_space(c)) {
      gap = true;
      continue;
    }
    // A gap is written only when a visible character follows and something stands before it, which
    // keeps both ends bare. A decoded "&nbsp;" counts as a gap too.
    if (gap && !out.empty()) out.push_back(u' ');
    gap = false;
    out.push_back(c);
  }
  return out;
}

}  // namespace tovrin::note_search
