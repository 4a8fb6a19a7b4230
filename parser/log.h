#pragma once
// Warnings for conditions the reader tolerates. Nothing is written unless a sink is installed;
// the application installs none, and tests may install one to see the warnings.
#include <functional>
#include <string>

namespace tovrin::parser {

using LogSink = std::function<void(const std::string&)>;
// Installs the warning sink (an empty function removes it) and gives the previous one.
LogSink set_log_sink(LogSink sink);
void log_warning(const std::string& message);

}  // namespace tovrin::parser
