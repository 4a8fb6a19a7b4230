#pragma once
// Equation markers and the lexer: a group of math runs becomes a stream of tokens. Each run's text
// may carry an object-start marker at its beginning and a separator or end marker at its end.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "parser/onenote/math_inline_object.h"

namespace tovrin::html::math {

using onenote::MathInlineObject;
using onenote::MathObjectType;

// Unicode noncharacters, three bytes each in UTF-8.
inline constexpr std::string_view kObjectStart = "\xEF\xB7\x90";        // U+FDD0
inline constexpr std::string_view kArgumentSeparator = "\xEF\xB7\xAE";  // U+FDEE
inline constexpr std::string_view kObjectEnd = "\xEF\xB7\xAF";          // U+FDEF

// One run of the equation: its text (not HTML-escaped) and its math object.
struct MathItem {
  std::string text;
  MathInlineObject object;
};

namespace token {
struct Text {
  std::string text;
};
struct Start {
  MathInlineObject object;
};
struct Sep {
  MathObjectType type;
};
struct End {
  MathObjectType type;
};
struct Eof {};
}  // namespace token

// Sep and End name only a type, not an object: the parser matches them to the innermost open object.
using Token = std::variant<token::Text, token::Start, token::Sep, token::End, token::Eof>;

// The token stream with one token of look-ahead. Past the last item the current token is Eof.
class MathLexer {
 public:
  explicit MathLexer(std::vector<MathItem> items);

  const Token& peek() const { return current_; }
  // Returns the current token (moved out) and reads the next one.
  Token advance();

 private:
  Token next_token();

  std::deque<MathItem> items_;
  // Bytes of the front item already read as start markers. Moving this instead of copying the
  // rest keeps a run of many start markers linear.
  std::size_t front_offset_ = 0;
  Token current_;
};

MathLexer tokenize_math(std::vector<MathItem> items);

// The debug forms shown in parser messages.
std::string display_token(const Token& token);
std::string debug_form(const MathInlineObject& object);
// `text` between double quotes, with debug escapes.
std::string debug_quoted(std::string_view text);

}  // namespace tovrin::html::math
