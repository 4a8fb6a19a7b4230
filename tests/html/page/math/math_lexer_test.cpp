// The lexer's tokens for runs with markers in every position, and the debug forms in messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "math_test_support.h"

namespace tovrin::html::math::test {
namespace {

// Feeds the runs to the lexer and collects the debug form of each token, which the table of marker
// cases compares with its expected list. The loop peeks, so Eof stays in the lexer; the next step
// takes Eof itself and the last one peeks once more. The result therefore ends in two "Eof"
// entries, and an input without runs gives just those two.
std::vector<std::string> tokens_of(std::string_view runs) {
  MathLexer lexer = tokenize_math(items_of(runs));
  std::vector<std::string> shown;
  while (!std::holds_alternative<token::Eof>(lexer.peek())) shown.push_back(display_token(lexer.advance()));
  shown.push_back(display_token(lexer.advance()));
  // Reading past the end keeps giving Eof.
  shown.push_back(display_token(lexer.peek()));
  return shown;
}

const std::string kFraction2 =
    "Start(MathInlineObject { object_type: Fraction, arg_count: 2, column: None, align: None, char: None, "
    "char1: None, char2: None })";
// A run written with "-" counts as SimpleText with no arguments, so a start marker in it still
// opens an object.
const std::string kSimple =
    "Start(MathInlineObject { object_type: SimpleText, arg_count: 0, column: None, align: None, char: None, "
    "char1: None, char2: None })";

struct LexCase {
  const char* name;
  const char* runs;
  std::vector<std::string> tokens;  // without the two closing Eof
};

void PrintTo(const LexCase& c, std::ostream* os) { *os << c.name; }

class Lexer : public ::testing::TestWithParam<LexCase> {};

TEST_P(Lexer, Tokens) {
  std::vector<std::string> expected = GetParam().tokens;
  expected.push_back("Eof");
  expected.push_back("Eof");
  EXPECT_EQ(tokens_of(GetParam().runs), expected);
}

// A marker counts by its place in the run. Start markers are taken from the front one after
// another, because the rest is read again, and a single separator or end is taken from the back.
// What is left is text even if it holds marker characters: a separator followed by an end gives
// the text U+FDEE and then End. Separators and ends carry only the type of their own run.
INSTANTIATE_TEST_SUITE_P(
    Markers, Lexer,
    ::testing::Values(LexCase{"NoRuns", "", {}},
                      LexCase{"OneMarkerPerRun",
                              "Fraction args=2: \\start\nFraction args=2: a\nFraction args=2: \\sep\nFraction args=2: "
                              "b\nFraction args=2: \\end",
                              {kFraction2, "Text(\"a\")", "Sep(Fraction)", "Text(\"b\")", "End(Fraction)"}},
                      LexCase{"StartTextSeparatorInOneRun",
                              "Fraction args=2: \\starta\\sep",
                              {kFraction2, "Text(\"a\")", "Sep(Fraction)"}},
                      LexCase{"InnerMarkerStaysInText", "-: a\\sepb", {"Text(\"a\\u{fdee}b\")"}},
                      LexCase{"SeparatorTakesTheRunsType", "Matrix: \\sep", {"Sep(Matrix)"}},
                      LexCase{"PlainText", "-: ab", {"Text(\"ab\")"}},
                      LexCase{"EndCountsOnlyAtTheEnd", "-: \\endx", {"Text(\"\\u{fdef}x\")"}},
                      LexCase{"StartThenSeparator", "Fraction args=2: \\start\\sep", {kFraction2, "Sep(Fraction)"}},
                      LexCase{
                          "TextBeforeEndIsNeverAMarker", "-: \\sep\\end", {"Text(\"\\u{fdee}\")", "End(SimpleText)"}},
                      LexCase{"EmptyRun", "-: ", {"Text(\"\")"}},
                      LexCase{"ShortRuns", "-: a\n-: \\u{e9}", {"Text(\"a\")", "Text(\"\u00E9\")"}},
                      LexCase{"RemainderIsReadAgain", "-: \\start\\start\\end", {kSimple, kSimple, "End(SimpleText)"}},
                      LexCase{"StartsThenTextThenNextRun",
                              "-: \\start\\start\\startab\\end\n-: cd\n-: \\start",
                              {kSimple, kSimple, kSimple, "Text(\"ab\")", "End(SimpleText)", "Text(\"cd\")", kSimple}},
                      LexCase{"DebugEscapes",
                              "-: \\t\\r\\n\\u{0}\\\\\"'\\u{a0}\\u{200b}\\u{e000}",
                              {"Text(\"\\t\\r\\n\\0\\\\\\\"'\\u{a0}\\u{200b}\\u{e000}\")"}}));

// A property of zero shows as Some(0), unlike an absent one, which is None. A char escapes the
// single quote and leaves the double one, while the string in the DebugEscapes case does the
// reverse.
TEST(MathDebugForm, ShowsEveryField) {
  MathInlineObject object{MathObjectType::PlainText, 4294967295u, 0, 255, U'\'', U'\n', U'"'};
  EXPECT_EQ(debug_form(object),
            "MathInlineObject { object_type: PlainText, arg_count: 4294967295, column: Some(0), align: Some(255), "
            "char: Some('\\''), char1: Some('\\n'), char2: Some('\"') }");
}

TEST(MathObjectTypes, StoredValuesRoundTrip) {
  for (MathObjectType type : onenote::kMathObjectTypes) {
    EXPECT_EQ(onenote::math_object_type_from_value(static_cast<std::uint32_t>(type)), type);
  }
  EXPECT_EQ(onenote::math_object_type_from_value(0x90000000u), MathObjectType::PlainText);
  // Unknown numbers must give no type. 0x8FFFFFFF is one below the value accepted for PlainText,
  // so the match has to be exact.
  for (std::uint32_t invalid : {1u, 9u, 34u, 0x8FFFFFFFu}) {
    EXPECT_EQ(onenote::math_object_type_from_value(invalid), std::nullopt) << invalid;
  }
}

}  // namespace
}  // namespace tovrin::html::math::test
