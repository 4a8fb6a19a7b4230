/*
 * Turns a transport's name and argument text into a Request, then runs the matching command and
 * hands its result to the responder. An Immediate command is run and answered before dispatch()
 * returns; pooled work takes ownership of the request and answers from the worker. Exceptions
 * derived from std::exception become error answers on both paths.
 */
#include "lib/dispatcher.h"

#include <exception>
#include <memory>

#include <fmt/format.h>

#include "lib/args.h"
#include "lib/command_table.h"

namespace tovrin {

std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

std::expected<Request, std::string> request_from_text(std::string name, std::string args_text) {
  Request request;
  request.name = std::move(name);
  // Blank text counts as no arguments: the request keeps its default empty object, even for a
  // command that reads the text itself.
  if (args_text.find_first_not_of(" \t\r\n") == std::string::npos) return request;
  if (reads_request_text(request.name)) {
    request.args = json();
    request.args_text = std::move(args_text);
    return request;
  }
  // With exceptions switched off, bad syntax comes back as a discarded value. Only syntax is
  // checked here, so [1] gets through as args.
  auto parsed = json::parse(args_text, nullptr, false);
  if (parsed.is_discarded()) return std::unexpected(std::string("the arguments are not valid JSON"));
  request.args = std::move(parsed);
  return request;
}

namespace {

CommandResult run_command(const CommandEntry& entry, const Request& request, AppState& state, Host& host,
                          MainWindow* caller_window) {
  // The context refers to the request and lives on this stack frame, so a command must not keep it
  // after returning.
  CommandContext ctx{request, state, host, caller_window};
  Args args(request);
  return entry.fn(args, ctx);
}

}  // namespace

bool Dispatcher::dispatch(Request request, Responder respond, MainWindow* caller_window) {
  const CommandEntry* entry = find_command(request.name);
  // The responder has not been called at this point, which leaves the one answer to the caller.
  if (!entry) return false;
  if (entry->mode == Mode::Immediate) {
    CommandResult result;
    try {
      result = run_command(*entry, request, state_, host_, caller_window);
    } catch (const std::exception& e) {
      // A command's own fault must not take the window down with it.
      result = std::unexpected(fmt::format("Command {} failed: {}", request.name, e.what()));
    }
    respond(std::move(result));
    return true;
  }
  // The closure needs the request after this call has returned. Sharing it also lets std::function
  // copy the closure without copying a large body.
  auto owned = std::make_shared<Request>(std::move(request));
  // The row pointer stays valid because the table is static, but this and caller_window are plain
  // pointers and must outlive the job.
  pool_.submit([entry, owned, respond = std::move(respond), caller_window, this] {
    CommandResult result;
    try {
      result = run_command(*entry, *owned, state_, host_, caller_window);
    } catch (const std::exception& e) {
      // The work ended abnormally: the command answers its join-failure text.
      result = std::unexpected(fmt::format("{}: {}", entry->join_failure, e.what()));
    } catch (...) {
      result = std::unexpected(fmt::format("{}: task panicked", entry->join_failure));
    }
    // Answering outside the try block keeps an exception from the responder from causing a second
    // answer.
    respond(std::move(result));
  });
  return true;
}

}  // namespace tovrin
