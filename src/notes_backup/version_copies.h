#pragma once
// Per-note version copies: whole copies of a note file kept as "<prefix>-<date>.backup" (then
// ".1.backup", ".2.backup", ...) in a folder of the notes folder, listed newest first, restored
// over the note and renamed from one prefix to another.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::notes_backup {

// The UTC date of a time in milliseconds as YYYY-MM-DD; "unknown-date" for 0 and earlier.
std::string version_date(std::int64_t timestamp_ms);

// The file name without its last extension; a name whose only dot is the first character is its
// own stem.
std::string file_stem(std::string_view file_name);

struct VersionEntry {
  std::string path;
  std::uint64_t modified_ms = 0;
};

// The arguments have passed the guards; `folder` is the checked version folder.
std::expected<std::filesystem::path, std::string> create_version(const std::filesystem::path& note,
                                                                 const std::filesystem::path& folder,
                                                                 std::int64_t timestamp_ms, std::string_view prefix);
std::expected<std::vector<VersionEntry>, std::string> list_versions(const std::filesystem::path& folder,
                                                                    std::string_view name_prefix);
// The version replaces the note through a temporary sibling and a rename, so a failure never
// leaves a half-written note.
std::expected<void, std::string> restore_version(const std::filesystem::path& version,
                                                 const std::filesystem::path& note);
// Renames the versions of `old_prefix` to `new_prefix`. A version whose new name is already taken
// is left as it is and not counted: renaming over it would destroy another version.
std::expected<std::uint32_t, std::string> rename_versions(const std::filesystem::path& folder,
                                                          std::string_view old_prefix, std::string_view new_prefix);

}  // namespace tovrin::notes_backup
