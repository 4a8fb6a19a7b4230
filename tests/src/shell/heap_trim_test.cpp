#include "shell/heap_trim.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "shell/ui_thread.h"

namespace tovrin::shell {
namespace {

// Runs everything the main loop has queued, idle work included.
void run_queued_work() {
  while (g_main_context_iteration(nullptr, FALSE)) {}
}

// A burst of large calls costs one trim once the loop is idle; small calls cost none; a trim
// queued when its owner has gone still runs safely.
TEST(HeapTrim, OneTrimAfterEachBurstOfLargeCallsAndNoneForSmallOnes) {
  mark_ui_thread();
  int trims = 0;
  struct Case {
    std::vector<std::size_t> calls;
    int trims;
  };
  const Case cases[] = {
      {{kLargeTransferBytes - 1, 10, 0}, 0},
      {{kLargeTransferBytes}, 1},
      {{kLargeTransferBytes * 4, 10, kLargeTransferBytes, kLargeTransferBytes * 2}, 1},
  };
  for (const auto& c : cases) {
    HeapTrim heap([&] { ++trims; });
    trims = 0;
    for (auto bytes : c.calls) heap.after_transfer(bytes);
    EXPECT_EQ(trims, 0) << "the trim ran before the loop was idle";
    run_queued_work();
    EXPECT_EQ(trims, c.trims);
    // The next burst is trimmed again.
    heap.after_transfer(kLargeTransferBytes);
    run_queued_work();
    EXPECT_EQ(trims, c.trims + 1);
  }
  {
    HeapTrim gone([&] { ++trims; });
    gone.after_transfer(kLargeTransferBytes);
  }
  trims = 0;
  run_queued_work();
  EXPECT_EQ(trims, 1);
}

}  // namespace
}  // namespace tovrin::shell
