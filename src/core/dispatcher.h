#pragma once
// Routes one front-end request to its command. Immediate commands answer inside the dispatching
// call; pool commands answer later, from a worker thread, when their work is done; serial
// commands answer later from the dispatcher's serial thread, in the order they were dispatched.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "core/app_state.h"
#include "core/command.h"
#include "core/host.h"
#include "core/worker_pool.h"

namespace tovrin {

// Receives the one answer of a request. For pool commands it is called on a worker thread.
using Responder = std::function<void(CommandResult)>;

// Runs on the command's own thread before every command (with no result) and after it (with its
// result): a failure before refuses the command with its text; after, it is for the next command.
using CommandGuard = std::function<std::expected<void, std::string>(const CommandResult* result)>;

std::string command_not_found(std::string_view name);

// A request from the arguments' JSON text as a transport received it. The text is parsed here,
// except for a command of `table` that reads the text itself. Fails when the text is not JSON.
std::expected<Request, std::string> request_from_text(CommandTable table, std::string name, std::string args_text);
// For a command that reads its own text (`reads_request_text`): the request with its arguments
// parsed as for any other command, read as `as` (an entry that does not read its text); nullopt
// when the request came without text, its arguments parsed already.
std::expected<std::optional<Request>, std::string> parse_request_text(const Request& request, const CommandEntry& as);

// A command's bytes (a picture) may come as the raw body with its other arguments beside them: a
// JSON object, percent-encoded (a header value carries Latin-1 only), in kBodyArgsHeader, and the
// body's length in kBodyLengthHeader, so that a body cut short on the way is refused rather than
// taken for a smaller file. Header names are in lower case.
inline constexpr std::string_view kBodyArgsHeader = "x-tovrin-args";
inline constexpr std::string_view kBodyLengthHeader = "x-tovrin-body-length";

// A request from a raw body as a transport received it, no larger than `cap`. Without the
// arguments header the body stands alone, and every argument the command reads is refused.
std::expected<Request, std::string> request_from_bytes(std::string name, std::vector<std::uint8_t> bytes,
                                                       std::map<std::string, std::string> headers, std::size_t cap);

// The answer of a command whose work ended abnormally (it threw). A pool command answers its
// join-failure text followed by the task's failure, "task 3 panicked with message \"...\"", or
// that description alone where it has no such text; the others name the command.
std::string command_failure_text(const CommandEntry& entry, std::uint64_t task, const char* message);

class Dispatcher {
 public:
  Dispatcher(AppState& state, Host& host, WorkerPool& pool, CommandTable commands)
      : state_(state), host_(host), pool_(pool), commands_(commands), serial_(1) {}

  CommandTable commands() const { return commands_; }
  // Set before the first dispatch.
  void guard_with(CommandGuard guard) { guard_ = std::move(guard); }

  // False when the name is unknown: nothing ran, and the caller answers command_not_found(name).
  bool dispatch(Request request, Responder respond, MainWindow* caller_window = nullptr);

 private:
  AppState& state_;
  Host& host_;
  WorkerPool& pool_;
  CommandTable commands_;
  CommandGuard guard_;
  // One thread: serial commands run and answer strictly one after the other.
  WorkerPool serial_;
  // Numbers the tasks, for the description of one that fails.
  std::atomic<std::uint64_t> tasks_started_ = 0;
};

}  // namespace tovrin
