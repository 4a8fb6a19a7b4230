#include "note_search/search_command.h"

#include <malloc.h>
#include <unistd.h>

#include "note_library/file_io.h"
#include "note_search/note_search.h"
#include "note_search/note_text.h"
#include "note_search/text_fold.h"
#include "notes_folder/note_paths.h"

namespace tovrin::note_search {

namespace {

constexpr std::string_view kNoteExtensions[] = {"md"};

struct NoteEntry {
  std::string path;
  std::optional<std::string> html;
  NoteToSearch note;
};

std::expected<NoteEntry, std::string> read_entry(const json& value) {
  if (!value.is_object()) return std::unexpected(std::string("each note must be an object"));
  const auto path = value.find("path");
  const auto title = value.find("title");
  const auto updated = value.find("updatedAt");
  const auto html = value.find("html");
  if (path == value.end() || !path->is_string()) return std::unexpected(std::string("a note needs a path"));
  if (title == value.end() || !title->is_string()) return std::unexpected(std::string("a note needs a title"));
  if (updated == value.end() || !updated->is_number()) return std::unexpected(std::string("a note needs updatedAt"));
  const bool has_html = html != value.end() && !html->is_null();
  if (has_html && !html->is_string()) return std::unexpected(std::string("a note's html must be a string"));
  NoteEntry entry;
  entry.path = path->get<std::string>();
  if (has_html) entry.html = html->get<std::string>();
  entry.note.title = utf16_of(title->get<std::string>());
  entry.note.updated_at = updated->get<double>();
  return entry;
}

// The note's HTML from its file; empty when there is none to read. Joined to the folder, a
// relative path passes the same guard as read_notes: "..", links out and other files are refused.
std::string read_html(const std::expected<notes_folder::NotesFolderForReading, std::string>& folder,
                      const std::string& relative) {
  if (!folder || relative.empty() || relative.front() == '/') return {};
  auto opened = folder->open_note_file((folder->root() / relative).native(), kNoteExtensions);
  if (!opened) return {};
  auto bytes = note_library::read_descriptor_bytes(opened->fd, note_library::kMaxNoteBytes);
  ::close(opened->fd);
  return bytes ? std::move(*bytes) : std::string();
}

json snippet_json(const std::optional<Snippet>& snippet) {
  if (!snippet) return nullptr;
  return {{"before", utf8_of(snippet->before)}, {"match", utf8_of(snippet->match)}, {"after", utf8_of(snippet->after)}};
}

}  // namespace

CommandResult search_notes(const Args& args, CommandContext&) {
  const auto query = TOVRIN_TRY(args.string("query"));
  const auto listed =
      TOVRIN_TRY(args.required<json>("notes", [](const json& value) -> std::expected<json, std::string> {
        if (!value.is_array()) return std::unexpected(json_values::invalid_type(value, "a sequence"));
        return value;
      }));
  const auto limit = TOVRIN_TRY(args.u64("limit"));
  if (listed.size() > kMaxNotesPerSearch) return std::unexpected(std::string("Too many notes in one search."));
  std::vector<NoteEntry> entries;
  entries.reserve(listed.size());
  for (const auto& value : listed) {
    auto entry = read_entry(value);
    if (!entry) return std::unexpected(args.invalid("notes", entry.error()));
    entries.push_back(std::move(*entry));
  }
  // One note's text at a time: a batch costs the core no more than its largest note.
  const auto folder = notes_folder::NotesFolderForReading::resolve();
  const SearchWords words = search_words(utf16_of(query));
  std::vector<Ranked> found;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto& entry = entries[i];
    entry.note.text = note_text(entry.html ? *entry.html : read_html(folder, entry.path));
    if (auto one = match_note(entry.note, words)) {
      one->note = i;
      found.push_back({std::move(*one), entry.note.updated_at});
    }
    entry = NoteEntry();
  }
  const std::size_t total = found.size();
  rank(found, static_cast<std::size_t>(limit));
  json results = json::array();
  for (const auto& ranked : found) {
    const Found& one = ranked.found;
    results.push_back({{"note", one.note},
                       {"inTitle", one.in_title},
                       {"snippet", snippet_json(one.snippet)},
                       {"matched", utf8_of(one.matched)}});
  }
  entries = {};
  found = {};
  // The batch's texts passed through this worker thread's own heap, which glibc keeps at its
  // largest: a search of every note would leave each worker that much larger for the run.
  ::malloc_trim(0);
  return json{{"total", total}, {"results", std::move(results)}};
}

}  // namespace tovrin::note_search
