#include "shell/ui_thread.h"

#include <glib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace tovrin::shell {

namespace {

std::thread::id ui_thread_id;
// Set on the UI thread once its main loop has ended; from then on nothing is run for other threads.
std::atomic<bool> ui_stopped{false};

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_ui_thread() {
  ui_thread_id = std::this_thread::get_id();
  ui_stopped = false;
}

void stop_ui_thread() { ui_stopped = true; }

bool on_ui_thread() { return std::this_thread::get_id() == ui_thread_id; }

void post_to_ui(std::function<void()> task) {
  if (on_ui_thread()) {
    task();
    return;
  }
  if (ui_stopped) return;
  // Always queued: g_main_context_invoke would run the task right here, on this thread, whenever
  // the UI thread does not hold the main context (before its loop starts or after it ends).
  auto* queued = new std::function<void()>([task = std::move(task)] {
    if (!ui_stopped) task();
  });
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, queued, delete_task);
}

void defer_on_ui(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_task, new std::function<void()>(std::move(task)), delete_task);
}

void run_on_ui_and_wait(const std::function<void()>& task) {
  if (on_ui_thread()) {
    task();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  post_to_ui([done, &task] {
    task();
    done->set_value();
  });
  // A task still queued when the loop ends never runs; the waiter gives up then.
  while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    if (ui_stopped) return;
  }
}

}  // namespace tovrin::shell
