/*
 * Splits the items of a formula into tokens: text, and the start, separator and end markers of
 * math objects. The lexer always holds one token ready in current_; advance hands it out and has
 * next_token read the following one from the front of items_. Markers may be joined to text within
 * an item, so next_token peels them off over several calls. The debug functions write tokens and
 * objects as readable text.
 */
#include "html/page/math/lexer.h"

#include <unicode/uchar.h>

#include <utility>

#include "base/utf8.h"

namespace tovrin::html::math {
namespace {

bool is_printable(char32_t c) {
  // The plain space belongs to the space separators refused below, so it is let through first; a
  // no-break space is refused and gets escaped.
  if (c == U' ') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR: return false;
    default: return true;
  }
}

// Debug escapes: `quote` is the delimiter in use, which is the one quote character escaped.
void append_escaped(std::string& out, char32_t c, char32_t quote) {
  switch (c) {
    case U'\t': out += "\\t"; return;
    case U'\r': out += "\\r"; return;
    case U'\n': out += "\\n"; return;
    case U'\0': out += "\\0"; return;
    case U'\\': out += "\\\\"; return;
    default: break;
  }
  // With an apostrophe as delimiter a double quote stays as it is, and the other way round.
  if (c == quote) {
    out += '\\';
    base::append_utf8(out, c);
  } else if (base::is_scalar_value(c) && is_printable(c)) {
    base::append_utf8(out, c);
  } else {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string digits;
    std::uint32_t v = static_cast<std::uint32_t>(c);
    do {
      digits.insert(digits.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v != 0);
    out += "\\u{" + digits + "}";
  }
}

std::string debug_char(char32_t c) {
  std::string out = "'";
  append_escaped(out, c, U'\'');
  out += '\'';
  return out;
}

template <class T, class F>
std::string debug_optional(const std::optional<T>& value, F&& show) {
  return value ? "Some(" + show(*value) + ")" : "None";
}

std::string name_of(MathObjectType type) { return std::string(onenote::math_object_type_name(type)); }

}  // namespace

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  base::for_each_code_point(text, [&](char32_t c) { append_escaped(out, c, U'"'); });
  out += '"';
  return out;
}

std::string debug_form(const MathInlineObject& object) {
  auto number = [](unsigned v) { return std::to_string(v); };
  return "MathInlineObject { object_type: " + name_of(object.object_type) +
         ", arg_count: " + std::to_string(object.arg_count) + ", column: " + debug_optional(object.column, number) +
         ", align: " + debug_optional(object.align, number) + ", char: " + debug_optional(object.char_, debug_char) +
         ", char1: " + debug_optional(object.char1, debug_char) +
         ", char2: " + debug_optional(object.char2, debug_char) + " }";
}

std::string display_token(const Token& token) {
  struct Visitor {
    std::string operator()(const token::Text& t) const { return "Text(" + debug_quoted(t.text) + ")"; }
    std::string operator()(const token::Start& t) const { return "Start(" + debug_form(t.object) + ")"; }
    std::string operator()(const token::Sep& t) const { return "Sep(" + name_of(t.type) + ")"; }
    std::string operator()(const token::End& t) const { return "End(" + name_of(t.type) + ")"; }
    std::string operator()(const token::Eof&) const { return "Eof"; }
  };
  return std::visit(Visitor{}, token);
}

// current_ starts as Eof only as a placeholder; the body can read the first token because items_
// is filled by then.
MathLexer::MathLexer(std::vector<MathItem> items)
    : items_(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())), current_(token::Eof{}) {
  current_ = next_token();
}

MathLexer tokenize_math(std::vector<MathItem> items) { return MathLexer(std::move(items)); }

// At the end of the input each further call returns Eof again, so a caller may read past the end.
Token MathLexer::advance() {
  Token taken = std::move(current_);
  current_ = next_token();
  return taken;
}

// The three markers are all compared at the length of kObjectStart, so they must have the same
// number of bytes. For an item holding a start, "x" and an end, three calls give Start, Text "x"
// and End. An empty item gives an empty Text.
Token MathLexer::next_token() {
  if (items_.empty()) return token::Eof{};
  const std::size_t m = kObjectStart.size();
  MathItem& front = items_.front();
  const std::string_view rest = std::string_view(front.text).substr(front_offset_);
  // Strictly longer, so a start marker alone falls through to the exact match below and its item
  // is removed.
  if (rest.size() > m && rest.starts_with(kObjectStart)) {
    // The rest stays at the front and is read again from the first rule, so it may carry a
    // further start or a trailing marker of its own.
    front_offset_ += m;
    return token::Start{front.object};
  }
  // front and rest are no longer valid once the item is moved out and popped.
  MathItem item = std::move(front);
  items_.pop_front();
  std::string& text = item.text;
  if (front_offset_ != 0) {
    text.erase(0, front_offset_);
    // The offset belongs to the item just removed; left set, it would cut into the next one,
    // including a marker pushed back below.
    front_offset_ = 0;
  }

  if (text.size() == m) {
    if (text == kObjectStart) return token::Start{item.object};
    if (text == kArgumentSeparator) return token::Sep{item.object.object_type};
    if (text == kObjectEnd) return token::End{item.object.object_type};
  } else if (text.size() > m) {
    std::string_view tail = std::string_view(text).substr(text.size() - m);
    if (tail == kArgumentSeparator || tail == kObjectEnd) {
      // The marker goes back as an item of its own with the same object, so the next call matches
      // it exactly. It is copied before the resize, since tail points into text.
      items_.push_front(MathItem{std::string(tail), item.object});
      text.resize(text.size() - m);
      return token::Text{std::move(text)};
    }
  }
  return token::Text{std::move(text)};
}

}  // namespace tovrin::html::math
