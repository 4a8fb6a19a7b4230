#pragma once
// The math object parser: a recursive descent over the token stream with one routine per object
// type. Separators and ends are matched to the innermost open object by type.
#include <cstddef>

#include "html/page/math/lexer.h"
#include "html/page/math/math_error.h"
#include "html/page/math/math_node.h"

namespace tovrin::html::math {

// Objects nest at most this deep. The format sets no bound, and every level costs stack in the
// parser, the writer and the tree's destruction, so outside data must not choose the depth.
inline constexpr std::size_t kMaxMathNesting = 100;

// The equation's nodes in order; an empty stream gives an empty list. Consumes the lexer.
ErrorOr<NodeList> parse_math(MathLexer lexer);

}  // namespace tovrin::html::math
