#pragma once
// Equation conversion for one group of math runs: tokenize_math, then parse_math, then
// render_math. The first error ends the work on the equation; nothing partial is returned.
#include <string>

#include "html/page/math/lexer.h"
#include "html/page/math/math_error.h"
#include "html/page/math/math_node.h"
#include "html/page/math/parser.h"

namespace tovrin::html::math {

// The equation's <math> element; `display` when the paragraph holds nothing but the equation.
ErrorOr<std::string> render_math(NodeList nodes, bool display);

}  // namespace tovrin::html::math
