// The page's side of the unsaved-typing journal, on the command channel's own paths: where the
// page's keys go, what its saves kept, and the journal's entries at start until they are back.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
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

// "<line>/<offset>[/<end line>/<end offset>]" in the note's text, the end that of its selection,
// "<line>/<cell>/<line in it>/<offset>" in a table's cell (from 0), or "<start>/<end>" in its
// title, after "body/", "cell/" or "title/".
std::optional<TypingPlace> place_of(std::string_view field, std::string_view rest) {
  std::vector<std::uint64_t> counts;
  for (std::size_t from = 0;;) {
    const auto slash = rest.find('/', from);
    auto count = count_of(rest.substr(from, slash == std::string_view::npos ? slash : slash - from));
    if (!count) return std::nullopt;
    counts.push_back(*count);
    if (counts.size() > 4) return std::nullopt;
    if (slash == std::string_view::npos) break;
    from = slash + 1;
  }
  if (field == "title" && counts.size() == 2) return TypingPlace{.title = true, .offset = counts[0], .end = counts[1]};
  if (field == "body" && counts.size() == 2) return TypingPlace{.line = counts[0], .offset = counts[1]};
  if (field == "cell" && counts.size() == 4) {
    return TypingPlace{.line = counts[0], .offset = counts[3], .cell = counts[1] + 1, .cell_line = counts[2]};
  }
  if (field == "body" && counts.size() == 4) {
    return TypingPlace{.line = counts[0], .offset = counts[1], .end_line = counts[2], .end = counts[3]};
  }
  return std::nullopt;
}

struct Report {
  std::uint64_t count;
  std::optional<TypingTarget> target;
};

// "<count>", "<count>/<note id>" (a place in its text not known) or "<count>/<note id>/<place>";
// the id as the page encoded it.
std::optional<Report> report_of(std::string_view rest) {
  const auto slash = rest.find('/');
  auto count = count_of(rest.substr(0, slash));
  if (!count) return std::nullopt;
  if (slash == std::string_view::npos) return Report{*count, std::nullopt};
  rest.remove_prefix(slash + 1);
  const auto end = rest.find('/');
  std::string note = percent_decode(rest.substr(0, end));
  if (note.empty()) return std::nullopt;
  TypingPlace place;
  if (end != std::string_view::npos) {
    rest.remove_prefix(end + 1);
    const auto field_end = rest.find('/');
    if (field_end == std::string_view::npos) return std::nullopt;
    auto read = place_of(rest.substr(0, field_end), rest.substr(field_end + 1));
    if (!read) return std::nullopt;
    place = *read;
  }
  return Report{*count, TypingTarget{std::move(note), place}};
}

}  // namespace

void answer_typed_keys(Shell& shell, GtkMainWindow& window, WebKitURISchemeRequest* request, std::string_view asked) {
  constexpr std::string_view kTyping = "typing/", kKept = "kept/", kSeen = "seen/";
  auto done = [request] { finish_request(request, 200, "application/json", std::string("null")); };
  if (asked.starts_with(kTyping)) {
    if (auto report = report_of(asked.substr(kTyping.size()))) {
      window.typed_keys().typing_into(report->count, std::move(report->target));
      return done();
    }
  } else if (asked.starts_with(kKept)) {
    if (auto report = report_of(asked.substr(kKept.size())); report && report->target) {
      window.typed_keys().kept(report->count, *report->target);
      return done();
    }
  } else if (asked.starts_with(kSeen)) {
    if (auto through = count_of(asked.substr(kSeen.size()))) {
      window.typed_keys().seen(*through);
      return done();
    }
  } else if (asked == "unsaved") {
    auto folder = typing_journal_folder(shell.context.identifier);
    const auto read = folder ? read_typing_journal(*folder, [](const std::string& line) { log_diagnostic(line); })
                             : TypingJournalRead{};
    finish_request(request, 200, "application/json", typing_journal_answer(read).dump());
    return;
  } else if (asked == "put-back") {
    if (auto folder = typing_journal_folder(shell.context.identifier)) clear_typing_journal(*folder);
    return done();
  }
  finish_request(request, 404, "text/plain; charset=utf-8", "unknown request");
}

}  // namespace tovrin::shell
