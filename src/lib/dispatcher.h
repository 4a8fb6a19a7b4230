#pragma once
// Routes one front-end request to its command. Immediate commands answer inside the dispatching
// call; pool commands answer later, from a worker thread, when their work is done.
#include <functional>

#include "lib/app_state.h"
#include "lib/command.h"
#include "lib/host.h"
#include "lib/worker_pool.h"

namespace tovrin {

// Receives the one answer of a request. For pool commands it is called on a worker thread.
using Responder = std::function<void(CommandResult)>;

std::string command_not_found(std::string_view name);

// A request from the arguments' JSON text as a transport received it. The text is parsed here,
// except for a command that reads the text itself. Fails when the text is not JSON.
std::expected<Request, std::string> request_from_text(std::string name, std::string args_text);

class Dispatcher {
 public:
  Dispatcher(AppState& state, Host& host, WorkerPool& pool) : state_(state), host_(host), pool_(pool) {}

  // False when the name is unknown: nothing ran, and the caller answers command_not_found(name).
  bool dispatch(Request request, Responder respond, MainWindow* caller_window = nullptr);

 private:
  AppState& state_;
  Host& host_;
  WorkerPool& pool_;
};

}  // namespace tovrin
