#pragma once
// Routes one front-end request to its command. Immediate commands answer inside the dispatching
// call; pool commands answer later, from a worker thread, when their work is done; serial
// commands answer later from the dispatcher's serial thread, in the order they were dispatched.
#include <atomic>
#include <cstdint>
#include <functional>

#include "core/app_state.h"
#include "core/command.h"
#include "core/host.h"
#include "core/worker_pool.h"

namespace tovrin {

// Receives the one answer of a request. For pool commands it is called on a worker thread.
using Responder = std::function<void(CommandResult)>;

std::string command_not_found(std::string_view name);

// A request from the arguments' JSON text as a transport received it. The text is parsed here,
// except for a command of `table` that reads the text itself. Fails when the text is not JSON.
std::expected<Request, std::string> request_from_text(CommandTable table, std::string name, std::string args_text);

// The answer of a command whose work ended abnormally (it threw). A pool command answers its
// join-failure text followed by the task's failure, "task 3 panicked with message \"...\"", or
// that description alone where it has no such text; the others name the command.
std::string command_failure_text(const CommandEntry& entry, std::uint64_t task, const char* message);

class Dispatcher {
 public:
  Dispatcher(AppState& state, Host& host, WorkerPool& pool, CommandTable commands)
      : state_(state), host_(host), pool_(pool), commands_(commands), serial_(1) {}

  CommandTable commands() const { return commands_; }

  // False when the name is unknown: nothing ran, and the caller answers command_not_found(name).
  bool dispatch(Request request, Responder respond, MainWindow* caller_window = nullptr);

 private:
  AppState& state_;
  Host& host_;
  WorkerPool& pool_;
  CommandTable commands_;
  // One thread: serial commands run and answer strictly one after the other.
  WorkerPool serial_;
  // Numbers the tasks, for the description of one that fails.
  std::atomic<std::uint64_t> tasks_started_ = 0;
};

}  // namespace tovrin
