#pragma once
// Warnings of the equation code: features of OneNote equations that have no MathML form here.
// They never change a result. A record is formed only when a sink is installed; the application
// installs none, so there they cost one atomic load.
#include <string>
#include <string_view>

namespace tovrin::html::math {

// `source` is the emitting module ("lexer", "parser", "text", "mathml").
using WarningSink = void (*)(std::string_view source, std::string_view message);

// Installs `sink` for the whole process (nullptr turns warnings off again); returns the old one.
WarningSink set_warning_sink(WarningSink sink);
bool warnings_enabled();
void emit_warning(std::string_view source, std::string_view message);

// "Math feature not implemented: " + feature + ". Please provide a sample to the developer on GitHub."
std::string feature_warning(std::string_view feature);

}  // namespace tovrin::html::math
