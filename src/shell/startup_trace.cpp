/*
 * Appends timed start-up steps to a file in automation builds, and does nothing in others.
 */
#include "shell/startup_trace.h"

#ifdef TOVRIN_AUTOMATION
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#endif

namespace tovrin::shell {

#ifdef TOVRIN_AUTOMATION
void trace_startup_step(std::string_view step) {
  static const char* const path = std::getenv("TOVRIN_STARTUP_TRACE");
  if (!path || !*path) return;
  static std::mutex mutex;
  // Taken before the lock, so waiting on another thread is not counted; lines can land out of time
  // order.
  const gint64 now = g_get_monotonic_time();
  std::lock_guard lock(mutex);
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%lld %.*s\n", static_cast<long long>(now), static_cast<int>(step.size()), step.data());
    std::fclose(file);
  }
}
#else
void trace_startup_step(std::string_view) {}
#endif

}  // namespace tovrin::shell
