#pragma once
// What a killed or failed write leaves in the folders we write (the notes folder and everything
// below it, the daily backups, the folders the user saved a note to): our temporaries, swept at
// start and after a command that failed, once they are older than the running process.
#include <cstddef>

namespace tovrin::notes_backup {

// Answers how many temporaries were removed.
std::size_t sweep_leftovers();

}  // namespace tovrin::notes_backup
