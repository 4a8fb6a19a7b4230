/*
 * Turns a front-end call into a Request and runs the command it names. request_from_text and
 * request_from_bytes build the request and note doubled keys, which Args refuses when the argument
 * is read. Dispatcher::dispatch then looks the name up, runs the command at once or queues it on
 * the pool or the serial thread, and gives the result to the responder. Exceptions thrown by a
 * command become error texts in run_unguarded, so they do not reach the caller or a worker.
 */
#include "core/dispatcher.h"

#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "core/args.h"

namespace tovrin {

std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

namespace {

// Arguments nested deeper than this are refused before they are parsed: copying and freeing a
// JSON value recurse once per level, and a value a million levels deep would exhaust the stack.
constexpr std::size_t kMaxArgumentDepth = 512;

// Counts open brackets without parsing: 512 levels pass and the 513th refuses. Brackets inside
// strings are ignored, and a backslash skips the next character so that an escaped quote does not
// end the string. Mismatched brackets are left to the parser.
bool nested_too_deeply(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxArgumentDepth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// Parses the arguments' text, noting each argument whose value holds an object with a key
// given twice: the records read from arguments refuse such a key, but the parsed value keeps
// only one of the two.
json parse_noting_duplicate_keys(std::string_view text, std::map<std::string, std::string, std::less<>>& refused) {
  // One set of seen keys per object still open, the innermost last, so the same key in sibling or
  // nested objects is no duplicate.
  std::vector<std::set<std::string>> open_objects;
  std::string argument;
  auto note = [&](int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: open_objects.emplace_back(); break;
      case json::parse_event_t::object_end: open_objects.pop_back(); break;
      case json::parse_event_t::key: {
        const auto& key = parsed.get_ref<const std::string&>();
        // Depth 1 is a key of the outermost object, that is, an argument's name. For
        // {"from":{"x":1,"x":2}} the second x fails to insert, and refused gets "from" with
        // "duplicate field `x`"; try_emplace keeps the first reason for an argument.
        if (depth == 1) {
          argument = key;
        } else if (!open_objects.back().insert(key).second) {
          refused.try_emplace(argument, fmt::format("duplicate field `{}`", key));
        }
        break;
      }
      default: break;
    }
    return true;
  };
  return json::parse(text, note, false);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strict: a "%" not followed by two hex digits makes the text unreadable.
std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (text.size() - i < 3) return std::nullopt;
    const int high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::optional<std::size_t> decimal(std::string_view text) {
  // At most 18 digits, so value stays below 10^18 and cannot overflow 64 bits.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  return value;
}

}  // namespace

// Arguments sent beside the body are optional, but with them the length header is required and
// must equal the number of bytes that arrived, so a truncated body is refused.
std::expected<Request, std::string> request_from_bytes(std::string name, std::vector<std::uint8_t> bytes,
                                                       std::map<std::string, std::string> headers, std::size_t cap) {
  const auto too_large = [cap] {
    return std::unexpected(fmt::format("The request is larger than {} MiB and was not read.", cap >> 20));
  };
  if (bytes.size() > cap) return too_large();
  Request request;
  request.name = std::move(name);
  if (auto args = headers.find(std::string(kBodyArgsHeader)); args != headers.end()) {
    auto length = headers.find(std::string(kBodyLengthHeader));
    if (length == headers.end()) return std::unexpected(std::string("The request does not say how long its body is."));
    auto declared = decimal(length->second);
    if (!declared) return std::unexpected(std::string("The request's body length is not a number."));
    // Tested before the mismatch, so an oversized body that arrived cut short is reported as too
    // large.
    if (*declared > cap) return too_large();
    if (*declared != bytes.size()) {
      return std::unexpected(
          fmt::format("The request's body was cut short: {} of {} bytes arrived.", bytes.size(), *declared));
    }
    auto text = percent_decoded(args->second);
    if (!text || nested_too_deeply(*text))
      return std::unexpected(std::string("The arguments beside the request's body are not a JSON object."));
    auto parsed = parse_noting_duplicate_keys(*text, request.refused_args);
    if (!parsed.is_object())
      return std::unexpected(std::string("The arguments beside the request's body are not a JSON object."));
    request.args = std::move(parsed);
  }
  request.raw = RawBody{std::move(bytes), std::move(headers)};
  return request;
}

const CommandEntry* find_command(CommandTable table, std::string_view name) {
  for (const auto& entry : table) {
    if (entry.name == name) return entry.fn ? &entry : nullptr;
  }
  return nullptr;
}

// Blank text leaves args as the empty object, which means no arguments. Other valid JSON that is
// not an object passes through here and is refused by run_unguarded or Args::lookup.
std::expected<Request, std::string> request_from_text(CommandTable table, std::string name, std::string args_text) {
  if (nested_too_deeply(args_text)) return std::unexpected(std::string("the arguments are nested too deeply"));
  Request request;
  request.name = std::move(name);
  if (args_text.find_first_not_of(" \t\r\n") == std::string::npos) return request;
  const CommandEntry* entry = find_command(table, request.name);
  if (entry && entry->reads_request_text) {
    // Null instead of the default empty object, so that reading a key through Args fails rather
    // than reporting it as absent.
    request.args = json();
    request.args_text = std::move(args_text);
    return request;
  }
  // Only the core's own commands read records; a plugin's payload is passed on as it came.
  auto parsed =
      entry ? parse_noting_duplicate_keys(args_text, request.refused_args) : json::parse(args_text, nullptr, false);
  if (parsed.is_discarded()) return std::unexpected(std::string("the arguments are not valid JSON"));
  request.args = std::move(parsed);
  return request;
}

// Parses text that request_from_text left unparsed, through a table holding just this one entry.
// The entry must have reads_request_text off, or the text would come back unparsed again, and must
// bear the request's name for doubled keys to be noted.
std::expected<std::optional<Request>, std::string> parse_request_text(const Request& request, const CommandEntry& as) {
  if (!request.args_text) return std::optional<Request>();
  auto parsed = request_from_text(CommandTable(&as, 1), request.name, *request.args_text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return std::optional<Request>(std::move(*parsed));
}

// With the prefix "Export failed", task 7 and the message disk full, a pool command gives: Export
// failed: task 7 panicked with message "disk full".
std::string command_failure_text(const CommandEntry& entry, std::uint64_t task, const char* message) {
  if (entry.mode != Mode::Pool) {
    return fmt::format("Command {} failed: {}", entry.name, message ? message : "unknown failure");
  }
  std::string description = fmt::format("task {} panicked", task);
  // Bytes that are not UTF-8 are replaced, since dump would otherwise throw while the command's
  // exception is being handled.
  if (message) {
    // The message in double quotes, escaped as a JSON string is.
    description += " with message " + json(std::string(message)).dump(-1, ' ', false, json::error_handler_t::replace);
  }
  if (entry.join_failure.empty()) return description;
  if (entry.join_failure.ends_with('.')) return std::string(entry.join_failure);
  return fmt::format("{}: {}", entry.join_failure, description);
}

namespace {

CommandResult run_unguarded(const CommandEntry& entry, const Request& request, AppState& state, Host& host,
                            MainWindow* caller_window, std::uint64_t task) {
  // A command that reads no key is still called with an object: `[]`, `"x"`, `1` or `null` are
  // wrong arguments for it as for any other, not "no arguments".
  if (entry.arg_keys.empty() && !request.raw && !request.args_text && !request.args.is_object()) {
    return std::unexpected(
        fmt::format("invalid args for command `{}`: the arguments are not a JSON object", entry.name));
  }
  CommandContext ctx{request, state, host, caller_window};
  Args args(request);
  try {
    return entry.fn(args, ctx);
  } catch (const std::exception& e) {
    // A command's own fault must not take the window down with it.
    return std::unexpected(command_failure_text(entry, task, e.what()));
  } catch (...) {
    return std::unexpected(command_failure_text(entry, task, nullptr));
  }
}

// A guard is first called with null and may refuse; the command then does not run and no second
// call follows. After a run it gets the result, even an error, and its own answer is ignored.
CommandResult run_command(const CommandEntry& entry, const Request& request, AppState& state, Host& host,
                          MainWindow* caller_window, std::uint64_t task, const CommandGuard& guard) {
  if (!guard) return run_unguarded(entry, request, state, host, caller_window, task);
  if (auto admitted = guard(nullptr); !admitted) return std::unexpected(std::move(admitted.error()));
  CommandResult result = run_unguarded(entry, request, state, host, caller_window, task);
  (void)guard(&result);
  return result;
}

}  // namespace

// False means that the name is unknown or not built, and respond is then never called. An
// immediate command has answered by the time this returns; for the other modes true only means
// queued.
bool Dispatcher::dispatch(Request request, Responder respond, MainWindow* caller_window) {
  const CommandEntry* entry = find_command(commands_, request.name);
  if (!entry) return false;
  const std::uint64_t task = ++tasks_started_;
  if (entry->mode == Mode::Immediate) {
    respond(run_command(*entry, request, state_, host_, caller_window, task, guard_));
    return true;
  }
  // Shared, so that copying the task does not copy a body that may be large, and the request lives
  // until the command has answered.
  auto owned = std::make_shared<Request>(std::move(request));
  // entry, caller_window and this are captured as plain pointers and must stay valid until the
  // work has run.
  auto work = [entry, owned, respond = std::move(respond), caller_window, task, this] {
    respond(run_command(*entry, *owned, state_, host_, caller_window, task, guard_));
  };
  if (entry->mode == Mode::Serial) serial_.submit(std::move(work));
  else pool_.submit(std::move(work));
  return true;
}

}  // namespace tovrin
