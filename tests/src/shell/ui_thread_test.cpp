#include "shell/ui_thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tovrin::shell {
namespace {

// Runs the default main loop's pending work on this (the UI) thread until `done` or a time limit.
void pump_until(const std::atomic<bool>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < limit) g_main_context_iteration(nullptr, FALSE);
}

// GTK and WebKit may only be touched on the UI thread: a worker's task must wait for the main loop
// even when nobody is running it at that moment (before it starts, or after it has ended).
TEST(UiThread, TasksFromOtherThreadsRunOnlyOnTheUiThread) {
  mark_ui_thread();
  const std::thread::id ui = std::this_thread::get_id();
  std::atomic<bool> ran{false};
  std::thread::id ran_on;
  std::thread([&] {
    post_to_ui([&] {
      ran_on = std::this_thread::get_id();
      ran = true;
    });
  }).join();
  EXPECT_FALSE(ran) << "the task ran on the worker that posted it";
  pump_until(ran);
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran_on, ui);

  std::atomic<bool> waited{false};
  std::thread waiter([&] {
    run_on_ui_and_wait([&] { ran_on = std::this_thread::get_id(); });
    waited = true;
  });
  pump_until(waited);
  waiter.join();
  EXPECT_EQ(ran_on, ui);
}

// Once the main loop has ended (the window closed), workers that still finish their commands must
// neither run GTK work themselves nor wait forever for a loop that will not run again.
TEST(UiThread, AfterTheLoopHasEndedTasksAreDroppedAndWaitersReturn) {
  mark_ui_thread();
  stop_ui_thread();
  std::atomic<int> ran{0};
  std::thread([&] {
    post_to_ui([&] { ++ran; });
    run_on_ui_and_wait([&] { ++ran; });
  }).join();  // a waiter that never returned would hang here
  for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace tovrin::shell
