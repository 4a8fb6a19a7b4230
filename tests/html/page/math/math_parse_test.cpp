// What the parser keeps of the math objects' properties in the tree.
#include <gtest/gtest.h>

#include "math_test_support.h"

namespace tovrin::html::math::test {
namespace {

// Parses the runs, expects a single node of the given kind and moves it out, so that a test can
// look at one field of the tree before any rendering. The fatal gtest assertions need a void
// function, so a problem is recorded with ADD_FAILURE and a default Kind is returned, with which
// the calling test goes on.
template <class Kind>
Kind only_node(std::string_view runs) {
  auto nodes = parse(runs);
  if (!nodes) {
    ADD_FAILURE() << nodes.error().message;
    return Kind{};
  }
  EXPECT_EQ(nodes->size(), 1u);
  // The size check above does not stop the function, so an empty list is caught here before
  // front() is called.
  const Kind* kind = nodes->empty() ? nullptr : std::get_if<Kind>(&nodes->front().kind);
  if (kind == nullptr) {
    ADD_FAILURE() << "unexpected node kind";
    return Kind{};
  }
  // Casting const away is allowed because the node belongs to the local, non-const list; the move
  // then needs no copy of its children.
  return std::move(*const_cast<Kind*>(kind));
}

// The fields are the masks 0x01, 0x1C, 0x60 and 0x80 applied without a shift. An align of 0 still
// gives options, unlike a missing align.
TEST(MathParse, BoxOptionsKeepTheirBitsInPlace) {
  EXPECT_EQ(only_node<node::Box>("Box args=1 align=0xFF: \\startx\\end").options, (BoxOptions{0x01, 0x1C, 0x60, 0x80}));
  EXPECT_EQ(only_node<node::Box>("Box args=1 align=0: \\startx\\end").options, (BoxOptions{}));
  EXPECT_EQ(only_node<node::Box>("Box args=1: \\startx\\end").options, std::nullopt);
}

TEST(MathParse, BracketSizeTakesOnlyKnownValues) {
  const std::pair<const char*, BracketSize> cases[] = {
      {"Brackets args=1 align=0x80: \\startx\\end", std::nullopt},
      {"Brackets args=1 align=0xC0: \\startx\\end", std::nullopt},
      {"Brackets args=1: \\startx\\end", std::nullopt},
      {"Brackets args=1 align=0x20: \\startx\\end", 0x20},
      {"Brackets args=1 align=0xE0: \\startx\\end", 0xE0},
  };
  for (const auto& [runs, size] : cases) EXPECT_EQ(only_node<node::Brackets>(runs).size, size) << runs;
}

// 0x9E splits into 0x02, 0x1C and 0x80, and the last makes the third field true. An align of 0 has
// neither 0x40 nor 0x80, so that field stays empty.
TEST(MathParse, NaryOptionsPresentOnlyWithAlign) {
  const char* kWith =
      "Nary args=3 char=U+2211 align=0: \\start\\sep\nNary args=3 char=U+2211 align=0: \\sep\nNary args=3 char=U+2211 "
      "align=0: \\end";
  EXPECT_EQ(only_node<node::Nary>(kWith).options, (NaryOptions{0, 0, std::nullopt}));
  const char* kGrow =
      "Nary args=3 char=U+2211 align=0x9E: \\start\\sep\nNary args=3 char=U+2211 align=0x9E: \\sep\nNary args=3 "
      "char=U+2211 align=0x9E: \\end";
  EXPECT_EQ(only_node<node::Nary>(kGrow).options, (NaryOptions{2, 0x1C, true}));
  const char* kWithout =
      "Nary args=3 char=U+2211: \\start\\sep\nNary args=3 char=U+2211: \\sep\nNary args=3 char=U+2211: \\end";
  EXPECT_EQ(only_node<node::Nary>(kWithout).options, std::nullopt);
}

TEST(MathParse, FlagsFromCharacterAndAlign) {
  EXPECT_TRUE(
      only_node<node::Fraction>("Fraction args=2 char=U+2298: \\start\\sep\nFraction args=2 char=U+2298: \\end").small);
  EXPECT_FALSE(only_node<node::Fraction>("Fraction args=2 char=/: \\start\\sep\nFraction args=2 char=/: \\end").small);
  EXPECT_TRUE(only_node<node::SlashedFraction>(
                  "SlashedFraction args=2 char=U+2215: \\start\\sep\nSlashedFraction args=2 char=U+2215: \\end")
                  .slashed);
  EXPECT_FALSE(
      only_node<node::SubSup>("SubSup args=3: \\start\\sep\nSubSup args=3: \\sep\nSubSup args=3: \\end").aligned);
  EXPECT_EQ(only_node<node::StretchStack>("StretchStack args=1 char=U+2190: \\startx\\end").position, 0);
  EXPECT_EQ(only_node<node::Phantom>("Phantom args=1 char=U+2B0D align=31: \\startx\\end").display, 31);
  auto matrix = only_node<node::Matrix>(
      "Matrix args=2 column=3 char=U+24B1 align=8: \\starta\\sep\nMatrix args=2 column=3 char=U+24B1 align=8: \\end");
  EXPECT_EQ(matrix.columns, 3);
  EXPECT_EQ(matrix.brackets, MatrixBrackets::Bars);
  // Two cells for three columns stay two: the parser does not pad the row, and filling it is left
  // to the rendering.
  EXPECT_EQ(matrix.cells.size(), 2u);
  EXPECT_TRUE(matrix.cells[1].empty());
}

TEST(MathParse, EmptyStreamGivesNoNodes) {
  auto nodes = parse_math(tokenize_math({}));
  ASSERT_TRUE(nodes.has_value());
  EXPECT_TRUE(nodes->empty());
}

}  // namespace
}  // namespace tovrin::html::math::test
