#include "shell/heap_trim.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

namespace tovrin::shell {
namespace {

constexpr std::chrono::milliseconds kQuiet{40};

// Runs the main loop for `ms`, idle work included; when it is late, its end comes before the
// idle work that is due with it.
void run_loop_for(guint ms) {
  bool over = false;
  g_timeout_add_full(
      G_PRIORITY_HIGH, ms,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &over, nullptr);
  while (!over) g_main_context_iteration(nullptr, TRUE);
}

// Runs the main loop until `done`, giving up after ten seconds.
void run_loop_until(const std::function<bool()>& done) {
  const gint64 give_up = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < give_up) run_loop_for(5);
}

// A burst of large calls costs one trim, once the loop has been free of them for the quiet time;
// small calls cost none; a large call in the wait moves the trim on.
TEST(HeapTrim, OneTrimOnceLargeCallsHaveStopped) {
  struct Case {
    const char* what;
    // The calls' sizes, with the milliseconds the loop runs after each.
    std::vector<std::pair<std::size_t, guint>> calls;
    int trims;
  };
  const Case cases[] = {
      {"small calls", {{kLargeTransferBytes - 1, 0}, {10, 0}, {0, 0}}, 0},
      {"one large call", {{kLargeTransferBytes, 0}}, 1},
      {"a burst", {{kLargeTransferBytes * 4, 0}, {10, 0}, {kLargeTransferBytes, 0}, {kLargeTransferBytes * 2, 0}}, 1},
      {"a large call in the wait", {{kLargeTransferBytes, 25}, {kLargeTransferBytes, 0}}, 1},
  };
  for (const auto& c : cases) {
    std::vector<gint64> trims;
    HeapTrim heap([&] { trims.push_back(g_get_monotonic_time()); }, kQuiet);
    gint64 last = 0;
    for (const auto& [bytes, then] : c.calls) {
      heap.after_transfer(bytes);
      if (bytes >= kLargeTransferBytes) last = g_get_monotonic_time();
      if (then) run_loop_for(then);
    }
    EXPECT_TRUE(trims.empty()) << c.what << ": the trim came while calls were still coming";
    run_loop_until([&] { return static_cast<int>(trims.size()) >= c.trims; });
    run_loop_for(static_cast<guint>(kQuiet.count() * 2));
    ASSERT_EQ(static_cast<int>(trims.size()), c.trims) << c.what;
    if (c.trims) {
      EXPECT_GE(trims[0] - last, kQuiet.count() * 1000) << c.what << ": the trim came too soon";
    }
    // The next burst is trimmed again.
    heap.after_transfer(kLargeTransferBytes);
    run_loop_until([&] { return static_cast<int>(trims.size()) > c.trims; });
    EXPECT_EQ(static_cast<int>(trims.size()), c.trims + 1) << c.what;
  }
}

// The trim waits for the answer's delivery, which may come after the shell has let go of the
// trim's owner: a trim already waiting still runs, a later delivery is passed over.
TEST(HeapTrim, DeliveriesAfterTheOwnerHasGone) {
  int trims = 0;
  std::function<void()> small, late;
  {
    HeapTrim heap([&] { ++trims; }, kQuiet);
    small = heap.after_delivery(kLargeTransferBytes - 1);
    late = heap.after_delivery(kLargeTransferBytes);
    heap.after_delivery(kLargeTransferBytes)();
  }
  EXPECT_FALSE(small) << "a small call waits for no delivery";
  run_loop_until([&] { return trims > 0; });
  EXPECT_EQ(trims, 1);
  ASSERT_TRUE(late);
  late();
  run_loop_for(static_cast<guint>(kQuiet.count() * 3));
  EXPECT_EQ(trims, 1);
}

}  // namespace
}  // namespace tovrin::shell
