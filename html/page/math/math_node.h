#pragma once
// The math tree: what the parser makes of one equation and the MathML writer reads. A node owns
// its text and argument lists; no node is shared and there are no back links.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovrin::html::math {

struct MathNode;
// An argument of an object, or a whole equation. May be empty.
using NodeList = std::vector<MathNode>;
// The arguments of the objects whose argument count comes from the object: bracket items,
// equation rows, matrix cells. May be empty.
using CellList = std::vector<NodeList>;

// Bits of a Box's option byte, kept at their place in the byte.
struct BoxOptions {
  std::uint8_t alignment_point = 0;  // & 0x01
  std::uint8_t spacing = 0;          // & 0x1C; the spacing kind is this shifted down by two
  std::uint8_t size = 0;             // & 0x60
  std::uint8_t no_break = 0;         // & 0x80
  friend bool operator==(const BoxOptions&, const BoxOptions&) = default;
};

// 0x20, 0x40, 0x60, 0xA0 or 0xE0; any other option byte gives no size.
using BracketSize = std::optional<std::uint8_t>;

enum class MatrixBrackets : std::uint8_t { Parentheses = 0, Bars = 1, DoubleBars = 2, None = 3 };

struct NaryOptions {
  std::uint8_t limit_location = 0;  // & 0x03: 0 default, 1 under/over, 2 sub/sup, 3 upper as sup
  std::uint8_t flags = 0;           // & 0x1C: 0x04 limits swapped, 0x08/0x10 empty-limit placeholders
  std::optional<bool> grow;         // top two bits 01 false, 10 true, else not set
  friend bool operator==(const NaryOptions&, const NaryOptions&) = default;
};

enum class PhantomKind : std::uint8_t {
  Phantom = 0,
  HorizontalPhantom = 1,
  VerticalPhantom = 2,
  AscentSmash = 3,
  DescentSmash = 4,
  HorizontalSmash = 5,
  FullSmash = 6,
};

namespace node {
struct Text {
  std::string text;
};
struct Accent {
  char32_t accent;
  NodeList base;
};
struct Box {
  std::optional<BoxOptions> options;
  NodeList base;
};
struct BoxedFormula {
  std::optional<std::uint8_t> align;
  NodeList base;
};
struct Brackets {
  BracketSize size;
  std::optional<char32_t> open;
  std::optional<char32_t> close;
  NodeList content;
};
struct BracketsWithSeps {
  BracketSize size;
  std::optional<char32_t> open;
  std::optional<char32_t> close;
  char32_t separator;
  CellList items;
};
struct EquationArray {
  std::uint8_t columns;
  std::optional<std::uint8_t> align;  // 0, 4 or 12
  CellList rows;
};
struct Fraction {
  bool small;
  NodeList numerator;
  NodeList denominator;
};
struct FunctionApply {
  NodeList function;
  NodeList argument;
};
struct LeftSubSup {
  NodeList subscript;
  NodeList superscript;
  NodeList base;
};
struct LowerLimit {
  NodeList base;
  NodeList limit;
};
struct Matrix {
  std::uint8_t columns;
  std::optional<std::uint8_t> align;  // 0, 1 top row, 3 bottom row, 8 placeholders
  MatrixBrackets brackets;
  CellList cells;
};
struct Nary {
  std::optional<NaryOptions> options;
  char32_t op;
  NodeList lower_limit;
  NodeList upper_limit;
  NodeList base;
};
struct Overbar {
  NodeList base;
};
struct Phantom {
  PhantomKind kind;
  std::optional<std::uint8_t>
      display;  // at most 31: 0x01 visible, 0x02/0x04/0x08 zero width/height/depth, 0x10 transparent
  NodeList base;
};
struct Radical {
  NodeList degree;
  NodeList radicand;
};
struct SlashedFraction {
  bool slashed;
  NodeList numerator;
  NodeList denominator;
};
struct Stack {
  NodeList top;
  NodeList bottom;
};
struct StretchStack {
  std::uint8_t position;  // 0 char below, 1 char above, 2 base below, 3 base above
  char32_t stretch;
  NodeList base;
};
struct Subscript {
  NodeList base;
  NodeList subscript;
};
struct SubSup {
  bool aligned;
  NodeList base;
  NodeList subscript;
  NodeList superscript;
};
struct Superscript {
  NodeList base;
  NodeList superscript;
};
struct Underbar {
  NodeList base;
};
struct UpperLimit {
  NodeList base;
  NodeList limit;
};
}  // namespace node

struct MathNode {
  using Kind = std::variant<node::Text, node::Accent, node::Box, node::BoxedFormula, node::Brackets,
                            node::BracketsWithSeps, node::EquationArray, node::Fraction, node::FunctionApply,
                            node::LeftSubSup, node::LowerLimit, node::Matrix, node::Nary, node::Overbar, node::Phantom,
                            node::Radical, node::SlashedFraction, node::Stack, node::StretchStack, node::Subscript,
                            node::SubSup, node::Superscript, node::Underbar, node::UpperLimit>;
  Kind kind;
};

}  // namespace tovrin::html::math
