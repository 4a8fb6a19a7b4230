/*
 * Holds the one process-wide warning sink in an atomic pointer and passes warnings to it.
 */
#include "html/page/math/warnings.h"

#include <atomic>

namespace tovrin::html::math {
namespace {
std::atomic<WarningSink> g_sink{nullptr};
}

WarningSink set_warning_sink(WarningSink sink) { return g_sink.exchange(sink); }

bool warnings_enabled() { return g_sink.load(std::memory_order_relaxed) != nullptr; }

void emit_warning(std::string_view source, std::string_view message) {
  // Loads the pointer once, so a sink removed between test and call cannot lead to a null call.
  if (WarningSink sink = g_sink.load(std::memory_order_relaxed)) sink(source, message);
}

std::string feature_warning(std::string_view feature) {
  std::string message = "Math feature not implemented: ";
  message += feature;
  message += ". Please provide a sample to the developer on GitHub.";
  return message;
}

}  // namespace tovrin::html::math
