/*
 * Turns the dispatcher's callback reply into a blocking call: call builds the request, dispatches
 * it and waits on a future, while TestHost answers whatever commands ask of their host.
 */
#pragma once
// Runs commands through the real dispatcher with a host of the test's choosing.
#include <future>
#include <string>

#include "app/command_table.h"
#include "core/app_state.h"
#include "core/dispatcher.h"
#include "core/host.h"
#include "core/worker_pool.h"

namespace tovrin::test {

class TestDispatch {
 public:
  explicit TestDispatch(Host& host) : dispatcher_(state_, host, pool_, app::command_table()) {}

  CommandResult call(const std::string& name, const std::string& args = "{}") {
    auto request = request_from_text(dispatcher_.commands(), name, args);
    if (!request) return std::unexpected(request.error());
    std::promise<CommandResult> answer;
    auto future = answer.get_future();
    // The callback refers to the local promise, which stays alive because get() below blocks until
    // the reply is set. When dispatch returns false, no reply is awaited.
    if (!dispatcher_.dispatch(std::move(*request), [&answer](CommandResult r) { answer.set_value(std::move(r)); })) {
      return std::unexpected(command_not_found(name));
    }
    return future.get();
  }

 private:
  AppState state_;
  WorkerPool pool_{2};
  // Declared last because it is built from state_ and pool_: they are constructed before it and
  // destroyed after it.
  Dispatcher dispatcher_;
};

// A host with no window whose opener does what the test says.
class TestHost : public Host {
 public:
  // A test can assign its own function to make opening fail or to record the URL.
  std::function<std::expected<void, std::string>(const std::string&)> opener =
      [](const std::string&) -> std::expected<void, std::string> { return {}; };
  void emit(std::string_view, const json&) override {}
  std::optional<std::filesystem::path> pick_folder(const std::optional<std::string>&) override { return std::nullopt; }
  std::expected<void, std::string> open_with_system(const std::string& url) override { return opener(url); }
  std::expected<void, std::string> show_notification(Notification) override { return {}; }
};

}  // namespace tovrin::test
