/*
 * Renames notes and folders inside the notes folder and answers a JSON array with null or a
 * message for each pair, in the order given. The pairs are read and the root is found before the
 * backup lock is taken; the renames then run one after another under it, so a later pair sees what
 * the earlier ones did. A failed pair neither stops nor undoes the others.
 */
#include "note_library/note_moves.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "base/error_or.h"
#include "note_library/file_io.h"
#include "note_library/pair_records.h"
#include "notes_folder/backup_lock.h"
#include "notes_folder/note_paths.h"
#include "notes_folder/notes_folder.h"
#include "platform/os_error.h"
#include "platform/replace_file.h"

namespace tovrin::note_library {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> canonical_form(const fs::path& path) {
  // Given a null buffer, realpath allocates the result itself, so it has to be released with free.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

// A link that leads nowhere counts as absent here; at a target it is left to the no-replace rename
// to refuse.
bool exists_following_links(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string already_exists(const std::string& to) { return fmt::format("{} already exists.", to); }

}  // namespace

std::expected<void, std::string> move_note_path(const fs::path& root, const NoteMove& move) {
  const fs::path source = TOVRIN_TRY(notes_folder::checked_rename_path(root, move.from));
  const fs::path target = TOVRIN_TRY(notes_folder::checked_rename_path(root, move.to));

  struct stat st {};
  // A missing source with nothing at the target is a success that renames nothing. With something
  // at the target it is a clash, so sending a finished move again gets that message.
  if (::lstat(source.c_str(), &st) != 0) {
    if (exists_following_links(target)) return std::unexpected(already_exists(move.to));
    return {};
  }
  if (S_ISLNK(st.st_mode)) return std::unexpected(std::string(notes_folder::kRenameMessage));
  // Anything but a folder must have the extension md before and after, so a rename cannot turn a
  // note into another kind of file.
  if (!S_ISDIR(st.st_mode)) {
    if (notes_folder::lower_extension(source) != "md" || notes_folder::lower_extension(target) != "md") {
      return std::unexpected(std::string(notes_folder::kRenameMessage));
    }
  }

  // A target that is the source itself (a change of letter case on a file system that ignores
  // case) may go on; any other existing target is a clash.
  bool same_entry = false;
  if (exists_following_links(target)) {
    // Paths are compared, not inodes: a second hard link to the same file resolves to its own path
    // and stays a clash.
    auto a = canonical_form(source), b = canonical_form(target);
    if (!a || !b || *a != *b) return std::unexpected(already_exists(move.to));
    same_entry = true;
  }

  if (auto made = create_folders(target.parent_path()); !made) {
    return std::unexpected("Failed to create directory: " + made.error());
  }

  // A target that appears after the checks is not overwritten.
  std::expected<void, int> renamed;
  // The no-replace rename would answer EEXIST for a mere change of letter case, so that one case
  // takes the plain rename.
  if (!same_entry) renamed = platform::rename_no_replace(source, target);
  else if (::rename(source.c_str(), target.c_str()) != 0) renamed = std::unexpected(errno);
  const int error = renamed ? 0 : renamed.error();
  if (error == EEXIST) return std::unexpected(already_exists(move.to));
  if (error != 0) {
    return std::unexpected(fmt::format("Could not rename {}: {}", move.from, platform::os_error_reason(error)));
  }
  return {};
}

CommandResult move_note_paths(const Args& args, CommandContext&) {
  static constexpr PairRecordShape kShape{"NoteMove", "from", "to"};
  auto moves = TOVRIN_TRY(args.required<std::vector<std::pair<std::string, std::string>>>(
      "moves", [](const json& value) { return read_pair_records(value, kShape); }));
  // 500 pairs pass; 501 refuse the whole call before anything is renamed.
  if (moves.size() > kMaxMovesPerCall) return std::unexpected(std::string("Too many renames in one call."));
  auto root = TOVRIN_TRY(notes_folder::notes_folder());

  return notes_folder::with_backup_lock("A backup failed", [&]() -> CommandResult {
    json results = json::array();
    for (auto& [from, to] : moves) {
      auto outcome = move_note_path(root, NoteMove{from, to});
      results.push_back(outcome ? json(nullptr) : json(outcome.error()));
    }
    return results;
  });
}

}  // namespace tovrin::note_library
