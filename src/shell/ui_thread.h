#pragma once
// The GTK main thread: GTK and WebKit may only be called there.
#include <functional>

namespace tovrin::shell {

// Called once by the thread that runs the GTK main loop, before the loop starts.
void mark_ui_thread();
// Called by that thread when its loop has ended: tasks posted from other threads are dropped from
// then on, and their waiters return without the task having run.
void stop_ui_thread();
bool on_ui_thread();

// Runs `task` on the UI thread: at once when called there, otherwise from the main loop.
void post_to_ui(std::function<void()> task);
// Runs `task` from the main loop after the current event has been handled, even on the UI thread.
void defer_on_ui(std::function<void()> task);
// Runs `task` on the UI thread and waits until it has run.
void run_on_ui_and_wait(const std::function<void()>& task);

}  // namespace tovrin::shell
