#include "note_library/atomic_save.h"

#include "core/path_text.h"
#include "platform/files.h"
#include "platform/replace_file.h"

namespace tovrin::note_library {
namespace fs = std::filesystem;

namespace {

std::string failure_text(const platform::ReplaceFailure& failure) {
  using Step = platform::ReplaceFailure::Step;
  switch (failure.step) {
    case Step::Create: return "Failed to create temporary note file: " + failure.reason();
    case Step::Write: return "Failed to write temporary note file: " + failure.reason();
    case Step::Flush: return "Failed to flush temporary note file: " + failure.reason();
    case Step::Commit: break;
  }
  return "Failed to commit note file: " + failure.reason();
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const fs::path& target, std::string_view content) {
  const std::string name = target.filename().native();
  if (name.empty() || name == "." || name == ".." || base::lossy_utf8(name) != name) {
    return std::unexpected(std::string("Invalid note filename"));
  }
  // rename(2) replaces an existing target atomically: readers see the old or the new note, never
  // no note.
  if (auto replaced = platform::replace_file(target, content); !replaced) {
    return std::unexpected(failure_text(replaced.error()));
  }
  platform::remove_stale_temporaries(target.parent_path());
  return {};
}

}  // namespace tovrin::note_library
