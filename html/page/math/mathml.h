#pragma once
// MathML output: one <math> element per equation, built from fixed templates. Text from the
// equation is escaped (&, <, >) so that no equation can change the page's markup around it.
#include <string>
#include <string_view>

#include "html/page/math/math_error.h"
#include "html/page/math/math_node.h"

namespace tovrin::html::math {

// The whole <math> element; `display` selects block display.
ErrorOr<std::string> render_mathml(NodeList nodes, bool display);

// The pieces, each writing the markup of what it is given. Writing itself cannot fail.
std::string mathml_render_sequence(const NodeList& nodes);
std::string mathml_render_argument(const NodeList& argument);
std::string mathml_render_text(std::string_view text);
std::string mathml_render_object(const MathNode& node);

// The minsize/maxsize attributes of a bracket operator (with a leading space), or empty text.
std::string mathml_bracket_size(BracketSize size);
// ∫ ∬ ∭ ∮ ∯ ∰ and ⨌: the operators whose limits go to the side.
bool is_integral_operator(char32_t c);

}  // namespace tovrin::html::math
