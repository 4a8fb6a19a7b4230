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

}  // namespace tovrin::note_library
