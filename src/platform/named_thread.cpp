/*
 * Runs a callable on a new pthread and turns creation errors and escaped exceptions into a
 * ThreadFailure. The caller's frame holds a ThreadStart that carries the name and body in and the
 * failure text out. The caller blocks in the join and looks at the failure only once the thread
 * has ended, so the two share it without a lock.
 */
#include "platform/named_thread.h"

#include <pthread.h>

#include <cstdio>
#include <exception>

#include "core/log.h"
#include "platform/os_error.h"

namespace tovrin::platform {

namespace {

struct ThreadStart {
  std::string name;
  std::function<void()> body;
  std::optional<std::string> failure;
};

void* thread_entry(void* raw) {
  auto* start = static_cast<ThreadStart*>(raw);
  // Linux keeps at most 15 characters of a thread name.
  pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  try {
    start->body();
  } catch (const std::exception& e) {
    log_diagnostic("thread '" + start->name + "' failed: " + e.what());
    start->failure = e.what();
  } catch (...) {
    log_diagnostic("thread '" + start->name + "' failed");
    start->failure = "unknown failure";
  }
  return nullptr;
}

}  // namespace

std::expected<void, ThreadFailure> run_on_named_thread(const std::string& name, std::size_t stack_size,
                                                       std::function<void()> body) {
  ThreadStart start{name, std::move(body), std::nullopt};
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) {
    return std::unexpected(ThreadFailure{ThreadFailure::Kind::NotCreated, os_error_reason(rc)});
  }
  pthread_t thread;
  // The pthread calls return their error instead of setting errno. A stack size the system refuses
  // skips the creation and is reported as NotCreated too.
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_entry, &start);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(ThreadFailure{ThreadFailure::Kind::NotCreated, os_error_reason(rc)});
  // The thread works on `start` through its address, so this function must not return between a
  // successful create and the join.
  pthread_join(thread, nullptr);
  if (start.failure) return std::unexpected(ThreadFailure{ThreadFailure::Kind::Failed, *start.failure});
  return {};
}

}  // namespace tovrin::platform
