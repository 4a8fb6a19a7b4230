#include "shell/ui_thread.h"

#include <glib.h>

#include <future>
#include <thread>

namespace tovrin::shell {

namespace {

std::thread::id ui_thread_id;

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_ui_thread() { ui_thread_id = std::this_thread::get_id(); }

bool on_ui_thread() { return std::this_thread::get_id() == ui_thread_id; }

void post_to_ui(std::function<void()> task) {
  if (on_ui_thread()) {
    task();
    return;
  }
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)),
                             delete_task);
}

void defer_on_ui(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_task, new std::function<void()>(std::move(task)), delete_task);
}

void run_on_ui_and_wait(const std::function<void()>& task) {
  if (on_ui_thread()) {
    task();
    return;
  }
  std::promise<void> done;
  post_to_ui([&] {
    task();
    done.set_value();
  });
  done.get_future().wait();
}

}  // namespace tovrin::shell
