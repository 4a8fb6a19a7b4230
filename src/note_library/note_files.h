#pragma once
// The plain file commands on notes: read one or a batch, save, delete, list a folder. Every path
// passes the note path guard first; the note's bytes are stored and returned as given.
#include "core/args.h"
#include "core/command.h"

namespace tovrin::note_library {

inline constexpr std::size_t kMaxNotesPerRead = 500;

CommandResult read_note(const Args& args, CommandContext& ctx);
CommandResult read_notes(const Args& args, CommandContext& ctx);
// read_notes for paths relative to the notes folder ("Notebook/Section/day/name.md"), so a caller
// need not know where the folder is; a path that is absolute or leaves the folder is refused.
CommandResult read_notes_relative(const Args& args, CommandContext& ctx);
CommandResult save_note(const Args& args, CommandContext& ctx);
CommandResult delete_note(const Args& args, CommandContext& ctx);
CommandResult list_notes(const Args& args, CommandContext& ctx);

}  // namespace tovrin::note_library
