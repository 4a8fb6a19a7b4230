#pragma once
// Diagnostics of the reader and the converter: progress at information level, and warnings for
// conditions the reader tolerates. Nothing is written unless a sink is installed; the application
// installs none, and tests may install one to see them.
#include <functional>
#include <string>

namespace tovrin::parser {

enum class LogLevel { Info, Warning };

using LogSink = std::function<void(LogLevel, const std::string&)>;
// Installs the sink (an empty function removes it) and gives the previous one.
LogSink set_log_sink(LogSink sink);
void log_info(const std::string& message);
void log_warning(const std::string& message);

}  // namespace tovrin::parser
