#pragma once
// When the notes root vanishes while Tovrin runs, the page writes what it holds back into the root;
// these commands say where the old root went (when it was renamed beside itself), bring back from
// there the pictures the notes show, and open it for the user.
#include "core/args.h"
#include "core/command.h"

namespace tovrin::note_library {

// {names: picture file names} → {movedTo: the old root or null, missing: the names neither in the
// root nor brought back}.
CommandResult restore_vanished_pictures(const Args& args, CommandContext& ctx);
// Opens the folder the root was renamed to; fails when it is not known.
CommandResult open_moved_notes_folder(const Args& args, CommandContext& ctx);

}  // namespace tovrin::note_library
