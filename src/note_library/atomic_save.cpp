#include "note_library/atomic_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/path_text.h"
#include "platform/files.h"
#include "platform/os_error.h"

namespace tovrin::note_library {
namespace fs = std::filesystem;

namespace {

// Writes everything, retrying interrupted writes; the error is the reason text.
std::expected<void, std::string> write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(platform::last_os_error_reason());
    }
    if (n == 0) return std::unexpected(std::string("failed to write whole buffer"));
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Makes a finished rename durable. The new content is already in place when this runs, so a
// failure here is not reported.
void flush_folder(const fs::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const fs::path& target, std::string_view content) {
  const std::string name = target.filename().native();
  if (name.empty() || name == "." || name == ".." || lossy_utf8(name) != name) {
    return std::unexpected(std::string("Invalid note filename"));
  }
  const fs::path folder = target.parent_path();
  const fs::path temporary = folder / platform::temporary_name(name);

  auto created = platform::create_exclusive(temporary);
  if (!created)
    return std::unexpected("Failed to create temporary note file: " + platform::os_error_reason(created.error()));
  int fd = created->release();

  auto fail = [&](std::string message) -> std::expected<void, std::string> {
    ::close(fd);
    ::unlink(temporary.c_str());
    return std::unexpected(std::move(message));
  };

  if (auto written = write_all(fd, content); !written) {
    return fail("Failed to write temporary note file: " + written.error());
  }
  if (::fsync(fd) != 0) return fail("Failed to flush temporary note file: " + platform::last_os_error_reason());
  // rename(2) replaces an existing target atomically: readers see the old or the new note, never
  // no note.
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    return fail("Failed to commit note file: " + platform::last_os_error_reason());
  }
  ::close(fd);
  flush_folder(folder);
  platform::remove_stale_temporaries(folder);
  return {};
}

}  // namespace tovrin::note_library
