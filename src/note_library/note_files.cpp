#include "note_library/note_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "lib/notes_folder.h"
#include "lib/path_text.h"
#include "note_library/atomic_save.h"
#include "note_library/file_io.h"
#include "note_paths/note_paths.h"
#include "platform/os_error.h"

namespace tovrin::note_library {
namespace fs = std::filesystem;

namespace {

json read_one(const std::string& path) {
  auto accepted = note_paths::checked_note_file(path, {"md"});
  if (!accepted) return json{{"status", "error"}, {"error", accepted.error()}};
  auto text = read_text_file(*accepted);
  if (text) return json{{"status", "ok"}, {"content", std::move(*text)}};
  if (text.error().not_found()) return json{{"status", "missing"}};
  return json{{"status", "error"}, {"error", "Failed to read file: " + text.error().reason()}};
}

bool is_listed_note_name(std::string_view name) {
  auto dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "md";
}

}  // namespace

CommandResult read_note(const Args& args, CommandContext&) {
  auto path = args.string("path");
  if (!path) return std::unexpected(path.error());
  auto accepted = note_paths::checked_note_file(*path, {"md", "backup"});
  if (!accepted) return std::unexpected(accepted.error());
  auto text = read_text_file(*accepted);
  if (!text) return std::unexpected("Failed to read file: " + text.error().reason());
  return json(std::move(*text));
}

CommandResult read_notes(const Args& args, CommandContext&) {
  auto paths = args.strings("paths");
  if (!paths) return std::unexpected(paths.error());
  if (paths->size() > kMaxNotesPerRead) return std::unexpected(std::string("Too many notes in one read."));
  json results = json::array();
  for (const auto& path : *paths) results.push_back(read_one(path));
  return results;
}

CommandResult save_note(const Args& args, CommandContext&) {
  auto path = args.string("path");
  if (!path) return std::unexpected(path.error());
  auto content = args.string("content");
  if (!content) return std::unexpected(content.error());
  auto accepted = note_paths::checked_note_file(*path, {"md"});
  if (!accepted) return std::unexpected(accepted.error());
  if (auto made = create_folders(accepted->parent_path()); !made) {
    return std::unexpected("Failed to create directory: " + made.error());
  }
  if (auto saved = write_file_atomically(*accepted, *content); !saved) return std::unexpected(saved.error());
  return json(nullptr);
}

CommandResult delete_note(const Args& args, CommandContext&) {
  auto path = args.string("path");
  if (!path) return std::unexpected(path.error());
  auto accepted = note_paths::checked_note_file(*path, {"md", "backup"});
  if (!accepted) return std::unexpected(accepted.error());
  // unlink(2) never removes a folder, which is what a note path naming one should get.
  if (::unlink(accepted->c_str()) != 0) {
    return std::unexpected("Failed to delete file: " + platform::last_os_error_reason());
  }
  return json(nullptr);
}

CommandResult list_notes(const Args& args, CommandContext&) {
  auto directory = args.string("directory");
  if (!directory) return std::unexpected(directory.error());
  auto root = notes_folder::notes_folder();
  if (!root) return std::unexpected(root.error());
  auto accepted = note_paths::checked_notes_path(*root, *directory, true);
  if (!accepted) return std::unexpected(accepted.error());

  struct stat st {};
  if (::stat(accepted->c_str(), &st) != 0) return json::array();
  std::error_code ec;
  fs::directory_iterator it(*accepted, ec);
  if (ec) return std::unexpected("Failed to read directory: " + platform::os_error_reason(ec));

  const std::string& given = *directory;
  const bool ends_in_separator = !given.empty() && (given.back() == '/' || given.back() == '\\');
  std::vector<std::string> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected("Failed to read entry: " + platform::os_error_reason(ec));
    const std::string name = it->path().filename().native();
    if (!is_listed_note_name(name)) continue;
    std::string full = ends_in_separator ? given + name : given + "/" + name;
    if (lossy_utf8(full) != full) continue;
    entries.push_back(std::move(full));
  }
  if (ec) return std::unexpected("Failed to read entry: " + platform::os_error_reason(ec));
  std::sort(entries.begin(), entries.end());
  json out = json::array();
  for (auto& e : entries) out.push_back(std::move(e));
  return out;
}

}  // namespace tovrin::note_library
