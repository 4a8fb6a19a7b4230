#pragma once
// A note file's stamp: which file stands at a path and how it was last written (device, inode,
// size and modification time), as one opaque text. The page keeps the stamp of what it last read
// or wrote and hands it back with a save, so that a file another program changed or replaced
// (a rename over it gives another inode) is never overwritten with the page's older copy.
#include <sys/stat.h>

#include <expected>
#include <filesystem>
#include <string>

#include "core/args.h"
#include "core/command.h"

namespace tovrin::note_library {

// save_note's refusal when the file is no longer the one the page knew.
inline constexpr const char* kNoteChangedOutside = "The note file was changed by another program.";

std::string stamp_of(const struct stat& st);
// The stamp of the file at `path`; "" when nothing is there. The error is errno.
std::expected<std::string, int> stamp_at(const std::filesystem::path& path);

// note_file_stamps: the stamp of each note file, null where there is none (or the path is refused).
CommandResult note_file_stamps(const Args& args, CommandContext& ctx);

}  // namespace tovrin::note_library
