/*
 * Stores picture bytes as numbered files in a temporary folder that lasts as long as the process.
 * The bytes' detected type decides whether a file is written and under which extension. The
 * folder's path is shared state behind its own mutex, and a static object's destructor removes the
 * folder at normal exit.
 */
#include "shell/picture_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include <fmt/format.h>

#include "core/image_types.h"
#include "platform/files.h"
#include "platform/os_error.h"

namespace tovrin::shell {

namespace fs = std::filesystem;

std::optional<std::string_view> picture_copy_extension(std::span<const std::uint8_t> bytes) {
  const auto type = image_type_of(bytes);
  if (type == "image/png") return "png";
  if (type == "image/jpeg") return "jpg";
  if (type == "image/gif") return "gif";
  if (type == "image/webp") return "webp";
  return std::nullopt;
}

std::expected<fs::path, std::string> write_picture_copy(const fs::path& folder, std::span<const std::uint8_t> bytes) {
  const auto extension = picture_copy_extension(bytes);
  if (!extension) return std::unexpected(std::string("not a picture the image program can be given"));
  // One counter for the whole process, so concurrent calls try different names.
  static std::atomic<unsigned> next{0};
  for (;;) {
    const fs::path path = folder / fmt::format("picture-{}.{}", ++next, *extension);
    auto created = platform::create_exclusive(path, 0600);
    // A taken name only moves on to the next number; other errors end the attempt.
    if (!created && created.error() == EEXIST) continue;
    if (!created) return std::unexpected(platform::os_error_reason(created.error()));
    // A single write may take only part of the bytes, so the loop continues from what was written.
    for (std::size_t done = 0; done < bytes.size();) {
      const auto wrote = ::write(created->get(), bytes.data() + done, bytes.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        // Read before unlink, which may overwrite errno.
        const std::string reason = platform::last_os_error_reason();
        ::unlink(path.c_str());
        return std::unexpected(reason);
      }
      done += static_cast<std::size_t>(wrote);
    }
    return path;
  }
}

namespace {

// Removes the folder of the copies when the application ends.
struct CopiesFolder {
  std::mutex lock;
  fs::path path;
  ~CopiesFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

CopiesFolder copies;

}  // namespace

std::expected<fs::path, std::string> picture_copies_folder(const fs::path& parent) {
  std::lock_guard held(copies.lock);
  std::error_code ec;
  // symlink_status does not follow links, so a link in the folder's place does not pass for it. If
  // the folder is gone, a new one is made.
  if (!copies.path.empty() && fs::is_directory(fs::symlink_status(copies.path, ec))) return copies.path;
  fs::create_directories(parent, ec);
  // mkdtemp makes the folder owner-only, under a name no other program chose.
  std::string pattern = (parent / "tovrin-pictures-XXXXXX").string();
  // mkdtemp fills in the X characters in place, so `pattern` then holds the real path.
  if (!::mkdtemp(pattern.data())) return std::unexpected(platform::last_os_error_reason());
  copies.path = pattern;
  return copies.path;
}

}  // namespace tovrin::shell
