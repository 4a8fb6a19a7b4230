// mathml-render: prints the MathML of one equation given as math runs in text form.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "html/page/math/lexer.h"
#include "html/page/math/math.h"
#include "html/page/math/warnings.h"
#include "tools/mathml-render/math_items_text.h"

namespace {

// A raw string, so the backslashes of the markers print as written. The text begins right after
// the parenthesis because the output must start with "usage: mathml-render", which the
// command-line tests check.
constexpr std::string_view kUsage = R"(usage: mathml-render [--display] [--tokens] [--warnings] [FILE]

Reads one equation from FILE (or standard input) as math runs, one run per line, and prints its
MathML <math> element.

  --display   block display (the paragraph holds nothing but the equation)
  --tokens    print the lexer's tokens, one per line, instead of MathML
  --warnings  print warnings of unsupported features on standard error

A run is written HEAD ':' TEXT.
  HEAD  '-' for the empty object (SimpleText, no arguments), or an object type (Accent, Box,
        BoxedFormula, Brackets, BracketsWithSeps, EquationArray, Fraction, FunctionApply,
        LeftSubSup, LowerLimit, Matrix, Nary, OpChar, Overbar, Phantom, Radical, SlashedFraction,
        Stack, StretchStack, Subscript, SubSup, Superscript, Underbar, UpperLimit, SimpleText,
        PlainText) followed by any of
          args=N  column=N  align=N  char=C  char1=C  char2=C
        N is decimal or 0x-hex; C is one character or U+hex. HEAD ends at the first ':', so
        write a colon or a space as U+3A or U+20.
  TEXT  the run's text up to the end of the line (one space after ':' is skipped), where
          \start \sep \end   the object start, argument separator and object end markers
          \u{hex}            any character by its code point
          \\ \n \t \r        backslash, line feed, tab, carriage return
Lines that are empty or begin with '#' are skipped.

Example, x over y plus 1:
  Fraction args=2: \startx\sep
  Fraction args=2: y\end
  -: +1
)";

// Goes to standard error, so standard output carries nothing but the requested result.
void print_warning(std::string_view source, std::string_view message) {
  std::cerr << "warning (" << source << "): " << message << "\n";
}

}  // namespace

// Exit status: 0 for success, help and version; 1 when the equation cannot be parsed or rendered;
// 2 for wrong arguments, an unreadable file or malformed run text.
int main(int argc, char** argv) {
  bool display = false;
  bool tokens = false;
  const char* path = nullptr;
  // Arguments act in order, so --help or --version ends the program before later arguments are
  // looked at, while an unknown argument ahead of them wins with status 2.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--display") {
      display = true;
    } else if (arg == "--tokens") {
      tokens = true;
    } else if (arg == "--warnings") {
      // Installed while the arguments are read, so it is in place before the equation is parsed
      // and rendered.
      tovrin::html::math::set_warning_sink(print_warning);
    } else if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--version") {
      // The literals are joined at compile time, so TOVRIN_VERSION must itself be a string
      // literal.
      std::cout << "mathml-render " TOVRIN_VERSION "\n";
      return 0;
    } else if (!arg.starts_with("--") && path == nullptr) {
      // Only the first such argument is the file; a second one falls through to the error below. A
      // lone "-" is taken as a file name, not as standard input.
      path = argv[i];
    } else {
      std::cerr << "mathml-render: unknown argument " << arg << "\n" << kUsage;
      return 2;
    }
  }

  std::string input;
  if (path != nullptr) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::cerr << "mathml-render: cannot read " << path << "\n";
      return 2;
    }
    input.assign(std::istreambuf_iterator<char>(file), {});
  } else {
    input.assign(std::istreambuf_iterator<char>(std::cin), {});
  }

  auto items = tovrin::html::math::parse_math_items_text(input);
  if (!items) {
    std::cerr << "mathml-render: " << items.error().message << "\n";
    return 2;
  }
  tovrin::html::math::MathLexer lexer = tovrin::html::math::tokenize_math(std::move(*items));
  if (tokens) {
    // The loop looks at the next token before taking it, so the end token is never consumed; its
    // line is printed by hand afterwards. For "Matrix: \sep" and "-: a" this prints Sep(Matrix),
    // Text("a") and Eof.
    while (!std::holds_alternative<tovrin::html::math::token::Eof>(lexer.peek())) {
      std::cout << tovrin::html::math::display_token(lexer.advance()) << "\n";
    }
    std::cout << "Eof\n";
    return 0;
  }
  // The lexer is moved into the parser, which is possible because the token listing above has
  // already returned.
  auto nodes = tovrin::html::math::parse_math(std::move(lexer));
  if (!nodes) {
    // The prefix is "error:" here, not the tool's name, which sets faults in the equation apart
    // from faults in the input's form.
    std::cerr << "error: " << nodes.error().message << "\n";
    return 1;
  }
  auto markup = tovrin::html::math::render_math(std::move(*nodes), display);
  if (!markup) {
    std::cerr << "error: " << markup.error().message << "\n";
    return 1;
  }
  // Printed only once rendering has succeeded, so a failed run leaves no partial markup on
  // standard output.
  std::cout << *markup << "\n";
  return 0;
}
