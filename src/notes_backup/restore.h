#pragma once
// Putting missing files back from one day's backup: listed notes, quick notes, settings, the
// library index, the reminders file and the shared images. Nothing existing is ever replaced.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace tovrin::notes_backup {

inline constexpr std::size_t kMaxRestoreNotes = 20000;

struct NoteRestore {
  std::string target;                // relative to the notes folder
  std::vector<std::string> sources;  // relative to the day folder, most preferred first
};
// An object {"target","sources"} or an array [target, sources]; the error is the reader's reason.
std::expected<std::vector<NoteRestore>, std::string> read_note_restores(const json& value);
// An array of arrays of texts.
std::expected<std::vector<std::vector<std::string>>, std::string> read_candidate_lists(const json& value);

struct RestoreCounts {
  std::uint64_t notes = 0;
  std::uint64_t other = 0;
};
json to_json(const RestoreCounts& counts);

// `base` joined with `relative` when the text names a note file below `base`: not empty, no ":",
// an "md" extension, no root, no "..", no leading "."; "/" and "\" both separate. The result is
// built from the plain components, so what was checked is what is opened.
std::optional<std::filesystem::path> checked_backup_relative_path(const std::filesystem::path& base,
                                                                  std::string_view relative);

// The first source that passes the rule and is an existing file (links followed).
std::optional<std::filesystem::path> first_existing_source(const std::filesystem::path& day_folder,
                                                           const std::vector<std::string>& sources);

// Copies `source` to `relative` below `root` when nothing is there. The copy goes to a hidden
// sibling first and is linked into place, which fails when the target appeared in the meantime (a
// note saved by the user): that counts as not copied, and the user's file stays as it is. The
// folders on the way are created without following a link: a target reached through a link is
// not restored either, so nothing is written outside `root`.
std::expected<bool, std::string> restore_file_if_missing(const std::filesystem::path& source,
                                                         const std::filesystem::path& root,
                                                         const std::filesystem::path& relative);

// The body of the restore; the caller holds the backup lock.
std::expected<RestoreCounts, std::string> restore_missing_files(const std::filesystem::path& notes,
                                                                const std::filesystem::path& documents_notes,
                                                                const std::filesystem::path& backups,
                                                                std::string_view day,
                                                                const std::vector<NoteRestore>& list);

// For each note, whether the day holds one of its candidates; all false for a day that is not there.
std::vector<bool> day_has_note_files(const std::filesystem::path& backups, std::string_view day,
                                     const std::vector<std::vector<std::string>>& candidates);

}  // namespace tovrin::notes_backup
