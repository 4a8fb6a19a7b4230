#pragma once
// One front-end command: its request, what it may use while it runs, and its answer.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/json.h"

namespace tovrin {

class Host;
class MainWindow;
struct AppState;

// The raw body of a request that carries bytes instead of a JSON object, with its headers
// (names in lower case).
struct RawBody {
  std::vector<std::uint8_t> bytes;
  std::map<std::string, std::string> headers;
};

struct Request {
  std::string name;
  // A JSON object of named arguments, or a raw body; exactly one of the two is used.
  json args = json::object();
  std::optional<RawBody> raw;
  // The arguments as the page sent them, kept unparsed for a command that reads its own
  // arguments from the text (an image of up to 50 MiB as an array of numbers would otherwise
  // become one JSON node per byte). `args` is then left empty.
  std::optional<std::string> args_text;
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

enum class Mode { Immediate, Pool };

}  // namespace tovrin
