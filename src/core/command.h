#pragma once
// One front-end command: its request, what it may use while it runs, and its answer.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace tovrin {

class Host;
class MainWindow;
class AppState;

// The raw body of a request that carries bytes instead of a JSON object, with its headers
// (names in lower case).
struct RawBody {
  std::vector<std::uint8_t> bytes;
  std::map<std::string, std::string> headers;
};

// Set by a transport that can hand an array answer over while its command still runs: the command
// gives each element as soon as it is done, in any order, and then answers, in place of the array,
// the numbers of the elements in the array's order (the first element given is 0). A command that
// gives none answers as usual. False: nobody waits for the answer any more; the command may stop.
using AnswerElement = std::function<bool(json element)>;

struct Request {
  std::string name;
  // A JSON object of named arguments, or a raw body; exactly one of the two is used.
  json args = json::object();
  std::optional<RawBody> raw;
  // The arguments as the page sent them, kept unparsed for a command that reads its own
  // arguments from the text (an image of up to 50 MiB as an array of numbers would otherwise
  // become one JSON node per byte). `args` is then left empty.
  std::optional<std::string> args_text;
  // Arguments whose value holds an object with a key given twice, with the reason each is
  // refused ("duplicate field `from`"): parsing keeps only one of the two, so the refusal is
  // recorded when the text is parsed and given when the command reads the argument.
  std::map<std::string, std::string, std::less<>> refused_args;
  // Empty where the answer goes whole.
  AnswerElement answer_element;
};

// The answer: a JSON value, or one error text for the user.
using CommandResult = std::expected<json, std::string>;

struct CommandContext {
  const Request& request;
  AppState& state;
  Host& host;
  // The window the request came from, when it came from one.
  MainWindow* caller_window = nullptr;
};

class Args;
using CommandFn = CommandResult (*)(const Args& args, CommandContext& ctx);

// Immediate: answered inside the dispatching call. Pool: a task on the worker pool. Serial: an
// immediate command that may wait (the reminder store waits for another process's lock file);
// it runs on one thread of its own, in the order the requests came, so the wait never holds
// the UI thread and the answers keep the requests' order.
enum class Mode { Immediate, Pool, Serial };

// One command by name: how it runs and which function answers it. The application's table lists
// every command; the core looks names up in whatever table it is given.
struct CommandEntry {
  std::string_view name;
  Mode mode;
  // Pool commands: the text that starts the answer when their work fails to complete,
  // as "<prefix>: <task's failure>"; empty where the answer is the task's failure alone.
  // A text ending in "." is the whole answer, with no reason appended.
  std::string_view join_failure;
  // Null while the command's module is not built; the name is then unknown.
  CommandFn fn;
  // The argument keys the command reads, in the order it reads them, separated by spaces; an
  // optional key ends in "?". Shown by tovrin-invoke --list.
  std::string_view arg_keys;
  // Reads its arguments from the request's JSON text itself (see Request::args_text).
  bool reads_request_text = false;
};

using CommandTable = std::span<const CommandEntry>;

// Exact, case-sensitive match; null when the name is unknown or its command is not built.
const CommandEntry* find_command(CommandTable table, std::string_view name);

}  // namespace tovrin
