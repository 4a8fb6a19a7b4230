/*
 * Hands the finished math tree to the MathML writer and returns its result.
 */
#include "html/page/math/math.h"

#include <utility>

#include "html/page/math/mathml.h"

namespace tovrin::html::math {

ErrorOr<std::string> render_math(NodeList nodes, bool display) { return render_mathml(std::move(nodes), display); }

}  // namespace tovrin::html::math
