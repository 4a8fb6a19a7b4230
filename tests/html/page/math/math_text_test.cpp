// Classes of math characters, the format-character filter, and the warnings of unsupported features.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/page/math/text.h"
#include "math_test_support.h"

namespace tovrin::html::math::test {
namespace {

struct ClassCase {
  char32_t c;
  TextType type;
};

// Each row pins the class of one character. Close neighbours can differ: U+2061 is an Operator but
// U+2062 is Raw, and U+2146 is a DoubleOperator but U+2147 is Italic. U+0416, U+0007 and U+007F
// come out as Italic, so even a letter the classifier does not know gets a type instead of an
// error.
TEST(MathTextClass, ByCharacter) {
  const ClassCase cases[] = {
      {U'x', TextType::Normal},
      {U'Z', TextType::Normal},
      {U'\U0001D465', TextType::Italic},
      {U'\U0001D400', TextType::Bold},
      {U'7', TextType::Number},
      {U'\u00B2', TextType::Number},  // numeric before Latin-1
      {U'\U0001D7CE', TextType::Number},
      {U'\u2167', TextType::Number},  // Nl: Roman numeral
      {U'+', TextType::Operator},
      {U'=', TextType::Operator},
      {U'<', TextType::Operator},
      {U'(', TextType::Operator},
      {U']', TextType::Operator},
      {U'{', TextType::Operator},
      {U'|', TextType::Operator},
      {U'~', TextType::Operator},
      {U'@', TextType::Operator},
      {U'`', TextType::Operator},
      {U'&', TextType::Raw},
      {U' ', TextType::Space},
      {U'\u00A0', TextType::Space},
      {U'\u2003', TextType::Space},  // Zs inside General Punctuation
      {U'\u2028', TextType::Operator},
      {U'\u2016', TextType::Operator},
      {U'\u2061', TextType::Operator},
      {U'\u2062', TextType::Raw},
      {U'\u03B1', TextType::Italic},
      {U'\U0001D7AA', TextType::SansBoldItalic},
      {U'\u2146', TextType::DoubleOperator},
      {U'\u2145', TextType::DoubleOperator},
      {U'\u2147', TextType::Italic},
      {U'\u210E', TextType::Italic},
      {U'\u2192', TextType::Operator},
      {U'\u21B5', TextType::Operator},  // So, by the arrow range
      {U'\u22EF', TextType::Operator},
      {U'\U0001D455', TextType::Italic},  // unassigned, in its range
      {U'\U0001D6A4', TextType::Italic},
      {U'\u00E9', TextType::Normal},
      {U'\u00D7', TextType::Operator},
      {U'\U0001D6A8', TextType::Bold},
      {U'\U0001D71C', TextType::BoldItalic},
      {U'\U0001D756', TextType::SansBold},
      {U'\U0001D6E2', TextType::Italic},
      {U'\u0416', TextType::Italic},
      {U'\u0301', TextType::Italic},
      {U'\u0007', TextType::Italic},
      {U'\u007F', TextType::Italic},
  };
  for (const ClassCase& c : cases) {
    // The cast makes a failing row print its code point as a hex number, such as U+1D465.
    EXPECT_EQ(classify_math_char(c.c), c.type) << "U+" << std::hex << std::uppercase << uint32_t(c.c);
  }
}

TEST(MathTextFilter, DropsFormatCharactersButFunctionApplication) {
  // Of the five format characters in the input, U+2062, U+200B, U+00AD and U+FEFF go and U+2061
  // stays.
  EXPECT_EQ(filter_math_text("a\u2062b\u2061c\u200Bd\u00ADe\uFEFF"), "ab\u2061cde");
  EXPECT_EQ(filter_math_text("\U0001D465+\u00A0"), "\U0001D465+\u00A0");
  // The literal in the next check is split after its hex escape, because such an escape takes in
  // every hex digit that follows and b is one.
  EXPECT_EQ(filter_math_text(""), "");
  // Bytes that are not UTF-8 read as U+FFFD.
  EXPECT_EQ(filter_math_text("a\xFF"
                             "b"),
            "a\uFFFDb");
}

// 0xC3 opens a two-byte sequence whose second byte is absent, so it becomes a single U+FFFD.
TEST(MathText, InvalidUtf8StaysValidInMarkup) { EXPECT_EQ(mathml_render_text("\xC3"), "<mi>\uFFFD</mi>"); }

struct WarningCase {
  const char* name;
  const char* runs;
  std::vector<std::string> warnings;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WarningCase. A failing case is then shown by its name.
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class Warnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(Warnings, AreReportedAndChangeNothing) {
  const WarningCase& c = GetParam();
  // The first render runs without a capture and supplies the markup to compare with.
  std::string silent;
  {
    auto markup = render(c.runs);
    ASSERT_TRUE(markup.has_value()) << markup.error().message;
    silent = *markup;
  }
  // Must be created after the first render, whose warnings would otherwise be counted too. The
  // second render has to report them again, so a filter that lets a warning through once per
  // process would fail here.
  WarningCapture capture;
  auto markup = render(c.runs);
  ASSERT_TRUE(markup.has_value()) << markup.error().message;
  EXPECT_EQ(*markup, silent);
  // Compares the whole list, so a missing, extra or reordered warning fails the case.
  EXPECT_EQ(capture.messages(), c.warnings);
}

// Expected texts carry the source name and a colon in front, as WarningCapture joins them. The
// closing request differs from feature to feature and must match exactly. EquationArray warns with
// align=0, so zero does not count as having no alignment. SubSup repeats align=1 on three runs and
// still warns once. The two characters of DoubleOperatorRun are named together in one message,
// although each alone has the class DoubleOperator.
INSTANTIATE_TEST_SUITE_P(
    Features, Warnings,
    ::testing::Values(
        WarningCase{"None", "Fraction args=2: \\starta\\sep\nFraction args=2: b\\end", {}},
        WarningCase{"OpChar",
                    "OpChar char=+: \\start\\end",
                    {"parser: Math feature not implemented: op-char handling. Please provide a sample to the developer "
                     "on GitHub."}},
        WarningCase{
            "BoxedFormulaAlignment",
            "BoxedFormula args=1 align=2: \\startx\\end",
            {"mathml: Math feature not implemented: boxed-formula alignment. Please provide a sample at the project's "
             "issue tracker."}},
        WarningCase{"EquationArrayAlignment",
                    "EquationArray args=1 column=1 align=0: \\startx\\end",
                    {"mathml: Math feature not implemented: equation-array alignment. Please provide a sample to the "
                     "developer on "
                     "GitHub."}},
        WarningCase{"SubSupAlignment",
                    "SubSup args=3 align=1: \\startx\\sep\nSubSup args=3 align=1: \\sep\nSubSup args=3 align=1: \\end",
                    {"mathml: Math feature not implemented: sub-sup alignment. Please provide a sample to the "
                     "developer on GitHub."}},
        WarningCase{"DoubleOperatorRun",
                    "-: \\u{2146}\\u{2145}",
                    {"mathml: Math feature not implemented: double-operator mapping for \u2146\u2145. Please provide a "
                     "sample to the "
                     "developer on GitHub."}},
        WarningCase{"UnknownCharacter",
                    "-: \\u{416}",
                    {"text: Math feature not implemented: unknown text classification for \u0416. Please report a "
                     "sample to the "
                     "converter's maintainers."}}));

}  // namespace
}  // namespace tovrin::html::math::test
