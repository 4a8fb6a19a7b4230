#pragma once
// A readable text form of an equation's math runs, for the mathml-render tool, the tests and the
// fuzz target. One run per line:
//
//   HEAD ':' TEXT
//
//   HEAD  '-' for the empty object (SimpleText, no arguments), or a type name (Fraction, Matrix,
//         Nary, ...) followed by any of  args=N  column=N  align=N  char=C  char1=C  char2=C,
//         separated by spaces. N is decimal or 0x-hex; C is one character or U+hex. HEAD ends
//         at the first ':', so write a colon or a space as U+3A or U+20.
//   TEXT  the run's text, from after the ':' (and one space, if there is one) to the end of the
//         line. Escapes: \start \sep \end for the object start, argument separator and object
//         end markers; \u{hex} for any character; \\ \n \t \r.
//
// Lines that are empty or begin with '#' are skipped.
#include <string_view>
#include <vector>

#include "html/page/math/lexer.h"
#include "html/page/math/math_error.h"

namespace tovrin::html::math {

ErrorOr<std::vector<MathItem>> parse_math_items_text(std::string_view text);

}  // namespace tovrin::html::math
