#pragma once
// The one way the core and its modules report a diagnostic nobody asked for: one line on
// standard error, written in a single call so lines from several threads do not interleave.
#include <string_view>

namespace tovrin {

// Writes the line and a newline to standard error.
void log_diagnostic(std::string_view line);

}  // namespace tovrin
