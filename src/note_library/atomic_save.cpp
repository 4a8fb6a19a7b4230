/*
 * Replaces a note file through the platform's temporary-and-rename support and words its failures
 * for the user. Both functions refuse an unusable name before touching the disk and clear stale
 * temporaries only after the replacement has succeeded. write_file_atomically leaves all steps to
 * one platform call, while write_file_if_unchanged takes them one by one because it has to compare
 * stamps between flush and commit.
 */
#include "note_library/atomic_save.h"

#include <sys/stat.h>

#include "core/path_text.h"
#include "note_library/note_stamps.h"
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

bool valid_name(const fs::path& target) {
  const std::string name = target.filename().native();
  // A path ending in a slash has an empty file name. The last test refuses names that are not
  // valid UTF-8, since lossy_utf8 changes exactly those.
  return !(name.empty() || name == "." || name == ".." || base::lossy_utf8(name) != name);
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const fs::path& target, std::string_view content) {
  if (!valid_name(target)) return std::unexpected(std::string("Invalid note filename"));
  // rename(2) replaces an existing target atomically: readers see the old or the new note, never
  // no note.
  if (auto replaced = platform::replace_file(target, content); !replaced) {
    return std::unexpected(failure_text(replaced.error()));
  }
  platform::remove_stale_temporaries(target.parent_path());
  return {};
}

std::expected<std::string, std::string> write_file_if_unchanged(const fs::path& target, std::string_view content,
                                                                std::string_view expected) {
  if (!valid_name(target)) return std::unexpected(std::string("Invalid note filename"));
  auto file = platform::FileReplacement::begin(target);
  if (!file) return std::unexpected(failure_text(file.error()));
  if (auto written = file->write(content); !written) return std::unexpected(failure_text(written.error()));
  if (auto flushed = file->flush(); !flushed) return std::unexpected(failure_text(flushed.error()));
  // A rename keeps the inode, size and modification time, so this is the stamp the file will have.
  struct stat st {};
  // The stamp has to come from the open descriptor before the commit; a look at the path
  // afterwards could describe a file that someone else had put there.
  if (::fstat(file->fd(), &st) != 0) {
    return std::unexpected(failure_text({platform::ReplaceFailure::Step::Flush, errno}));
  }
  // With "*" the current file is not even looked at. Otherwise a failed stamp read stops the save
  // and is reported as a commit failure, so an unknown state is never overwritten.
  if (expected != "*") {
    auto now = stamp_at(target);
    if (!now) return std::unexpected(failure_text({platform::ReplaceFailure::Step::Commit, now.error()}));
    if (*now != expected) return std::unexpected(std::string(kNoteChangedOutside));
  }
  if (auto committed = file->commit(); !committed) return std::unexpected(failure_text(committed.error()));
  platform::remove_stale_temporaries(target.parent_path());
  return stamp_of(st);
}

}  // namespace tovrin::note_library
