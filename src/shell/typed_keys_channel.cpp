// The page's side of the unsaved-typing journal, on the command channel's own paths: where the
// page's keys go, what its saves kept, and the journal's entries at start until they are back.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "shell/front_end_server.h"
#include "shell/scheme_reply.h"
#include "shell/shell_parts.h"

namespace tovrin::shell {

namespace {

std::optional<std::uint64_t> count_of(std::string_view digits) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// "<count>" or "<count>/<note id>"; the id as the page encoded it.
std::optional<std::pair<std::uint64_t, std::optional<std::string>>> count_and_note(std::string_view rest) {
  const auto slash = rest.find('/');
  auto count = count_of(rest.substr(0, slash));
  if (!count) return std::nullopt;
  if (slash == std::string_view::npos) return std::pair{*count, std::optional<std::string>()};
  std::string note = percent_decode(rest.substr(slash + 1));
  if (note.empty()) return std::nullopt;
  return std::pair{*count, std::optional<std::string>(std::move(note))};
}

}  // namespace

void answer_typed_keys(Shell& shell, GtkMainWindow& window, WebKitURISchemeRequest* request, std::string_view asked) {
  constexpr std::string_view kTyping = "typing/", kKept = "kept/";
  auto done = [request] { finish_request(request, 200, "application/json", std::string("null")); };
  if (asked.starts_with(kTyping)) {
    if (auto report = count_and_note(asked.substr(kTyping.size()))) {
      window.typed_keys().typing_into(report->first, std::move(report->second));
      return done();
    }
  } else if (asked.starts_with(kKept)) {
    if (auto report = count_and_note(asked.substr(kKept.size())); report && report->second) {
      window.typed_keys().kept(report->first, *report->second);
      return done();
    }
  } else if (asked == "unsaved") {
    auto folder = typing_journal_folder(shell.context.identifier);
    const auto entries = folder ? read_typing_journal(*folder) : nlohmann::json::array();
    finish_request(request, 200, "application/json", entries.dump());
    return;
  } else if (asked == "put-back") {
    if (auto folder = typing_journal_folder(shell.context.identifier)) clear_typing_journal(*folder);
    return done();
  }
  finish_request(request, 404, "text/plain; charset=utf-8", "unknown request");
}

}  // namespace tovrin::shell
