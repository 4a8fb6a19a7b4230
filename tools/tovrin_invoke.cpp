// tovrin-invoke: runs commands through the real dispatcher with a headless host.
//
//   tovrin-invoke COMMAND [JSON-ARGS]              one command; JSON result on stdout, exit 0,
//                                                  or the error text on stderr, exit 1
//   tovrin-invoke COMMAND --body-file F [--header name:value]...
//                                                  a raw-body command (convert_onenote_bytes)
//   tovrin-invoke --script FILE                    one "COMMAND JSON" per line, in one process;
//                                                  prints {"ok":value} or {"error":"text"} per line
//
// The headless start-up steps run first, and HOME and the XDG variables are honoured.
// TOVRIN_DICTIONARIES_DIR, when set, is recorded as the spell-check dictionaries folder, as the
// window set-up records the application's own.
// TOVRIN_INVOKE_CHOSEN: absolute paths separated by ":" that stand for what a user picked in a
// dialog or dropped on the window (a folder as a dropped folder); commands reading outside the
// notes folder admit nothing else, as in the application.
//
// TOVRIN_INVOKE_NOTIFICATION_WAIT_MS=N: after the commands, keep answering clicks on the
// notifications they showed (each click prints its "event NAME PAYLOAD" line) until every one was
// clicked or closed, or N milliseconds have passed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/command_table.h"
#include "app/startup.h"
#include "core/app_state.h"
#include "core/dispatcher.h"
#include "headless_host.h"
#include "notes_backup/leftovers.h"
#include "notes_folder/file_scope.h"
#include "platform/desktop_notifications.h"
#include "spellcheck/spellcheck_state.h"

namespace {

using tovrin::CommandResult;
using tovrin::json;

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

constexpr const char* kUsage =
    "usage: tovrin-invoke COMMAND [JSON-ARGS]\n"
    "       tovrin-invoke COMMAND --body-file FILE [--header name:value]...\n"
    "       tovrin-invoke --script FILE\n"
    "       tovrin-invoke --list | --help | --version\n";

int usage() {
  std::fprintf(stderr, "tovrin-invoke: wrong arguments\n%s", kUsage);
  return 2;
}

const char* mode_name(tovrin::Mode mode) {
  switch (mode) {
    case tovrin::Mode::Immediate: return "immediate";
    case tovrin::Mode::Pool: return "pool";
    case tovrin::Mode::Serial: return "serial";
  }
  return "";
}

// Answers the options that run no command; -1 when the arguments are something else.
int answer_option(std::string_view option) {
  if (option == "--help" || option == "-h") {
    std::fputs(kUsage, stdout);
    std::fputs(
        "Runs commands through the real dispatcher without a window; see README.md for the\n"
        "environment variables it honours.\n",
        stdout);
    return 0;
  }
  if (option == "--version") {
    std::puts("tovrin-invoke " TOVRIN_VERSION);
    return 0;
  }
  if (option == "--list") {
    for (const auto& entry : tovrin::app::command_table()) {
      std::printf("%-32.*s %-9s %.*s%s\n", static_cast<int>(entry.name.size()), entry.name.data(),
                  mode_name(entry.mode), static_cast<int>(entry.arg_keys.size()), entry.arg_keys.data(),
                  entry.fn ? "" : " (not built)");
    }
    return 0;
  }
  return -1;
}

CommandResult invoke(tovrin::Dispatcher& dispatcher, tovrin::Request request) {
  std::promise<CommandResult> answer;
  auto future = answer.get_future();
  const std::string name = request.name;
  bool found = dispatcher.dispatch(std::move(request), [&answer](CommandResult r) { answer.set_value(std::move(r)); });
  if (!found) return std::unexpected(tovrin::command_not_found(name));
  return future.get();
}

int run_script(tovrin::Dispatcher& dispatcher, const char* file) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "tovrin-invoke: cannot read %s\n", file);
    return 2;
  }
  std::string line;
  while (std::getline(in, line)) {
    auto start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    auto space = line.find_first_of(" \t", start);
    auto request = tovrin::request_from_text(
        dispatcher.commands(), line.substr(start, space == std::string::npos ? std::string::npos : space - start),
        space == std::string::npos ? std::string() : line.substr(space));
    // Arguments that cannot become a request are answered like any failed command.
    auto result = request ? invoke(dispatcher, std::move(*request)) : CommandResult(std::unexpected(request.error()));
    json out = json::object();
    if (result) out["ok"] = std::move(*result);
    else out["error"] = result.error();
    std::cout << dump(out) << '\n' << std::flush;
  }
  return 0;
}

void serve_notification_clicks() {
  const char* wait = std::getenv("TOVRIN_INVOKE_NOTIFICATION_WAIT_MS");
  if (!wait || !*wait) return;
  std::fflush(stdout);
  tovrin::platform::serve_desktop_notifications(std::chrono::milliseconds(std::strtoll(wait, nullptr, 10)));
}

int run(tovrin::Dispatcher& dispatcher, int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  if (argc == 2) {
    if (int code = answer_option(argv[1]); code >= 0) return code;
  }
  if (std::string_view(argv[1]).starts_with("-") && std::string_view(argv[1]) != "--script") return usage();
  tovrin::AppState state;
  tovrin::app::run_headless_steps(state);
  // What killed writes left, before any command here: the window sweeps beside its work instead.
  // This tool keeps no typing journal, so no data folder of its own.
  tovrin::notes_backup::sweep_leftovers(std::nullopt);
  if (const char* dictionaries = std::getenv("TOVRIN_DICTIONARIES_DIR"); dictionaries && *dictionaries) {
    state.get<tovrin::spellcheck::DictionariesFolder>().set(dictionaries);
  }
  if (const char* chosen = std::getenv("TOVRIN_INVOKE_CHOSEN"); chosen && *chosen) {
    auto& scope = state.get<tovrin::notes_folder::FileScope>();
    std::string_view rest = chosen;
    while (!rest.empty()) {
      const auto end = std::min(rest.find(':'), rest.size());
      const std::filesystem::path path(rest.substr(0, end));
      std::error_code error;
      if (std::filesystem::is_directory(path, error)) scope.add_folder(path);
      else scope.add(path);
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  }
  tovrin::tools::HeadlessHost host(std::vector<std::string>(argv, argv + argc));
  tovrin::WorkerPool pool;
  tovrin::Dispatcher dispatcher(state, host, pool, tovrin::app::command_table());
  int code = run(dispatcher, argc, argv);
  // The host stays alive while clicks are answered: the notifications' handlers use it.
  serve_notification_clicks();
  return code;
}

namespace {

int run(tovrin::Dispatcher& dispatcher, int argc, char** argv) {
  std::string first = argv[1];
  if (first == "--script") {
    if (argc != 3) return usage();
    return run_script(dispatcher, argv[2]);
  }

  tovrin::Request request;
  request.name = first;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--body-file" && i + 1 < argc) {
      std::ifstream in(argv[++i], std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "tovrin-invoke: cannot read %s\n", argv[i]);
        return 2;
      }
      if (!request.raw) request.raw.emplace();
      request.raw->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (arg == "--header" && i + 1 < argc) {
      std::string header = argv[++i];
      auto colon = header.find(':');
      if (colon == std::string::npos) return usage();
      std::string name = header.substr(0, colon);
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!request.raw) request.raw.emplace();
      request.raw->headers[name] = header.substr(colon + 1);
    } else if (i == 2) {
      auto parsed = tovrin::request_from_text(dispatcher.commands(), request.name, arg);
      if (!parsed) {
        std::fprintf(stderr, "tovrin-invoke: %s\n", parsed.error().c_str());
        return 2;
      }
      request = std::move(*parsed);
    } else {
      return usage();
    }
  }

  auto result = invoke(dispatcher, std::move(request));
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().c_str());
    return 1;
  }
  std::cout << dump(*result) << '\n';
  return 0;
}

}  // namespace
