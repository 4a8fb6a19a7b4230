#pragma once
// The few file calls the backups need, on POSIX: a folder listing that never follows links, file
// metadata, and a copy that keeps the source's modification time. Errors are errno values.
#include <sys/stat.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace tovrin::notes_backup {

enum class EntryKind { Folder, File, Link, Other };

struct FolderEntry {
  std::string name;
  EntryKind kind;
};

// The entries of a folder without "." and "..", judged without following links; nullopt when the
// folder cannot be opened. An entry whose kind cannot be read is left out, and a listing that
// reports an error ends there with what it has read so far.
std::optional<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder);

// Metadata following links (stat) and of the entry itself (lstat); the error is errno.
std::expected<struct stat, int> stat_following(const std::filesystem::path& path);
std::expected<struct stat, int> stat_own(const std::filesystem::path& path);

inline bool same_size_and_time(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

enum class CopyTarget {
  CreateNew,  // the target must not exist (EEXIST otherwise)
  Replace,    // an existing target is replaced whole, never written into
};

// Whether a copy is flushed to the disk before it is put in place, or left to one flush of the
// whole file system by a caller that copies many files (syncfs).
enum class Flush { Each, Later };

// Copies the bytes of a regular file, with its permission bits, and gives the copy the source's
// modification time. The copy is written to a temporary sibling, flushed, and only then linked
// (CreateNew) or renamed (Replace) into place, so the target's name only ever denotes a whole
// copy, and a link or a shared hard link at the target is never written through. The error is
// errno; after a failure the target is unchanged.
std::expected<void, int> copy_file_keeping_time(const std::filesystem::path& source,
                                                const std::filesystem::path& target, CopyTarget mode,
                                                Flush flush = Flush::Each);

// Puts the finished file `temporary` at `target` as `mode` says; the temporary is gone after.
std::expected<void, int> place_file(const std::filesystem::path& temporary, const std::filesystem::path& target,
                                    CopyTarget mode);

// Creates the folder and every missing ancestor; existing folders are no error.
std::expected<void, std::error_code> create_folders(const std::filesystem::path& folder);

// A name for a temporary sibling of `target`, hidden (leading dot) so that no walk of the notes
// or backup folders collects it.
std::filesystem::path temporary_sibling(const std::filesystem::path& target, std::string_view purpose);

// Orders backups and restores between processes, as the in-process backup lock does between
// threads: an exclusive flock on ".lock" in the backups folder (created with it), held until the
// descriptor is closed. Waits as long as another process holds it.
std::expected<platform::UniqueFd, std::string> lock_backups_folder(const std::filesystem::path& backups);

// "<message> (os error N)" for an errno value.
std::string reason(int error_number);

}  // namespace tovrin::notes_backup
