#include "parser/log.h"

namespace tovrin::parser {

namespace {
// The reader runs on its caller's thread; a sink is installed by tests before they read.
thread_local LogSink g_sink;
}  // namespace

LogSink set_log_sink(LogSink sink) {
  LogSink previous = std::move(g_sink);
  g_sink = std::move(sink);
  return previous;
}

void log_info(const std::string& message) {
  if (g_sink) g_sink(LogLevel::Info, message);
}

void log_warning(const std::string& message) {
  if (g_sink) g_sink(LogLevel::Warning, message);
}

}  // namespace tovrin::parser
