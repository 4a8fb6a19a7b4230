// Equations the parser refuses, with the exact message; and the bound on nesting.
#include <gtest/gtest.h>

#include <string>

#include "math_test_support.h"

namespace tovrin::html::math::test {
namespace {

// Feeds equations that must be refused through render and compares the whole error message. A case
// holds its name, the runs in a short notation with one run per line, and the expected message;
// Refused makes a separate test of each, grouped into errors of token order or argument count and
// errors of object properties. The nesting tests build their items in code instead, so that depth
// is a number, and call tokenize_math, parse_math and, where parsing succeeds, render_math in
// turn.
struct ErrorCase {
  const char* name;
  const char* runs;
  const char* message;
};

// googletest finds this through argument-dependent lookup, so it must stay in the namespace of
// ErrorCase. Without it, a failure would show the struct as raw bytes instead of the case name.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Holds no state; TEST_P needs a fixture class to hand over the parameter.
class Refused : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Refused, WithMessage) {
  const ErrorCase& c = GetParam();
  auto markup = render(c.runs);
  // The streamed text is evaluated only when the assertion fails, which is when markup holds a
  // value, so the dereference is valid and shows what was rendered by mistake.
  ASSERT_FALSE(markup.has_value()) << *markup;
  EXPECT_EQ(markup.error().message, c.message);
}

// These cases also fix which error is reported first. A Fraction with three arguments is refused
// for its count, although its runs stop early too. A Matrix with args=0 reads no cell and leaves
// its end token to the level above, which refuses it. The stray end inside BracketsWithSeps is
// reported before the missing separator character. No name generator is given, so tests are
// numbered by position and a case inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Structure, Refused,
    ::testing::Values(
        ErrorCase{"ArgumentCountBeforeArguments", "Fraction args=3: \\start\\sep",
                  "Unexpected argument count: 3 (expected 2)"},
        ErrorCase{"EndWhereSeparatorExpected", "Fraction args=2: \\starta\\end",
                  "Unexpected math token: End(Fraction) (expected math object separator Fraction)"},
        ErrorCase{"SeparatorWhereEndExpected", "Accent args=1 char=a: \\startx\\sep",
                  "Unexpected math token: Sep(Accent) (expected math object end Accent)"},
        ErrorCase{"ForeignSeparatorInArgument", "Fraction args=2: \\starta\nMatrix: \\sep",
                  "Unexpected math object separator (expected text or math object start)"},
        ErrorCase{"SeparatorAtTopLevel", "Matrix: \\sep",
                  "Unexpected math object separator (expected text or math object start)"},
        ErrorCase{"EndAtTopLevel", "-: x\nFraction: \\end",
                  "Unexpected math object end (expected text or math object start)"},
        ErrorCase{"RunsStopBeforeEnd", "Fraction args=2: \\starta\\sep\nFraction args=2: b",
                  "Unexpected math object EOF (expected text or math object start)"},
        ErrorCase{"StartOfSimpleText", "-: \\startx",
                  "Unexpected math object start: SimpleText (SimpleText or PlainText not tokenized into Token::Text)"},
        ErrorCase{"StartOfPlainText", "PlainText: \\startx",
                  "Unexpected math object start: PlainText (SimpleText or PlainText not tokenized into Token::Text)"},
        ErrorCase{"OpCharWithArgument", "OpChar args=1 char=+: \\start\\end",
                  "Unexpected argument count: 1 (expected 0)"},
        ErrorCase{"OpCharWithText", "OpChar char=+: \\startx\\end",
                  "Unexpected math token: Text(\"x\") (expected math object end OpChar)"},
        ErrorCase{
            "OpCharFollowedByObject", "OpChar: \\start\nFraction args=2 column=7 align=1 char=\" char2=U+FDD0: \\start",
            "Unexpected math token: Start(MathInlineObject { object_type: Fraction, arg_count: 2, column: Some(7), "
            "align: Some(1), char: Some('\"'), char1: None, char2: Some('\\u{fdd0}') }) (expected math object end "
            "OpChar)"},
        ErrorCase{"EmptyMatrixAtTopLevelLeavesItsEnd", "Matrix args=0 column=1 char=U+25A0: \\start\\end",
                  "Unexpected math object end (expected text or math object start)"},
        ErrorCase{"EmptyMatrixInsideOtherObject",
                  "Fraction args=2: \\start\nMatrix args=0 column=1 char=U+25A0: \\start\\end",
                  "Unexpected math object end (expected text or math object start)"},
        ErrorCase{"CellErrorComesBeforeSeparatorCheck", "BracketsWithSeps args=1: \\start\nFraction: \\end",
                  "Unexpected math object end (expected text or math object start)"}));

// The token structure is sound here and only properties are wrong. An align of 0 still counts as
// set, so Subscript refuses it. For Accent, the align check comes before the one for a missing
// char. Characters go into messages unescaped: the matrix bracket "<" is not turned into an
// entity. With two faulty objects in a row, the Accent and then the Phantom, the first one's error
// is returned.
INSTANTIATE_TEST_SUITE_P(
    Properties, Refused,
    ::testing::Values(
        ErrorCase{"AlignOnSubscript", "Subscript args=2 align=0: \\startx\\sep\nSubscript args=2 align=0: 2\\end",
                  "Unexpected math object align (type: Subscript)"},
        ErrorCase{"AlignOnAccentBeforeMissingChar", "Accent args=1 align=1: \\startx\\end",
                  "Unexpected math object align (type: Accent)"},
        ErrorCase{"AccentWithoutChar", "Accent args=1: \\startx\\end", "No accent char has been defined"},
        ErrorCase{"BracketsWithSepsWithoutSeparator", "BracketsWithSeps args=1 char=(: \\startx\\end",
                  "Brackets with seps has no separator character"},
        ErrorCase{"EquationArrayWithoutColumns", "EquationArray args=1: \\startx\\end",
                  "Equation array columns are not set"},
        ErrorCase{"EquationArrayAlignment", "EquationArray args=1 column=1 align=5: \\startx\\end",
                  "Invalid equation array alignment: 5"},
        ErrorCase{"MatrixWithoutColumns", "Matrix args=1 char=U+24A8: \\startx\\end", "Matrix columns are not set"},
        ErrorCase{"MatrixWithoutBrackets", "Matrix args=1 column=1: \\startx\\end", "Matrix has no brackets specifier"},
        ErrorCase{"MatrixBrackets", "Matrix args=1 column=1 char=x: \\startx\\end",
                  "Invalid matrix brackets specifier: x"},
        ErrorCase{"MatrixBracketsNotEscaped", "Matrix args=1 column=1 char=<: \\startx\\end",
                  "Invalid matrix brackets specifier: <"},
        ErrorCase{"MatrixAlignment", "Matrix args=1 column=1 char=U+24A8 align=2: \\startx\\end",
                  "Invalid matrix alignment: 2"},
        ErrorCase{"NaryWithoutOperator", "Nary args=3: \\start\\sep\nNary args=3: \\sep\nNary args=3: f\\end",
                  "N-ary has no operator char"},
        ErrorCase{"PhantomWithoutKind", "Phantom args=1: \\startx\\end", "Phantom has no kind specifier"},
        ErrorCase{"PhantomKind", "Phantom args=1 char=x: \\startx\\end", "Invalid phantom kind: x"},
        ErrorCase{"PhantomDisplay", "Phantom args=1 char=U+2B0D align=32: \\startx\\end",
                  "Invalid phantom display: 32"},
        ErrorCase{"StretchStackWithoutChar", "StretchStack args=1: \\startx\\end", "No stretch char has been defined"},
        ErrorCase{"StretchPosition", "StretchStack args=1 char=U+2190 align=4: \\startx\\end",
                  "Invalid stretch position: 4"},
        ErrorCase{"SubSupAlignment",
                  "SubSup args=3 align=2: \\startx\\sep\nSubSup args=3 align=2: \\sep\nSubSup args=3 align=2: \\end",
                  "Invalid sub sup alignment: 2"},
        ErrorCase{"FirstErrorWins", "Accent args=1: \\startx\\end\nPhantom args=1: \\startx\\end",
                  "No accent char has been defined"}));

// `depth` Fractions, each in the numerator of the one before.
std::vector<MathItem> nested_fractions(std::size_t depth) {
  MathInlineObject fraction;
  fraction.object_type = MathObjectType::Fraction;
  // Must be 2, since any other count for a Fraction is refused before nesting matters.
  fraction.arg_count = 2;
  std::vector<MathItem> items;
  // Opens all the fractions first, so each start falls in the numerator of the one before. Every
  // item carries the same object, because separators and ends are matched against the type of the
  // object they belong to.
  for (std::size_t i = 0; i < depth; ++i) items.push_back({std::string(kObjectStart), fraction});
  items.push_back({"x", fraction});
  // Closes from the inside out, giving each fraction the denominator y. A depth of 2 yields start,
  // start, x, separator, y, end, separator, y, end, which is (x/y)/y; in general 4 * depth + 1
  // items.
  for (std::size_t i = 0; i < depth; ++i) {
    items.push_back({std::string(kArgumentSeparator), fraction});
    items.push_back({"y", fraction});
    items.push_back({std::string(kObjectEnd), fraction});
  }
  return items;
}

// The bound itself is still allowed; the next test takes one level more.
TEST(MathNesting, UpToTheBoundRenders) {
  auto nodes = parse_math(tokenize_math(nested_fractions(kMaxMathNesting)));
  ASSERT_TRUE(nodes.has_value()) << nodes.error().message;
  auto markup = render_math(std::move(*nodes), false);
  ASSERT_TRUE(markup.has_value());
  std::size_t count = 0;
  // Stepping one character past each match lets the search reach the next one. Closing tags do not
  // match, because of their slash.
  for (std::size_t at = 0; (at = markup->find("<mfrac>", at)) != std::string::npos; ++at) ++count;
  // One opening tag per level shows that no fraction was dropped or merged on the way.
  EXPECT_EQ(count, kMaxMathNesting);
}

TEST(MathNesting, DeeperIsRefused) {
  // One level over the bound is refused by parse_math already, so nothing is rendered.
  auto nodes = parse_math(tokenize_math(nested_fractions(kMaxMathNesting + 1)));
  ASSERT_FALSE(nodes.has_value());
  // The bound is spelled out as 100 in the text, so changing kMaxMathNesting means changing this
  // string and the one below.
  EXPECT_EQ(nodes.error().message, "Math objects are nested more than 100 levels deep");
  // Far deeper input must fail the same way instead of exhausting the stack.
  auto deep = parse_math(tokenize_math(nested_fractions(200000)));
  // At this depth there are 800001 items. ASSERT is needed because reading error() from a result
  // that holds a value would be invalid.
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().message, "Math objects are nested more than 100 levels deep");
}

}  // namespace
}  // namespace tovrin::html::math::test
