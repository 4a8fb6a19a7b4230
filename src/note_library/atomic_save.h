#pragma once
// Replacing a whole file so that it is never half written and never absent: the content goes to
// a temporary sibling (platform::temporary_name, created exclusively), is flushed, and is renamed
// over the target, which rename(2) does atomically; then the folder is flushed so the rename
// survives a crash, and temporaries a crash left there more than a day ago are removed.
// The caller has checked the path and created the folder. Errors name a "note file" whatever the
// file is: "Invalid note filename", "Failed to create temporary note file: {}",
// "Failed to write temporary note file: {}", "Failed to flush temporary note file: {}",
// "Failed to commit note file: {}". After a failure the target is unchanged and the temporary
// sibling removed.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovrin::note_library {

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view content);

// The same, but only over the file whose stamp (note_stamps.h) is `expected`: "" when no file may
// stand there, "*" for whatever does. The check is made at the last moment, after the new bytes
// are flushed and right before the rename. A file that is no longer the expected one stays as it
// is and the answer is kNoteChangedOutside; otherwise the answer is the stamp of the new file.
std::expected<std::string, std::string> write_file_if_unchanged(const std::filesystem::path& target,
                                                                std::string_view content, std::string_view expected);

}  // namespace tovrin::note_library
