// Golden MathML for every object kind, for the text token classes, and for the escaping of text.
#include <gtest/gtest.h>

#include <string>

#include "math_test_support.h"

namespace tovrin::html::math::test {
namespace {

// Checks rendering end to end. Each case holds runs in a short notation, render turns them into
// MathML, and the result is compared as one string with kOpen, the expected content and kClose.
// That content is pieced together from the helpers below, so attribute order and the choice
// between an explicit end tag and a self-closed one both count. One parameterised test body serves
// three tables: text tokens, argument wrapping and object kinds. The tests after them cover block
// display and call the bracket-size and integral helpers directly.
const std::string kOpen = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">";
const std::string kClose = "</math>";

// Puts the letters in one mi with the upright variant, which is what plain letters are expected to
// give; a mathematical italic letter such as U+1D465 is expected as an mi without the attribute.
// The text goes in as it stands, so the caller must already have written anything that needs
// escaping as an entity. Letters of one run belong in one call: "sin" is one element, not three.
std::string normal(const std::string& letters) { return "<mi mathvariant=\"normal\">" + letters + "</mi>"; }
std::string row(const std::string& inner) { return "<mrow>" + inner + "</mrow>"; }
// An argument holding the one plain letter or word `w`.
std::string arg(const std::string& w) { return row(normal(w)); }
// An argument of digits alone: an mrow around one mn. The matrix cases use it for their cells,
// which fill row by row. Three cells in two columns make two rows, and the missing fourth cell is
// an empty mtd, or holds U+25A1 when align is 8, which also marks a cell whose argument is empty.
// Align values 1 and 3 give rowalign top and bottom. A column count of 0 puts the cells in a
// single row.
std::string num(const std::string& digits) { return row("<mn>" + digits + "</mn>"); }

struct GoldenCase {
  // Shown in gtest's output through PrintTo. The suites pass no name generator, so gtest numbers
  // the tests: a filter picks a case by its index, not by this name, and a case inserted in the
  // middle shifts the indexes after it.
  const char* name;
  // One line per run: the object type and its properties, a colon and a space, then the text, with
  // "-" in place of the type for ordinary text. An object that spans several runs repeats its
  // properties on each of its lines. The doubled backslash in front of start, sep, end and u{...}
  // leaves them for the test notation to read, whereas the \U escapes on the expected side are
  // turned into characters by the compiler. An empty string means no runs at all.
  const char* runs;
  std::string expected;  // the content of the <math> element
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of GoldenCase;
// without it a failing case is reported as a dump of the struct's bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, RendersExpectedMathML) {
  const GoldenCase& c = GetParam();
  // With the display argument left out, the root element carries no display attribute, which is
  // why one kOpen fits all the cases.
  auto markup = render(c.runs);
  // An error ends the case here with its message, because the next line dereferences the result.
  ASSERT_TRUE(markup.has_value()) << markup.error().message;
  EXPECT_EQ(*markup, kOpen + c.expected + kClose);
}

// The argument x on its own, used as base or body in the object cases. Its place in the output can
// differ from its place in the runs: a radical is given its degree first, but mroot wants the
// radicand first, so the arguments 3 and x are expected as X followed by num("3"). LeftSubSup
// likewise has its base third in the runs and first in mmultiscripts.
const std::string X = arg("x");
// An empty subscript or superscript shows this square, so a base x with nothing below and 2 above
// is expected as X, kSquare, num("2"). Emptiness looks different elsewhere: an empty base or
// radical degree is an empty mi, and the empty prescripts of LeftSubSup are none elements. An
// empty n-ary limit is also an mi by default, but align 0x08 puts U+25A1 in the lower limit, and
// 0x0C puts it in the upper one while the empty lower limit stays an mi.
const std::string kSquare = "<mo>\u2B1A</mo>";
// Comes from two sources: a run of spaces in text, U+00A0 included, and box spacing 2, where it
// stands on both sides. A box keeps its spacing in the align bits 0x1C, so the number is (align &
// 0x1C) >> 2: 0x09 gives 2, and its other bit, 0x01, adds the alignment mark inside the spaces.
// Spacing 1 adds space on the right only and 6 on the left only, 3 and 4 add it on both sides, and
// 5 and 7 add none.
const std::string kSp222 = "<mspace width=\"0.222em\"></mspace>";

// Neighbouring characters of one class join in one element, so "sin+=12" gives an mi, an mo and an
// mn. U+2062 between a and b does not split them: it vanishes and leaves one mi with "ab". A lone
// differential is replaced by its italic letter and sits in an mrow behind a space of 0.166em; two
// in a row keep their U+2146 characters behind a single space. For the other alphabets the
// character is kept and also decides the mathvariant. Text at the top level gets no mrow around
// it.
INSTANTIATE_TEST_SUITE_P(
    Text, Golden,
    ::testing::Values(
        GoldenCase{"Empty", "", ""},
        GoldenCase{"ItalicPlusNumberAtTopLevel", "-: \\u{1d465}+1", "<mi>\U0001D465</mi><mo>+</mo><mn>1</mn>"},
        GoldenCase{"RunsOfOneClassMakeOneElement", "-: sin+=12", normal("sin") + "<mo>+=</mo><mn>12</mn>"},
        GoldenCase{"SeveralSpacesMakeOneSpace", "-: a  b", normal("a") + kSp222 + normal("b")},
        GoldenCase{"NoBreakSpaceIsSpace", "-: a\\u{a0}b", normal("a") + kSp222 + normal("b")},
        GoldenCase{"DifferentialD", "-: \\u{2146}x",
                   "<mrow><mspace width=\"0.166em\"></mspace><mi>\U0001D451</mi></mrow>" + normal("x")},
        GoldenCase{"CapitalDifferentialD", "-: \\u{2145}",
                   "<mrow><mspace width=\"0.166em\"></mspace><mi>\U0001D437</mi></mrow>"},
        GoldenCase{"TwoDifferentialsStayUnchanged", "-: \\u{2146}\\u{2146}",
                   "<mrow><mspace width=\"0.166em\"></mspace><mi>\u2146\u2146</mi></mrow>"},
        GoldenCase{"FunctionApplicationIsOperator", "-: sin\\u{2061}", normal("sin") + "<mo>\u2061</mo>"},
        GoldenCase{"InvisibleTimesIsDropped", "-: a\\u{2062}b", normal("ab")},
        GoldenCase{"Alphabets",
                   "-: \\u{3b1}\\u{1d400}\\u{1d7aa}\\u{1d538}\\u{1d504}\\u{1d56c}\\u{1d4d0}\\u{1d49c}\\u{1d670}",
                   "<mi>\u03B1</mi><mi mathvariant=\"bold\">\U0001D400</mi>"
                   "<mi mathvariant=\"sans-serif-bold-italic\">\U0001D7AA</mi>"
                   "<mi mathvariant=\"double-struck\">\U0001D538</mi><mi mathvariant=\"fraktur\">\U0001D504</mi>"
                   "<mi mathvariant=\"bold-fraktur\">\U0001D56C</mi><mi mathvariant=\"bold-script\">\U0001D4D0</mi>"
                   "<mi mathvariant=\"script\">\U0001D49C</mi><mi mathvariant=\"monospace\">\U0001D670</mi>"},
        GoldenCase{"SansAlphabets", "-: \\u{1d5a0}\\u{1d5d4}\\u{1d608}\\u{1d63c}\\u{1d468}",
                   "<mi mathvariant=\"sans-serif\">\U0001D5A0</mi><mi mathvariant=\"sans-serif-bold\">\U0001D5D4</mi>"
                   "<mi mathvariant=\"sans-serif-italic\">\U0001D608</mi>"
                   "<mi mathvariant=\"sans-serif-bold-italic\">\U0001D63C</mi>"
                   "<mi mathvariant=\"bold-italic\">\U0001D468</mi>"},
        GoldenCase{"NumbersOfEveryKind", "-: 7\\u{b2}\\u{1d7ce}", "<mn>7\u00B2\U0001D7CE</mn>"},
        // Text is escaped: these three characters must not end up as markup.
        GoldenCase{"LessThanIsEscaped", "-: a<b", normal("a") + "<mo>&lt;</mo>" + normal("b")},
        GoldenCase{"GreaterThanIsEscaped", "-: a>b", normal("a") + "<mo>&gt;</mo>" + normal("b")},
        GoldenCase{"AmpersandOutsideArrayStaysText", "-: a&b", normal("a") + "&amp;" + normal("b")},
        GoldenCase{"MarkupInTextIsInert", "-: <script>", "<mo>&lt;</mo>" + normal("script") + "<mo>&gt;</mo>"}));

// The wrapping of an argument depends on its nodes. No node gives an empty mi, text gives an mrow
// even around a single element, one object alone stands without a row, and several nodes share one
// mrow, so the text x followed by an OpChar is one flat row. An argument holding just U+2062 still
// counts as text although nothing of it is shown, hence an empty mrow and not an empty mi. mfrac
// finds its parts by position, so an empty argument that left no element behind would shift the
// part after it.
INSTANTIATE_TEST_SUITE_P(
    Arguments, Golden,
    ::testing::Values(
        GoldenCase{"TextArgumentGetsRow", "Fraction args=2: \\start\\u{1d465}+1\\sep\nFraction args=2: b\\end",
                   "<mfrac><mrow><mi>\U0001D465</mi><mo>+</mo><mn>1</mn></mrow>" + arg("b") + "</mfrac>"},
        GoldenCase{"EmptyArgumentIsEmptyMi", "Fraction args=2: \\start\\sep\nFraction args=2: \\end",
                   "<mfrac><mi></mi><mi></mi></mfrac>"},
        GoldenCase{"FilteredTextArgumentIsEmptyRow", "Fraction args=2: \\start\\u{2062}\\sep\nFraction args=2: b\\end",
                   "<mfrac><mrow></mrow>" + arg("b") + "</mfrac>"},
        GoldenCase{"ObjectArgumentHasNoRow",
                   "Fraction args=2: \\start\nFraction args=2: \\starta\\sep\nFraction args=2: b\\end\n"
                   "Fraction args=2: \\sep\nFraction args=2: c\\end",
                   "<mfrac><mfrac>" + arg("a") + arg("b") + "</mfrac>" + arg("c") + "</mfrac>"},
        GoldenCase{
            "SeveralNodesGetOneRow",
            "Fraction args=2: \\startx\nOpChar char=+: \\start\\end\nFraction args=2: \\sep\nFraction args=2: y\\end",
            "<mfrac><mrow>" + normal("x") + "<mo>+</mo></mrow>" + arg("y") + "</mfrac>"}));

// Several kinds pack their options in align. For a box, 0xA5 is 0x80 + 0x20 + 0x04 + 0x01, which
// from the outside in gives a no-break mrow, an mstyle at script level 1, a row with space on the
// right, and a row with the alignment mark. With 0xFF the size and spacing fields hold values that
// produce no output, so only the no-break row and the mark remain. For a phantom, 0x03 shows the
// content at zero width, and 0x10 makes it transparent unless the phantom hides it anyway.
INSTANTIATE_TEST_SUITE_P(
    Objects, Golden,
    ::testing::Values(
        GoldenCase{"Accent", "Accent args=1 char=U+0302: \\startx\\end",
                   "<mover accent=\"true\">" + X + "<mo>\u0302</mo></mover>"},
        GoldenCase{"BoxWithoutOptions", "Box args=1: \\startx\\end", X},
        GoldenCase{"BoxAlignmentPointAndSpacing2", "Box args=1 align=0x09: \\startx\\end",
                   "<mrow>" + kSp222 + "<mrow><malignmark/>" + X + "</mrow>" + kSp222 + "</mrow>"},
        GoldenCase{"BoxSpacing1RightOnly", "Box args=1 align=0x04: \\startx\\end",
                   "<mrow>" + X + "<mspace width=\"0.166em\"></mspace></mrow>"},
        GoldenCase{"BoxSpacing3", "Box args=1 align=0x0C: \\startx\\end",
                   "<mrow><mspace width=\"0.278em\"></mspace>" + X + "<mspace width=\"0.278em\"></mspace></mrow>"},
        GoldenCase{"BoxSpacing4", "Box args=1 align=0x10: \\startx\\end",
                   "<mrow><mspace width=\"0.444em\"></mspace>" + X + "<mspace width=\"0.444em\"></mspace></mrow>"},
        GoldenCase{"BoxSpacing5None", "Box args=1 align=0x14: \\startx\\end", X},
        GoldenCase{"BoxSpacing6LeftOnly", "Box args=1 align=0x18: \\startx\\end",
                   "<mrow><mspace width=\"0.111em\"></mspace>" + X + "</mrow>"},
        GoldenCase{"BoxSize1", "Box args=1 align=0x20: \\startx\\end",
                   "<mstyle scriptlevel=\"1\" displaystyle=\"false\">" + X + "</mstyle>"},
        GoldenCase{"BoxSize2", "Box args=1 align=0x40: \\startx\\end",
                   "<mstyle scriptlevel=\"2\" displaystyle=\"false\">" + X + "</mstyle>"},
        GoldenCase{
            "BoxAllWrappersNest", "Box args=1 align=0xA5: \\startx\\end",
            "<mrow linebreak=\"nobreak\"><mstyle scriptlevel=\"1\" displaystyle=\"false\"><mrow><mrow><malignmark/>" +
                X + "</mrow><mspace width=\"0.166em\"></mspace></mrow></mstyle></mrow>"},
        GoldenCase{"BoxAllBits", "Box args=1 align=0xFF: \\startx\\end",
                   "<mrow linebreak=\"nobreak\"><mrow><malignmark/>" + X + "</mrow></mrow>"},
        GoldenCase{"BoxedFormula", "BoxedFormula args=1: \\startx\\end",
                   "<menclose notation=\"box\">" + X + "</menclose>"},
        GoldenCase{"BoxedFormulaAlignIsIgnored", "BoxedFormula args=1 align=3: \\startx\\end",
                   "<menclose notation=\"box\">" + X + "</menclose>"},
        GoldenCase{"Brackets", "Brackets args=1 char=( char1=): \\startx\\end",
                   "<mrow><mo>(</mo>" + X + "<mo>)</mo></mrow>"},
        GoldenCase{"BracketsOpenOnly", "Brackets args=1 char=(: \\startx\\end", "<mrow><mo>(</mo>" + X + "</mrow>"},
        GoldenCase{"BracketsSized", "Brackets args=1 char=( char1=) align=0x40: \\startx\\end",
                   "<mrow><mo minsize=\"1em\" maxsize=\"1em\">(</mo>" + X +
                       "<mo minsize=\"1em\" maxsize=\"1em\">)</mo></mrow>"},
        GoldenCase{"BracketsUnknownSizeIsNone", "Brackets args=1 char=[ align=0x80: \\startx\\end",
                   "<mrow><mo>[</mo>" + X + "</mrow>"},
        GoldenCase{"AngleBracketsAreEscaped", "Brackets args=1 char=< char1=>: \\startx\\end",
                   "<mrow><mo>&lt;</mo>" + X + "<mo>&gt;</mo></mrow>"},
        GoldenCase{"BracketsWithSeps",
                   "BracketsWithSeps args=3 char=( char1=) char2=|: \\starta\\sep\n"
                   "BracketsWithSeps args=3 char=( char1=) char2=|: b\\sep\nBracketsWithSeps args=3 char=( char1=) "
                   "char2=|: c\\end",
                   "<mrow><mo symmetric=\"true\">(</mo>" + arg("a") +
                       "<mo stretchy=\"true\" symmetric=\"true\">|</mo>" + arg("b") +
                       "<mo stretchy=\"true\" symmetric=\"true\">|</mo>" + arg("c") +
                       "<mo symmetric=\"true\">)</mo></mrow>"},
        GoldenCase{"BracketsWithSepsOneItemSized", "BracketsWithSeps args=1 char={ char2=, align=0xE0: \\starta\\end",
                   "<mrow><mo symmetric=\"true\" minsize=\"2.4414063em\" maxsize=\"2.4414063em\">{</mo>" + arg("a") +
                       "</mrow>"},
        GoldenCase{"EquationArrayAlignsAtAmpersand",
                   "EquationArray args=2 column=1: \\startx&=1\\sep\nEquationArray args=2 column=1: y&=2\\end",
                   "<mtable><mtr><mtd><mrow>" + normal("x") +
                       "<malignmark edge=\"left\"></malignmark><mo>=</mo><mn>1</mn>" +
                       "</mrow></mtd></mtr><mtr><mtd><mrow>" + normal("y") +
                       "<malignmark edge=\"left\"></malignmark><mo>=</mo><mn>2</mn></mrow></mtd></mtr></mtable>"},
        // The alignment mark replaces only the escaped ampersand, not the escaped less-than sign.
        GoldenCase{"EquationArrayMarkAfterEscaping", "EquationArray args=1 column=1 align=4: \\startx&<1\\end",
                   "<mtable><mtr><mtd><mrow>" + normal("x") +
                       "<malignmark edge=\"left\"></malignmark><mo>&lt;</mo><mn>1</mn>" +
                       "</mrow></mtd></mtr></mtable>"},
        GoldenCase{"Fraction", "Fraction args=2: \\starta\\sep\nFraction args=2: b\\end",
                   "<mfrac>" + arg("a") + arg("b") + "</mfrac>"},
        GoldenCase{"SmallFraction", "Fraction args=2 char=U+2298: \\starta\\sep\nFraction args=2 char=U+2298: b\\end",
                   "<mfrac>" + arg("a") + arg("b") + "</mfrac>"},
        GoldenCase{"FunctionApply", "FunctionApply args=2: \\startsin\\sep\nFunctionApply args=2: x\\end",
                   arg("sin") + "<mo>\u2061</mo>" + X},
        GoldenCase{
            "LeftSubSup", "LeftSubSup args=3: \\startn\\sep\nLeftSubSup args=3: \\sep\nLeftSubSup args=3: C\\end",
            "<mmultiscripts>" + arg("C") + "<none/><none/><mprescripts/>" + arg("n") + "<none/></mmultiscripts>"},
        GoldenCase{"LeftSubSupBothEmpty",
                   "LeftSubSup args=3: \\start\\sep\nLeftSubSup args=3: \\sep\nLeftSubSup args=3: C\\end",
                   "<mmultiscripts>" + arg("C") + "<none/><none/><mprescripts/><none/><none/></mmultiscripts>"},
        GoldenCase{"LowerLimit", "LowerLimit args=2: \\startlim\\sep\nLowerLimit args=2: n\\end",
                   "<munder>" + arg("lim") + arg("n") + "</munder>"},
        GoldenCase{"MatrixFillsLastRow",
                   "Matrix args=3 column=2 char=U+24A8: \\start1\\sep\nMatrix args=3 column=2 char=U+24A8: 2\\sep\n"
                   "Matrix args=3 column=2 char=U+24A8: 3\\end",
                   "<mrow><mo>(</mo><mtable columnspacing=\"0.8em\"><mtr><mtd>" + num("1") + "</mtd><mtd>" + num("2") +
                       "</mtd></mtr><mtr><mtd>" + num("3") + "</mtd><mtd></mtd></mtr></mtable><mo>)</mo></mrow>"},
        GoldenCase{"MatrixPlaceholders",
                   "Matrix args=3 column=2 char=U+24B1 align=8: \\start1\\sep\nMatrix args=3 column=2 char=U+24B1 "
                   "align=8: \\sep\n"
                   "Matrix args=3 column=2 char=U+24B1 align=8: 3\\end",
                   "<mrow><mo>|</mo><mtable columnspacing=\"0.8em\"><mtr><mtd>" + num("1") +
                       "</mtd><mtd><mo>\u25A1</mo></mtd>" + "</mtr><mtr><mtd>" + num("3") +
                       "</mtd><mtd><mo>\u25A1</mo></mtd></mtr></mtable><mo>|</mo></mrow>"},
        GoldenCase{"MatrixTopRowDoubleBars", "Matrix args=1 column=1 char=U+24A9 align=1: \\start1\\end",
                   "<mrow><mo>\u2016</mo><mtable columnspacing=\"0.8em\" rowalign=\"top\"><mtr><mtd>" + num("1") +
                       "</mtd></mtr></mtable><mo>\u2016</mo></mrow>"},
        GoldenCase{"PlainMatrixBottomRow", "Matrix args=1 column=1 char=U+25A0 align=3: \\start1\\end",
                   "<mrow><mo></mo><mtable columnspacing=\"0.8em\" rowalign=\"bottom\"><mtr><mtd>" + num("1") +
                       "</mtd></mtr></mtable><mo></mo></mrow>"},
        GoldenCase{"MatrixWithoutColumnsIsOneRow",
                   "Matrix args=3 column=0 char=U+24A8: \\start1\\sep\nMatrix args=3 column=0 char=U+24A8: 2\\sep\n"
                   "Matrix args=3 column=0 char=U+24A8: 3\\end",
                   "<mrow><mo>(</mo><mtable columnspacing=\"0.8em\"><mtr><mtd>" + num("1") + "</mtd><mtd>" + num("2") +
                       "</mtd><mtd>" + num("3") + "</mtd></mtr></mtable><mo>)</mo></mrow>"},
        // A matrix of no cells leaves its end unread; inside a matrix's cell that end closes the outer
        // matrix. Without columns the inner one still lays out (as no rows).
        GoldenCase{
            "EmptyMatrixInsideMatrix",
            "Matrix args=1 column=1 char=U+25A0: \\start\nMatrix args=0 column=0 char=U+25A0: \\start\\end",
            "<mrow><mo></mo><mtable columnspacing=\"0.8em\"><mtr><mtd><mrow><mo></mo><mtable columnspacing=\"0.8em\">"
            "</mtable><mo></mo></mrow></mtd></mtr></mtable><mo></mo></mrow>"},
        GoldenCase{
            "NarySum",
            "Nary args=3 char=U+2211: \\start\\sep\nNary args=3 char=U+2211: \\sep\nNary args=3 char=U+2211: f\\end",
            "<mrow><munderover><mo>\u2211</mo><mi></mi><mi></mi></munderover>" + arg("f") + "</mrow>"},
        GoldenCase{
            "NaryIntegral",
            "Nary args=3 char=U+222B: \\start0\\sep\nNary args=3 char=U+222B: 1\\sep\nNary args=3 char=U+222B: f\\end",
            "<mrow><msubsup><mo>\u222B</mo>" + num("0") + num("1") + "</msubsup>" + arg("f") + "</mrow>"},
        GoldenCase{"NaryLowerPlaceholder",
                   "Nary args=3 char=U+2211 align=0x08: \\start\\sep\nNary args=3 char=U+2211 align=0x08: n\\sep\n"
                   "Nary args=3 char=U+2211 align=0x08: f\\end",
                   "<mrow><munderover><mo>\u2211</mo><mrow><mo>\u25A1</mo></mrow>" + arg("n") + "</munderover>" +
                       arg("f") + "</mrow>"},
        GoldenCase{"NaryPlaceholderSwapped",
                   "Nary args=3 char=U+2211 align=0x0C: \\start\\sep\nNary args=3 char=U+2211 align=0x0C: \\sep\n"
                   "Nary args=3 char=U+2211 align=0x0C: f\\end",
                   "<mrow><munderover><mo>\u2211</mo><mi></mi><mrow><mo>\u25A1</mo></mrow></munderover>" + arg("f") +
                       "</mrow>"},
        GoldenCase{"NaryNoGrowSubSupLimits",
                   "Nary args=3 char=U+2211 align=0x42: \\starti\\sep\nNary args=3 char=U+2211 align=0x42: n\\sep\n"
                   "Nary args=3 char=U+2211 align=0x42: f\\end",
                   "<mrow><msubsup><mo stretchy=\"false\">\u2211</mo>" + arg("i") + arg("n") + "</msubsup>" + arg("f") +
                       "</mrow>"},
        GoldenCase{"NaryGrow",
                   "Nary args=3 char=U+220F align=0x81: \\start\\sep\nNary args=3 char=U+220F align=0x81: \\sep\n"
                   "Nary args=3 char=U+220F align=0x81: f\\end",
                   "<mrow><munderover><mo stretchy=\"true\">\u220F</mo><mi></mi><mi></mi></munderover>" + arg("f") +
                       "</mrow>"},
        GoldenCase{"NaryGrowNotSet",
                   "Nary args=3 char=U+2211 align=0xC3: \\start\\sep\nNary args=3 char=U+2211 align=0xC3: \\sep\n"
                   "Nary args=3 char=U+2211 align=0xC3: f\\end",
                   "<mrow><msubsup><mo>\u2211</mo><mi></mi><mi></mi></msubsup>" + arg("f") + "</mrow>"},
        GoldenCase{"OpChar", "OpChar char=+: \\start\\end", "<mo>+</mo>"},
        GoldenCase{"OpCharWithoutCharIsEmpty", "OpChar: \\start\\end", ""},
        GoldenCase{"OpCharIsEscaped", "OpChar char=&: \\start\\end", "&amp;"},
        GoldenCase{"Overbar", "Overbar args=1: \\startx\\end",
                   "<mover accent=\"true\">" + X + "<mo>\u00AF</mo></mover>"},
        GoldenCase{"Underbar", "Underbar args=1: \\startx\\end",
                   "<munder accentunder=\"true\">" + X + "<mo>_</mo></munder>"},
        GoldenCase{"Phantom", "Phantom args=1 char=U+27E1: \\startx\\end", "<mphantom>" + X + "</mphantom>"},
        GoldenCase{"HorizontalPhantom", "Phantom args=1 char=U+2B04: \\startx\\end",
                   "<mpadded height=\"0\" depth=\"0\"><mphantom>" + X + "</mphantom></mpadded>"},
        GoldenCase{"VerticalPhantom", "Phantom args=1 char=U+21F3: \\startx\\end",
                   "<mpadded width=\"0\"><mphantom>" + X + "</mphantom></mpadded>"},
        GoldenCase{"AscentSmash", "Phantom args=1 char=U+2B06: \\startx\\end",
                   "<mpadded height=\"0\">" + X + "</mpadded>"},
        GoldenCase{"DescentSmash", "Phantom args=1 char=U+2B07: \\startx\\end",
                   "<mpadded depth=\"0\">" + X + "</mpadded>"},
        GoldenCase{"HorizontalSmash", "Phantom args=1 char=U+2B0C: \\startx\\end",
                   "<mpadded width=\"0\">" + X + "</mpadded>"},
        GoldenCase{"FullSmashTransparent", "Phantom args=1 char=U+2B0D align=0x10: \\startx\\end",
                   "<mpadded height=\"0\" depth=\"0\"><mstyle mathcolor=\"transparent\">" + X + "</mstyle></mpadded>"},
        GoldenCase{"PhantomMadeVisibleWithZeroWidth", "Phantom args=1 char=U+27E1 align=0x03: \\startx\\end",
                   "<mpadded width=\"0\">" + X + "</mpadded>"},
        GoldenCase{"HiddenPhantomIgnoresTransparent", "Phantom args=1 char=U+27E1 align=0x1C: \\startx\\end",
                   "<mpadded height=\"0\" depth=\"0\"><mphantom>" + X + "</mphantom></mpadded>"},
        GoldenCase{"Radical", "Radical args=2: \\start3\\sep\nRadical args=2: x\\end",
                   "<mroot>" + X + num("3") + "</mroot>"},
        GoldenCase{"RadicalWithoutDegree", "Radical args=2: \\start\\sep\nRadical args=2: x\\end",
                   "<mroot>" + X + "<mi></mi></mroot>"},
        GoldenCase{"SlashedFraction",
                   "SlashedFraction args=2 char=U+2215: \\starta\\sep\nSlashedFraction args=2 char=U+2215: b\\end",
                   arg("a") + "<mo>\u2044</mo>" + arg("b")},
        GoldenCase{"SkewedFraction", "SlashedFraction args=2: \\starta\\sep\nSlashedFraction args=2: b\\end",
                   "<mrow><msup><mrow/><mstyle scriptlevel=\"1\" displaystyle=\"false\">" + arg("a") +
                       "</mstyle></msup><mo>\u2044</mo><msub><mrow/><mstyle scriptlevel=\"1\" displaystyle=\"false\">" +
                       arg("b") + "</mstyle></msub></mrow>"},
        GoldenCase{"Stack", "Stack args=2: \\starta\\sep\nStack args=2: b\\end",
                   "<mtable><mtr><mtd>" + arg("a") + "</mtd></mtr><mtr><mtd>" + arg("b") + "</mtd></mtr></mtable>"},
        GoldenCase{"StretchStackBelow", "StretchStack args=1 char=U+2190: \\startx\\end",
                   "<munder accent=\"true\">" + X + "<mo>\u2190</mo></munder>"},
        GoldenCase{"StretchStackAbove", "StretchStack args=1 char=U+2190 align=1: \\startx\\end",
                   "<mover accent=\"true\">" + X + "<mo>\u2190</mo></mover>"},
        GoldenCase{"StretchStackBaseBelow", "StretchStack args=1 char=U+23DE align=2: \\startx\\end",
                   "<mover accent=\"true\">" + X + "<mo>\u23DE</mo></mover>"},
        GoldenCase{"StretchStackBaseAbove", "StretchStack args=1 char=U+23DF align=3: \\startx\\end",
                   "<munder accent=\"true\">" + X + "<mo>\u23DF</mo></munder>"},
        GoldenCase{"Subscript", "Subscript args=2: \\startx\\sep\nSubscript args=2: 2\\end",
                   "<msub>" + X + num("2") + "</msub>"},
        GoldenCase{"SubscriptEmpty", "Subscript args=2: \\startx\\sep\nSubscript args=2: \\end",
                   "<msub>" + X + kSquare + "</msub>"},
        GoldenCase{"SubscriptEmptyBase", "Subscript args=2: \\start\\sep\nSubscript args=2: 2\\end",
                   "<msub><mi></mi>" + num("2") + "</msub>"},
        GoldenCase{"Superscript", "Superscript args=2: \\startx\\sep\nSuperscript args=2: \\end",
                   "<msup>" + X + kSquare + "</msup>"},
        GoldenCase{"SubSup", "SubSup args=3: \\startx\\sep\nSubSup args=3: \\sep\nSubSup args=3: 2\\end",
                   "<msubsup>" + X + kSquare + num("2") + "</msubsup>"},
        GoldenCase{"SubSupAligned",
                   "SubSup args=3 align=1: \\startx\\sep\nSubSup args=3 align=1: i\\sep\nSubSup args=3 align=1: \\end",
                   "<msubsup>" + X + arg("i") + kSquare + "</msubsup>"},
        GoldenCase{"UpperLimit", "UpperLimit args=2: \\startx\\sep\nUpperLimit args=2: k\\end",
                   "<mover>" + X + arg("k") + "</mover>"}));

// Block display adds one attribute behind the namespace and leaves the content alone; the root
// element is written even when there are no runs.
TEST(MathDisplay, BlockDisplayAddsAttribute) {
  auto empty = render("", true);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"></math>");
  auto text = render("-: 1", true);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><mn>1</mn></math>");
}

// The returned text begins with a space because it goes directly behind the tag name or an earlier
// attribute, as in the sized bracket cases above. Minimum and maximum are equal, which holds the
// bracket at that size instead of letting it stretch with its content.
TEST(MathBracketSize, WritesEveryKnownSize) {
  // The keys are the top three bits of align, kept in place. 0x80 and 0xC0 are absent because the
  // parser turns them into no size. Apart from 1em the factors are powers of 1.25: 1.25, 1.5625,
  // 1.953125 and 2.44140625, the last written with seven decimals as 2.4414063.
  const std::pair<std::uint8_t, const char*> sizes[] = {
      {0x20, "1.25em"}, {0x40, "1em"}, {0x60, "1.5625em"}, {0xA0, "1.953125em"}, {0xE0, "2.4414063em"}};
  for (auto [size, em] : sizes) {
    // The cast to int makes a failure print a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(mathml_bracket_size(size), std::string(" minsize=\"") + em + "\" maxsize=\"" + em + "\"") << int(size);
  }
  EXPECT_EQ(mathml_bracket_size(std::nullopt), "");
}

// The answer decides where n-ary limits go when align does not say: beside the operator in msubsup
// for an integral, below and above it in munderover for others such as the sum. Align can override
// this, as the golden cases with 0x42 and 0xC3 show by putting the limits of a sum in msubsup.
TEST(MathIntegral, OnlyIntegralsTakeSideLimits) {
  // The first six are consecutive, U+222B to U+2230, while U+2A0C is accepted apart from them, so
  // one range check is not enough.
  for (char32_t c : {U'\u222B', U'\u222C', U'\u222D', U'\u222E', U'\u222F', U'\u2230', U'\u2A0C'}) {
    EXPECT_TRUE(is_integral_operator(c)) << std::hex << uint32_t(c);
  }
  // U+222A and U+2231 lie just outside the accepted run and U+2A0B just before U+2A0C, so a range
  // widened by one fails here.
  for (char32_t c : {U'\u222A', U'\u2231', U'\u2211', U'\u2A0B', U'x'}) {
    EXPECT_FALSE(is_integral_operator(c)) << std::hex << uint32_t(c);
  }
}

}  // namespace
}  // namespace tovrin::html::math::test
