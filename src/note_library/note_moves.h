#pragma once
// Renames of notes and of notebook and section folders, in batches, under backup_lock so that no
// batch overlaps a daily backup or a restore.
#include <expected>
#include <filesystem>
#include <string>

#include "core/args.h"
#include "core/command.h"

namespace tovrin::note_library {

inline constexpr std::size_t kMaxMovesPerCall = 500;

struct NoteMove {
  std::string from;
  std::string to;
};

// One move inside `root`: done or nothing to do, else its message.
std::expected<void, std::string> move_note_path(const std::filesystem::path& root, const NoteMove& move);

CommandResult move_note_paths(const Args& args, CommandContext& ctx);

}  // namespace tovrin::note_library
