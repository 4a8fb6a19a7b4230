/*
 * Supplies one shared mutex, created on the first call, which C++ makes thread-safe.
 */
#include "note_library/backup_lock.h"

namespace tovrin::note_library {

std::mutex& backup_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace tovrin::note_library
