#pragma once
// The one process-wide lock that orders note and folder move batches, daily backups and restores
// of missing notes, so a backup never copies a notebook half moved. Nothing else takes it: note
// saves, deletes and the other commands may overlap a backup.
#include <mutex>

namespace tovrin::note_library {

std::mutex& backup_lock();

}  // namespace tovrin::note_library
