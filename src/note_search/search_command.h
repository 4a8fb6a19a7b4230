#pragma once
// The command behind Find in all notes: the page names the notes to search (a batch at a time) and
// the core reads their files, so the page holds no copy of every note's text.
#include "core/args.h"
#include "core/command.h"

namespace tovrin::note_search {

inline constexpr std::size_t kMaxNotesPerSearch = 500;

// Arguments: `query`; `notes`, each {path (relative to the notes folder), title, updatedAt, and
// html when the page holds text not yet saved}; `limit`. Answers {total, results: [{note (its place
// in `notes`), inTitle, snippet ({before, match, after} or null), matched}]}. A note whose file
// cannot be read is searched by its title.
CommandResult search_notes(const Args& args, CommandContext& ctx);

}  // namespace tovrin::note_search
