/*
 * Reads restore requests from JSON and copies files out of one day's backup to places where
 * nothing stands yet. restore_missing_files checks the day, locks the backups folder and then
 * makes four passes: the listed notes, the day's other files, the reminders and the image pool.
 * Each pass goes through restore_file_if_missing, where false means skipped and an error ends the
 * whole restore. day_has_note_files chooses sources by the same rule as the first pass, so both
 * look for the same files.
 */
#include "notes_backup/restore.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/error_or.h"
#include "core/json_values.h"
#include "core/path_text.h"
#include "notes_backup/daily_backup.h"
#include "notes_backup/file_ops.h"
#include "platform/files.h"
#include "platform/os_error.h"

namespace tovrin::notes_backup {
namespace fs = std::filesystem;

namespace {

constexpr const char* kRecord = "struct NoteRestore";

// In an object the fields are found by name, other keys are ignored, and a missing `target` is
// reported before a missing `sources`.
std::expected<NoteRestore, std::string> read_note_restore(const json& value) {
  NoteRestore out;
  if (value.is_object()) {
    auto target = value.find("target");
    if (target == value.end()) return std::unexpected("missing field `target`");
    auto sources = value.find("sources");
    if (sources == value.end()) return std::unexpected("missing field `sources`");
    auto t = TOVRIN_TRY(json_values::read_string(*target));
    auto s = TOVRIN_TRY(json_values::read_string_list(*sources));
    return NoteRestore{std::move(t), std::move(s)};
  }
  if (value.is_array()) {
    // In an array the position decides, so the length must match exactly: three elements give
    // "invalid length 3, expected struct NoteRestore with 2 elements".
    if (value.size() != 2) {
      return std::unexpected(fmt::format("invalid length {}, expected {} with 2 elements", value.size(), kRecord));
    }
    auto t = TOVRIN_TRY(json_values::read_string(value[0]));
    auto s = TOVRIN_TRY(json_values::read_string_list(value[1]));
    return NoteRestore{std::move(t), std::move(s)};
  }
  return std::unexpected(json_values::invalid_type(value, kRecord));
}

// A path that cannot be examined counts as no file, so callers move on to the next candidate
// instead of failing.
bool is_existing_file(const fs::path& path) {
  auto st = stat_following(path);
  return st && S_ISREG(st->st_mode);
}

bool is_existing_folder(const fs::path& path) {
  auto st = stat_following(path);
  return st && S_ISDIR(st->st_mode);
}

}  // namespace

// All or nothing: the first bad record fails the whole list, so no restore starts from half a
// request.
std::expected<std::vector<NoteRestore>, std::string> read_note_restores(const json& value) {
  if (!value.is_array()) return std::unexpected(json_values::invalid_type(value, "a sequence"));
  std::vector<NoteRestore> out;
  out.reserve(value.size());
  for (const auto& element : value) {
    auto record = TOVRIN_TRY(read_note_restore(element));
    out.push_back(std::move(record));
  }
  return out;
}

// An empty inner list is kept, since day_has_note_files answers by position.
std::expected<std::vector<std::vector<std::string>>, std::string> read_candidate_lists(const json& value) {
  if (!value.is_array()) return std::unexpected(json_values::invalid_type(value, "a sequence"));
  std::vector<std::vector<std::string>> out;
  out.reserve(value.size());
  for (const auto& element : value) {
    auto list = TOVRIN_TRY(json_values::read_string_list(element));
    out.push_back(std::move(list));
  }
  return out;
}

json to_json(const RestoreCounts& counts) {
  json out = json::object();
  out["notes"] = counts.notes;
  out["other"] = counts.other;
  return out;
}

std::optional<fs::path> checked_backup_relative_path(const fs::path& base, std::string_view relative) {
  if (relative.empty() || relative.find(':') != std::string_view::npos) return std::nullopt;
  if (relative.front() == '/' || relative.front() == '\\') return std::nullopt;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  bool first = true;
  // For "a/b.md" the parts are [0,1) and [2,6); start then becomes 7, past the size of 6, and the
  // loop ends. Doubled or trailing separators give empty parts, which are skipped.
  while (start <= relative.size()) {
    auto end = relative.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = relative.size();
    auto part = relative.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (part == "..") return std::nullopt;
    if (part == ".") {
      // `first` holds until a real component is stored: "./a.md" is refused, while "a/./b.md"
      // becomes "a/b.md".
      if (first) return std::nullopt;
      continue;
    }
    first = false;
    parts.push_back(part);
  }
  if (parts.empty()) return std::nullopt;
  if (!has_md_extension(std::string(parts.back()))) return std::nullopt;
  fs::path joined = base;
  for (auto part : parts) joined /= std::string(part);
  return joined;
}

// The order of `sources` is the preference. A source that breaks the path rule is passed over like
// one that does not exist.
std::optional<fs::path> first_existing_source(const fs::path& day_folder, const std::vector<std::string>& sources) {
  for (const auto& source : sources) {
    auto path = checked_backup_relative_path(day_folder, source);
    if (path && is_existing_file(*path)) return path;
  }
  return std::nullopt;
}

std::expected<bool, std::string> restore_file_if_missing(const fs::path& source, const fs::path& root,
                                                         const fs::path& relative) {
  // Used only for the error texts; the file itself is written through the opened folder below.
  const fs::path target = root / relative;
  auto folder = platform::open_folder_beneath(root, relative.parent_path(), true);
  if (!folder) {
    // A link on the way: the copy would land elsewhere, so it is not made.
    if (folder.error() == ELOOP || folder.error() == EXDEV) return false;
    return std::unexpected(
        fmt::format("Could not create {}: {}", path_to_text(target.parent_path()), reason(folder.error())));
  }
  // Placed in the folder that was opened, whatever is renamed or linked in its place meanwhile.
  const fs::path placed = platform::descriptor_path(*folder) / relative.filename();
  if (stat_own(placed)) return false;
  auto copy = copy_file_keeping_time(source, placed, CopyTarget::CreateNew);
  // Something took the name after the check above. The answer is the same as if it had been there
  // from the start.
  if (!copy && copy.error() == EEXIST) return false;
  if (!copy)
    return std::unexpected(fmt::format("Could not restore {}: {}", path_to_text(target), reason(copy.error())));
  // This path still goes through the descriptor, so `folder` must stay open until here.
  platform::remove_stale_temporaries(placed.parent_path());
  return true;
}

std::expected<RestoreCounts, std::string> restore_missing_files(const fs::path& notes, const fs::path& documents_notes,
                                                                const fs::path& backups, std::string_view day,
                                                                const std::vector<NoteRestore>& list) {
  const auto day_folder = backups / std::string(day);
  // The name is checked first, so a text that is not a day name never reaches the file system.
  if (!is_backup_day_name(day) || !is_existing_folder(day_folder)) {
    return std::unexpected("That backup no longer exists.");
  }
  // Kept in a variable up to the return, so that it spans all four passes and not just this line.
  auto held = TOVRIN_TRY(lock_backups_folder(backups));
  RestoreCounts counts;

  for (const auto& entry : list) {
    auto target = checked_backup_relative_path(notes, entry.target);
    if (!target) continue;
    auto source = first_existing_source(day_folder, entry.sources);
    if (!source) continue;
    // The checked path is split again into root and remainder, because the folders are opened step
    // by step below the root: "/n/a/b.md" under "/n" gives "a/b.md". An error here leaves the
    // files already copied in place; a second run finds them and skips them.
    auto copied = TOVRIN_TRY(restore_file_if_missing(*source, notes, target->lexically_relative(notes)));
    if (copied) ++counts.notes;
  }

  const auto files = collect_backup_files(day_folder);
  for (const auto& relative : files) {
    const bool quick_note = *relative.begin() == ".quick-notes";
    // Ordinary notes come back only through `list`, where the caller chose the target. So "a/b.md"
    // is skipped here, while ".quick-notes/x.md" is copied and counted as a note, and a file
    // without the note extension counts as other.
    if (!quick_note && has_md_extension(relative)) continue;
    auto copied = TOVRIN_TRY(restore_file_if_missing(day_folder / relative, notes, relative));
    if (copied) ++(quick_note ? counts.notes : counts.other);
  }

  // This goes below documents_notes, not notes. Should both be one folder and the file already be
  // back, the call finds it and nothing is counted twice.
  const fs::path reminders = fs::path(".reminders") / "reminders.json";
  if (is_existing_file(day_folder / reminders)) {
    auto copied = TOVRIN_TRY(restore_file_if_missing(day_folder / reminders, documents_notes, reminders));
    if (copied) ++counts.other;
  }

  // The pool lies beside the day folders, so its images are put back whichever day was asked for.
  // A pool that cannot be listed is passed over without failing the restore.
  if (auto images = list_folder(backups / kImagesPool)) {
    for (const auto& image : *images) {
      if (image.kind != EntryKind::File) continue;
      auto copied = TOVRIN_TRY(restore_file_if_missing(backups / kImagesPool / image.name, documents_notes,
                                                       fs::path(".assets") / image.name));
      if (copied) ++counts.other;
    }
  }
  return counts;
}

std::vector<bool> day_has_note_files(const fs::path& backups, std::string_view day,
                                     const std::vector<std::vector<std::string>>& candidates) {
  // Sized before the day is checked, so the caller gets one answer per candidate list even when
  // the day is not there.
  std::vector<bool> out(candidates.size(), false);
  const auto day_folder = backups / std::string(day);
  if (!is_backup_day_name(day) || !is_existing_folder(day_folder)) return out;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    out[i] = first_existing_source(day_folder, candidates[i]).has_value();
  return out;
}

}  // namespace tovrin::notes_backup
