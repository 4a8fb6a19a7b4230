#include "note_library/note_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/error_or.h"
#include "core/dispatcher.h"
#include "core/path_text.h"
#include "note_library/atomic_save.h"
#include "note_library/file_io.h"
#include "note_library/note_stamps.h"
#include "notes_folder/notes_folder.h"

#include "base/utf8.h"
#include "notes_folder/note_paths.h"
#include "platform/os_error.h"

namespace tovrin::note_library {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoteExtensions[] = {"md"};
constexpr std::string_view kNoteOrCopyExtensions[] = {"md", "backup"};

// Guard and read in one: the file that is checked is the file that is read. A guard refusal
// (or a notes-folder failure) comes back as the message, a read failure as its ReadFailure.
struct GuardedRead {
  std::string refusal;
  std::expected<std::string, ReadFailure> text = std::string();
  // The stamp of the file that was read, taken before reading: a write during the read leaves
  // a stamp that no longer matches, so the page reads again rather than miss it.
  std::string stamp = {};
};

GuardedRead read_guarded(const notes_folder::NotesFolderForReading& folder, const std::string& path,
                         std::span<const std::string_view> allowed) {
  auto opened = folder.open_note_file(path, allowed);
  if (!opened) {
    if (!opened.error().message.empty()) return {opened.error().message};
    return {"", std::unexpected(ReadFailure{{platform::ReadFailure::Kind::System, opened.error().error}, false})};
  }
  struct stat st {};
  std::string stamp = ::fstat(opened->fd, &st) == 0 ? stamp_of(st) : std::string();
  auto bytes = read_descriptor_bytes(opened->fd, kMaxNoteBytes);
  ::close(opened->fd);
  if (bytes && !base::is_valid_utf8(*bytes)) return {"", std::unexpected(ReadFailure{{}, true})};
  return {"", std::move(bytes), std::move(stamp)};
}

json entry(const char* status, const char* key = nullptr, std::string value = {}) {
  json out = json::object();
  out["status"] = status;
  if (key) out[key] = std::move(value);
  return out;
}

json read_one(const std::expected<notes_folder::NotesFolderForReading, std::string>& folder, const std::string& path,
              bool with_stamp = false) {
  if (!folder) return entry("error", "error", folder.error());
  auto read = read_guarded(*folder, path, kNoteExtensions);
  if (!read.refusal.empty()) return entry("error", "error", std::move(read.refusal));
  if (read.text) {
    json ok = entry("ok", "content", std::move(*read.text));
    if (with_stamp) ok["stamp"] = std::move(read.stamp);
    return ok;
  }
  if (read.text.error().not_found()) return entry("missing");
  return entry("error", "error", "Failed to read file: " + read.text.error().reason());
}

// The folder that holds a note: the parent of its last name, whatever separators or "." pieces
// follow that name. A plain parent_path() of ".../a.md/" would be a folder named a.md.
fs::path holding_folder(const fs::path& note) {
  std::string text = note.native();
  while (text.size() > 1) {
    if (text.ends_with('/')) {
      text.pop_back();
    } else if (text.ends_with("/.")) {
      text.resize(text.size() - 2);
    } else {
      break;
    }
  }
  return fs::path(text).parent_path();
}

bool is_listed_note_name(std::string_view name) {
  auto dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "md";
}

}  // namespace

CommandResult read_note(const Args& args, CommandContext&) {
  auto path = TOVRIN_TRY(args.string("path"));
  auto folder = TOVRIN_TRY(notes_folder::NotesFolderForReading::resolve());
  auto read = read_guarded(folder, path, kNoteOrCopyExtensions);
  if (!read.refusal.empty()) return std::unexpected(std::move(read.refusal));
  if (!read.text) return std::unexpected("Failed to read file: " + read.text.error().reason());
  return json(std::move(*read.text));
}

CommandResult read_notes(const Args& args, CommandContext&) {
  auto paths = TOVRIN_TRY(args.strings("paths"));
  if (paths.size() > kMaxNotesPerRead) return std::unexpected(std::string("Too many notes in one read."));
  // One view of the notes folder serves the whole batch; every path is still checked on its own.
  const auto folder = notes_folder::NotesFolderForReading::resolve();
  json results = json::array();
  for (const auto& path : paths) results.push_back(read_one(folder, path));
  return results;
}

CommandResult read_notes_relative(const Args& args, CommandContext&) {
  auto paths = TOVRIN_TRY(args.strings("paths"));
  const bool stamps = TOVRIN_TRY(args.optional<bool>("stamps", json_values::read_bool)).value_or(false);
  if (paths.size() > kMaxNotesPerRead) return std::unexpected(std::string("Too many notes in one read."));
  const auto folder = notes_folder::NotesFolderForReading::resolve();
  json results = json::array();
  for (const auto& relative : paths) {
    // Joined to the folder, the path passes the same guard as an absolute one: "..", links out
    // and names that are no note are refused there.
    if (relative.empty() || relative.front() == '/') {
      results.push_back(entry("error", "error", notes_folder::kGuardMessage));
      continue;
    }
    results.push_back(read_one(folder, folder ? (folder->root() / relative).native() : relative, stamps));
  }
  return results;
}

CommandResult save_note(const Args& text_args, CommandContext& ctx) {
  // Read from the request's text: a request longer than the largest note with its path is refused
  // by its length, before a parse of it takes seconds and several times its size in memory.
  if (ctx.request.args_text && ctx.request.args_text->size() > kMaxNoteBytes + kNoteRequestAllowance) {
    return std::unexpected(std::string(kNoteTooLarge));
  }
  static constexpr CommandEntry kParsed{"save_note", Mode::Pool, "", save_note, "", false};
  auto parsed = TOVRIN_TRY(parse_request_text(ctx.request, kParsed));
  const Args parsed_args(parsed ? *parsed : ctx.request);
  const Args& args = parsed ? parsed_args : text_args;
  auto path = TOVRIN_TRY(args.string("path"));
  auto content = TOVRIN_TRY(args.string("content"));
  auto expected = TOVRIN_TRY(args.optional_string("expected"));
  auto accepted = TOVRIN_TRY(notes_folder::checked_note_file(path, {"md"}));
  // A note the reads refuse would be saved only to be lost at the next start.
  if (content.size() > kMaxNoteBytes) return std::unexpected(std::string(kNoteTooLarge));
  if (auto made = create_folders(holding_folder(accepted)); !made) {
    return std::unexpected("Failed to create directory: " + made.error());
  }
  if (expected) return json(TOVRIN_TRY(write_file_if_unchanged(accepted, content, *expected)));
  TOVRIN_TRY(write_file_atomically(accepted, content));
  return json(nullptr);
}

CommandResult delete_note(const Args& args, CommandContext&) {
  auto path = TOVRIN_TRY(args.string("path"));
  auto accepted = TOVRIN_TRY(notes_folder::checked_note_file(path, {"md", "backup"}));
  // unlink(2) never removes a folder, which is what a note path naming one should get.
  if (::unlink(accepted.c_str()) != 0) {
    return std::unexpected("Failed to delete file: " + platform::last_os_error_reason());
  }
  return json(nullptr);
}

CommandResult list_notes(const Args& args, CommandContext&) {
  auto directory = TOVRIN_TRY(args.string("directory"));
  auto root = TOVRIN_TRY(notes_folder::notes_folder());
  auto accepted = TOVRIN_TRY(notes_folder::checked_notes_path(root, directory, true));

  struct stat st {};
  if (::stat(accepted.c_str(), &st) != 0) return json::array();
  std::error_code ec;
  fs::directory_iterator it(accepted, ec);
  if (ec) return std::unexpected("Failed to read directory: " + platform::os_error_reason(ec));

  const std::string& given = directory;
  const bool ends_in_separator = !given.empty() && (given.back() == '/' || given.back() == '\\');
  std::vector<std::string> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected("Failed to read entry: " + platform::os_error_reason(ec));
    const std::string name = it->path().filename().native();
    if (!is_listed_note_name(name)) continue;
    std::string full = ends_in_separator ? given + name : given + "/" + name;
    if (base::lossy_utf8(full) != full) continue;
    entries.push_back(std::move(full));
  }
  if (ec) return std::unexpected("Failed to read entry: " + platform::os_error_reason(ec));
  std::sort(entries.begin(), entries.end());
  json out = json::array();
  for (auto& e : entries) out.push_back(std::move(e));
  return out;
}

}  // namespace tovrin::note_library
