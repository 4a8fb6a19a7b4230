/*
 * Recursive-descent parser that turns the token stream into the math tree with one token of
 * look-ahead. A text token becomes a leaf, and a start token selects a branch by object type. That
 * branch reads the object's arguments, each a node list parsed by the same code, then checks the
 * object's own fields and builds the node. Because the fields are checked last, an error inside an
 * argument is reported before a bad field of the object around it. The first error is passed up
 * and the nodes read so far are dropped.
 */
#include "html/page/math/parser.h"

#include <array>
#include <utility>

#include "base/utf8.h"
#include "html/page/math/warnings.h"

namespace tovrin::html::math {
namespace {

// Copies the name into a string so that it can be joined to the messages with +.
std::string name_of(MathObjectType type) { return std::string(onenote::math_object_type_name(type)); }

// An object whose argument count is fixed by its type, with the arguments in the order they were
// read.
template <std::size_t N>
struct Fixed {
  MathInlineObject object;
  std::array<NodeList, N> args;
};

// An object whose own count says how many arguments follow.
struct Cells {
  MathInlineObject object;
  CellList cells;
};

// The character is a code for the kind of bracket, not the bracket that gets drawn: U+24A8 stands
// for round parentheses. An unknown code gives no value, which the matrix branch turns into an
// error.
std::optional<MatrixBrackets> matrix_brackets(char32_t c) {
  switch (c) {
    case U'\u24A8': return MatrixBrackets::Parentheses;
    case U'\u24B1': return MatrixBrackets::Bars;
    case U'\u24A9': return MatrixBrackets::DoubleBars;
    case U'\u25A0': return MatrixBrackets::None;
    default: return std::nullopt;
  }
}

// As with matrices, the character is only a code for the kind, and the caller refuses an unknown
// one.
std::optional<PhantomKind> phantom_kind(char32_t c) {
  switch (c) {
    case U'\u27E1': return PhantomKind::Phantom;
    case U'\u2B04': return PhantomKind::HorizontalPhantom;
    case U'\u21F3': return PhantomKind::VerticalPhantom;
    case U'\u2B06': return PhantomKind::AscentSmash;
    case U'\u2B07': return PhantomKind::DescentSmash;
    case U'\u2B0C': return PhantomKind::HorizontalSmash;
    case U'\u2B0D': return PhantomKind::FullSmash;
    default: return std::nullopt;
  }
}

// An unknown size is dropped without an error, so such brackets are written at their normal size.
BracketSize bracket_size(std::optional<std::uint8_t> align) {
  if (!align) return std::nullopt;
  switch (*align) {
    case 0x20:
    case 0x40:
    case 0x60:
    case 0xA0:
    case 0xE0: return *align;
    default: return std::nullopt;
  }
}

// Splits the byte without shifting the parts. For 0x8D this gives alignment point 0x01, spacing
// 0x0C, size 0 and no-break 0x80. Bit 0x02 is not kept. A missing byte gives no options at all,
// which differs from a byte of 0 only in the optional.
std::optional<BoxOptions> box_options(std::optional<std::uint8_t> align) {
  if (!align) return std::nullopt;
  const std::uint8_t b = *align;
  return BoxOptions{static_cast<std::uint8_t>(b & 0x01), static_cast<std::uint8_t>(b & 0x1C),
                    static_cast<std::uint8_t>(b & 0x60), static_cast<std::uint8_t>(b & 0x80)};
}

// For 0x8A the limit location is 2, the flags are 0x08 and grow is true, since the top two bits
// are 10. Top bits 00 and 11 both leave grow unset, and bit 0x20 is not kept.
std::optional<NaryOptions> nary_options(std::optional<std::uint8_t> align) {
  if (!align) return std::nullopt;
  const std::uint8_t b = *align;
  NaryOptions options{static_cast<std::uint8_t>(b & 0x03), static_cast<std::uint8_t>(b & 0x1C), std::nullopt};
  if ((b & 0xC0) == 0x40) options.grow = false;
  if ((b & 0xC0) == 0x80) options.grow = true;
  return options;
}

// Works through one lexer once: each method takes tokens from the front, and nothing is put back.
class Parser {
 public:
  explicit Parser(MathLexer lexer) : lexer_(std::move(lexer)) {}

  ErrorOr<NodeList> parse_all() {
    NodeList nodes;
    // Only Eof ends an equation. A separator or end marker outside an object reaches parse_node
    // and is refused there.
    while (!std::holds_alternative<token::Eof>(lexer_.peek())) {
      auto node = TOVRIN_TRY(parse_node());
      nodes.push_back(std::move(node));
    }
    return nodes;
  }

 private:
  // Reads one text or one whole object with everything in it. It either takes at least one token
  // or returns an error, so the loops that call it cannot stand still.
  ErrorOr<MathNode> parse_node() {
    // Refers to the lexer's own current token, so it must not be used once a token has been taken.
    const Token& current = lexer_.peek();
    if (std::holds_alternative<token::Text>(current)) {
      Token taken = lexer_.advance();
      return MathNode{node::Text{std::move(std::get<token::Text>(taken).text)}};
    }
    if (const auto* start = std::get_if<token::Start>(&current)) {
      // Objects inside arguments come back through this method, so the limit bounds the recursion
      // of the parser and the depth of the tree. The outermost object is tested at depth 0, so
      // exactly kMaxMathNesting levels are accepted.
      if (depth_ >= kMaxMathNesting) {
        return math_error("Math objects are nested more than " + std::to_string(kMaxMathNesting) + " levels deep");
      }
      ++depth_;
      // The type is passed by value because parse_object takes the start token, after which the
      // pointer no longer refers to it. The result is kept, error or not, so that the depth is
      // counted down on both paths.
      auto node = parse_object(start->object.object_type);
      --depth_;
      return node;
    }
    if (std::holds_alternative<token::Sep>(current)) {
      return math_error("Unexpected math object separator (expected text or math object start)");
    }
    if (std::holds_alternative<token::End>(current)) {
      return math_error("Unexpected math object end (expected text or math object start)");
    }
    return math_error("Unexpected math object EOF (expected text or math object start)");
  }

  // The nodes up to (not including) a Sep or End of type `type`.
  ErrorOr<NodeList> parse_argument(MathObjectType type) {
    NodeList nodes;
    // A nested object takes its own separators and end marker, so a boundary seen here belongs to
    // this object even when the nested one has the same type. A boundary of another type, or the
    // end of input, goes to parse_node and becomes an error.
    while (!is_own_boundary(type)) {
      auto node = TOVRIN_TRY(parse_node());
      nodes.push_back(std::move(node));
    }
    return nodes;
  }

  bool is_own_boundary(MathObjectType type) const {
    const Token& current = lexer_.peek();
    if (const auto* sep = std::get_if<token::Sep>(&current)) return sep->type == type;
    if (const auto* end = std::get_if<token::End>(&current)) return end->type == type;
    return false;
  }

  // Call only while the current token is a Start; std::get throws on another kind. parse_node has
  // checked this before it enters parse_object.
  MathInlineObject expect_start() {
    Token taken = lexer_.advance();
    return std::get<token::Start>(std::move(taken)).object;
  }

  // Returns nothing on success and the error otherwise, the reverse of the ErrorOr methods. The
  // token is taken in both cases, because the message shows it.
  std::optional<MathError> expect_sep(MathObjectType type) {
    Token taken = lexer_.advance();
    if (const auto* sep = std::get_if<token::Sep>(&taken); sep && sep->type == type) return std::nullopt;
    return math_error("Unexpected math token: " + display_token(taken) + " (expected math object separator " +
                      name_of(type) + ")");
  }

  std::optional<MathError> expect_end(MathObjectType type) {
    Token taken = lexer_.advance();
    if (const auto* end = std::get_if<token::End>(&taken); end && end->type == type) return std::nullopt;
    return math_error("Unexpected math token: " + display_token(taken) + " (expected math object end " + name_of(type) +
                      ")");
  }

  // Reads N arguments with a separator after each but the last and the end marker after that one.
  // For N = 2 the order is argument, Sep, argument, End. N must be at least 1: with 0 the loop
  // would not take the end marker, so OpChar has a method of its own.
  template <std::size_t N>
  ErrorOr<Fixed<N>> parse_fixed(MathObjectType type) {
    Fixed<N> fixed{expect_start(), {}};
    // Checked before the arguments are read, so a wrong count is reported as such and not as a
    // misplaced marker.
    if (fixed.object.arg_count != N) {
      return math_error("Unexpected argument count: " + std::to_string(fixed.object.arg_count) + " (expected " +
                        std::to_string(N) + ")");
    }
    for (std::size_t i = 0; i < N; ++i) {
      auto arg = TOVRIN_TRY(parse_argument(type));
      fixed.args[i] = std::move(arg);
      // parse_argument stopped at a separator or end of this type, so what is left to find out is
      // whether it is the right one of the two. An object that claims two arguments but closes
      // after the first fails here.
      auto closing = i + 1 < N ? expect_sep(type) : expect_end(type);
      if (closing) return *closing;
    }
    return fixed;
  }

  // No count check: any count is taken, and a count of 0 reads neither a cell nor the end.
  ErrorOr<Cells> parse_cells(MathObjectType type) {
    Cells cells{expect_start(), {}};
    const std::uint32_t count = cells.object.arg_count;
    for (std::uint32_t i = 0; i < count; ++i) {
      auto cell = TOVRIN_TRY(parse_argument(type));
      // The list grows with the cells really read; the claimed count is not used to reserve room.
      cells.cells.push_back(std::move(cell));
      auto closing = i + 1 < count ? expect_sep(type) : expect_end(type);
      if (closing) return *closing;
    }
    return cells;
  }

  // Tests for presence, not value: an align byte of 0 is refused too. Used for the types whose
  // node has no place for it.
  static std::optional<MathError> check_no_align(const MathInlineObject& object) {
    if (!object.align) return std::nullopt;
    return math_error("Unexpected math object align (type: " + name_of(object.object_type) + ")");
  }

  // Expects the start token of this type to be current still. The branches move only the argument
  // lists out of what they read, so the object's fields stay readable while the node is built.
  ErrorOr<MathNode> parse_object(MathObjectType type) {
    using T = MathObjectType;
    switch (type) {
      case T::SimpleText:
      case T::PlainText:
        return math_error("Unexpected math object start: " + name_of(type) +
                          " (SimpleText or PlainText not tokenized into Token::Text)");
      case T::Accent: {
        auto f = TOVRIN_TRY(parse_fixed<1>(type));
        if (auto e = check_no_align(f.object)) return *e;
        if (!f.object.char_) return math_error("No accent char has been defined");
        return MathNode{node::Accent{*f.object.char_, std::move(f.args[0])}};
      }
      case T::Box: {
        auto f = TOVRIN_TRY(parse_fixed<1>(type));
        // No value of the byte is refused; the writer ignores the combinations it has no markup
        // for.
        return MathNode{node::Box{box_options(f.object.align), std::move(f.args[0])}};
      }
      case T::BoxedFormula: {
        auto f = TOVRIN_TRY(parse_fixed<1>(type));
        return MathNode{node::BoxedFormula{f.object.align, std::move(f.args[0])}};
      }
      case T::Brackets: {
        auto f = TOVRIN_TRY(parse_fixed<1>(type));
        const auto& o = f.object;
        // Either bracket character may be missing, and the writer then leaves that side out.
        return MathNode{node::Brackets{bracket_size(o.align), o.char_, o.char1, std::move(f.args[0])}};
      }
      case T::BracketsWithSeps: {
        auto c = TOVRIN_TRY(parse_cells(type));
        const auto& o = c.object;
        // Unlike the outer brackets the separator is required, since the node has no way to say
        // there is none.
        if (!o.char2) return math_error("Brackets with seps has no separator character");
        return MathNode{node::BracketsWithSeps{bracket_size(o.align), o.char_, o.char1, *o.char2, std::move(c.cells)}};
      }
      case T::EquationArray: {
        auto c = TOVRIN_TRY(parse_cells(type));
        const auto& o = c.object;
        // Only a missing column count is an error; a count of 0 is accepted.
        if (!o.column) return math_error("Equation array columns are not set");
        if (o.align && *o.align != 0 && *o.align != 4 && *o.align != 12) {
          return math_error("Invalid equation array alignment: " + std::to_string(*o.align));
        }
        return MathNode{node::EquationArray{*o.column, o.align, std::move(c.cells)}};
      }
      case T::Fraction: {
        auto f = TOVRIN_TRY(parse_fixed<2>(type));
        if (auto e = check_no_align(f.object)) return *e;
        // An unset character compares unequal, so a fraction without one is of normal size.
        return MathNode{node::Fraction{f.object.char_ == U'\u2298', std::move(f.args[0]), std::move(f.args[1])}};
      }
      case T::FunctionApply: {
        auto f = TOVRIN_TRY(parse_fixed<2>(type));
        if (auto e = check_no_align(f.object)) return *e;
        return MathNode{node::FunctionApply{std::move(f.args[0]), std::move(f.args[1])}};
      }
      case T::LeftSubSup: {
        auto f = TOVRIN_TRY(parse_fixed<3>(type));
        if (auto e = check_no_align(f.object)) return *e;
        // The base comes last in the input here, while SubSup has it first; the order of the moves
        // follows the node's fields.
        return MathNode{node::LeftSubSup{std::move(f.args[0]), std::move(f.args[1]), std::move(f.args[2])}};
      }
      case T::LowerLimit: {
        auto f = TOVRIN_TRY(parse_fixed<2>(type));
        if (auto e = check_no_align(f.object)) return *e;
        return MathNode{node::LowerLimit{std::move(f.args[0]), std::move(f.args[1])}};
      }
      case T::Matrix: {
        auto c = TOVRIN_TRY(parse_cells(type));
        const auto& o = c.object;
        // A column count of 0 passes, and the writer then puts all cells in one row.
        if (!o.column) return math_error("Matrix columns are not set");
        if (!o.char_) return math_error("Matrix has no brackets specifier");
        auto brackets = matrix_brackets(*o.char_);
        if (!brackets) return math_error("Invalid matrix brackets specifier: " + base::utf8_of(*o.char_));
        // An unset alignment is accepted and kept apart from 0, though the writer treats the two
        // alike.
        if (o.align && *o.align != 0 && *o.align != 1 && *o.align != 3 && *o.align != 8) {
          return math_error("Invalid matrix alignment: " + std::to_string(*o.align));
        }
        return MathNode{node::Matrix{*o.column, o.align, *brackets, std::move(c.cells)}};
      }
      case T::Nary: {
        auto f = TOVRIN_TRY(parse_fixed<3>(type));
        const auto& o = f.object;
        if (!o.char_) return math_error("N-ary has no operator char");
        // The arguments are lower limit, upper limit and base. A swap of the limits is not done
        // here but left to the writer through the option flags.
        return MathNode{node::Nary{nary_options(o.align), *o.char_, std::move(f.args[0]), std::move(f.args[1]),
                                   std::move(f.args[2])}};
      }
      case T::OpChar: return parse_op_char();
      case T::Overbar: {
        auto f = TOVRIN_TRY(parse_fixed<1>(type));
        if (auto e = check_no_align(f.object)) return *e;
        return MathNode{node::Overbar{std::move(f.args[0])}};
      }
      case T::Phantom: {
        auto f = TOVRIN_TRY(parse_fixed<1>(type));
        const auto& o = f.object;
        if (!o.char_) return math_error("Phantom has no kind specifier");
        auto kind = phantom_kind(*o.char_);
        if (!kind) return math_error("Invalid phantom kind: " + base::utf8_of(*o.char_));
        // The display value has five bits, so 31 is the highest that carries nothing else.
        if (o.align && *o.align > 31) {
          return math_error("Invalid phantom display: " + std::to_string(*o.align));
        }
        return MathNode{node::Phantom{*kind, o.align, std::move(f.args[0])}};
      }
      case T::Radical: {
        auto f = TOVRIN_TRY(parse_fixed<2>(type));
        if (auto e = check_no_align(f.object)) return *e;
        // The degree comes first, and it may be empty, as for a plain square root.
        return MathNode{node::Radical{std::move(f.args[0]), std::move(f.args[1])}};
      }
      case T::SlashedFraction: {
        auto f = TOVRIN_TRY(parse_fixed<2>(type));
        if (auto e = check_no_align(f.object)) return *e;
        // Only U+2215 selects the slashed form; another character or none gives the raised and
        // lowered one.
        return MathNode{node::SlashedFraction{f.object.char_ == U'\u2215', std::move(f.args[0]), std::move(f.args[1])}};
      }
      case T::Stack: {
        auto f = TOVRIN_TRY(parse_fixed<2>(type));
        if (auto e = check_no_align(f.object)) return *e;
        return MathNode{node::Stack{std::move(f.args[0]), std::move(f.args[1])}};
      }
      case T::StretchStack: {
        auto f = TOVRIN_TRY(parse_fixed<1>(type));
        const auto& o = f.object;
        if (!o.char_) return math_error("No stretch char has been defined");
        // A missing position means 0, the character below the base.
        const std::uint8_t position = o.align.value_or(0);
        if (position > 3) return math_error("Invalid stretch position: " + std::to_string(position));
        return MathNode{node::StretchStack{position, *o.char_, std::move(f.args[0])}};
      }
      case T::Subscript: {
        auto f = TOVRIN_TRY(parse_fixed<2>(type));
        if (auto e = check_no_align(f.object)) return *e;
        return MathNode{node::Subscript{std::move(f.args[0]), std::move(f.args[1])}};
      }
      case T::SubSup: {
        auto f = TOVRIN_TRY(parse_fixed<3>(type));
        const auto& o = f.object;
        // 1 is the only value let through, so in the node mere presence of the byte can stand for
        // "aligned".
        if (o.align && *o.align != 1) {
          return math_error("Invalid sub sup alignment: " + std::to_string(*o.align));
        }
        return MathNode{
            node::SubSup{o.align.has_value(), std::move(f.args[0]), std::move(f.args[1]), std::move(f.args[2])}};
      }
      case T::Superscript: {
        auto f = TOVRIN_TRY(parse_fixed<2>(type));
        if (auto e = check_no_align(f.object)) return *e;
        return MathNode{node::Superscript{std::move(f.args[0]), std::move(f.args[1])}};
      }
      case T::Underbar: {
        auto f = TOVRIN_TRY(parse_fixed<1>(type));
        if (auto e = check_no_align(f.object)) return *e;
        return MathNode{node::Underbar{std::move(f.args[0])}};
      }
      case T::UpperLimit: {
        auto f = TOVRIN_TRY(parse_fixed<2>(type));
        if (auto e = check_no_align(f.object)) return *e;
        return MathNode{node::UpperLimit{std::move(f.args[0]), std::move(f.args[1])}};
      }
    }
    // Unreachable for the closed set of types; a value outside it is refused like SimpleText.
    return math_error("Unexpected math object start: " + name_of(type) +
                      " (SimpleText or PlainText not tokenized into Token::Text)");
  }

  // An operator character with no argument: Start, then End at once.
  ErrorOr<MathNode> parse_op_char() {
    const MathInlineObject object = expect_start();
    if (object.arg_count != 0) {
      return math_error("Unexpected argument count: " + std::to_string(object.arg_count) + " (expected 0)");
    }
    if (auto e = expect_end(MathObjectType::OpChar)) return *e;
    // A missing character gives an empty text node, not an error. The node is plain text from here
    // on, so the writer classifies and escapes the operator like other text.
    std::string text = object.char_ ? base::utf8_of(*object.char_) : std::string();
    if (warnings_enabled()) emit_warning("parser", feature_warning("op-char handling"));
    return MathNode{node::Text{std::move(text)}};
  }

  MathLexer lexer_;
  // Number of objects open around the current token; back at 0 between the nodes of the equation
  // itself.
  std::size_t depth_ = 0;
};

}  // namespace

ErrorOr<NodeList> parse_math(MathLexer lexer) { return Parser(std::move(lexer)).parse_all(); }

}  // namespace tovrin::html::math
