#include "shell/heap_trim.h"

#include <malloc.h>

#include <cstdlib>
#include <utility>

namespace tovrin::shell {

namespace {

// Not lower: with every block of 128 KiB and more mapped, each large buffer of a command's work is
// new pages, zeroed and faulted in one by one and unmapped across every thread's processor after;
// a OneNote section converted 2.5 times slower so than alone.
constexpr int kMapBytes = 1 << 20;
constexpr int kTrimBytes = 2 << 20;
constexpr const char* kChildTunables = "glibc.malloc.mmap_threshold=131072:glibc.malloc.trim_threshold=131072";

}  // namespace

void keep_malloc_thresholds() {
  mallopt(M_MMAP_THRESHOLD, kMapBytes);
  mallopt(M_TRIM_THRESHOLD, kTrimBytes);
  // Read by each WebKit process as it starts (it inherits this environment).
  setenv("GLIBC_TUNABLES", kChildTunables, 0);
}

HeapTrim::HeapTrim(std::function<void()> trim, std::chrono::milliseconds quiet)
    : state_(std::make_shared<State>(State{trim ? std::move(trim) : std::function<void()>([] { malloc_trim(0); }),
                                           static_cast<gint64>(quiet.count()) * 1000})) {}

void HeapTrim::after_transfer(std::size_t bytes) {
  if (bytes >= kLargeTransferBytes) note_transfer(state_);
}

std::function<void()> HeapTrim::after_delivery(std::size_t bytes) const {
  if (bytes < kLargeTransferBytes) return {};
  return [state = std::weak_ptr<State>(state_)] {
    if (auto held = state.lock()) note_transfer(held);
  };
}

void HeapTrim::note_transfer(const std::shared_ptr<State>& state) {
  state->last = g_get_monotonic_time();
  if (state->pending) return;
  state->pending = true;
  wait_quiet(state, state->quiet_us);
}

// At idle priority: the trim also waits for whatever the loop has to do at its end.
void HeapTrim::wait_quiet(std::shared_ptr<State> state, gint64 us) {
  g_timeout_add_full(
      G_PRIORITY_DEFAULT_IDLE, static_cast<guint>((us + 999) / 1000),
      [](gpointer data) {
        const auto& state = *static_cast<std::shared_ptr<State>*>(data);
        // A later transfer moved the quiet moment on.
        if (const gint64 left = state->last + state->quiet_us - g_get_monotonic_time(); left > 0) {
          wait_quiet(state, left);
          return G_SOURCE_REMOVE;
        }
        state->pending = false;
        state->trim();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<State>(std::move(state)),
      [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
}

}  // namespace tovrin::shell
