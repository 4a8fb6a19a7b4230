#include "shell/heap_trim.h"

#include <malloc.h>

#include <cstdlib>
#include <utility>

#include "shell/ui_thread.h"

namespace tovrin::shell {

namespace {

constexpr int kThresholdBytes = 128 << 10;
constexpr const char* kChildTunables = "glibc.malloc.mmap_threshold=131072:glibc.malloc.trim_threshold=131072";

}  // namespace

void keep_malloc_thresholds() {
  mallopt(M_MMAP_THRESHOLD, kThresholdBytes);
  mallopt(M_TRIM_THRESHOLD, kThresholdBytes);
  // Read by each WebKit process as it starts (it inherits this environment).
  setenv("GLIBC_TUNABLES", kChildTunables, 0);
}

HeapTrim::HeapTrim(std::function<void()> trim)
    : trim_(trim ? std::move(trim) : std::function<void()>([] { malloc_trim(0); })) {}

void HeapTrim::after_transfer(std::size_t bytes) {
  if (bytes < kLargeTransferBytes || *pending_) return;
  *pending_ = true;
  // Deferred, so that the call's own buffers, freed after its answer is handed over, go too.
  defer_on_ui([pending = pending_, trim = trim_] {
    *pending = false;
    trim();
  });
}

}  // namespace tovrin::shell
