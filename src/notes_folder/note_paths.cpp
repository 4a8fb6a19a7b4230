#include "notes_folder/note_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/error_or.h"
#include "notes_folder/notes_folder.h"
#include "platform/files.h"

namespace tovrin::notes_folder {
namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> refused() { return std::unexpected<std::string>(kGuardMessage); }

// The pieces of a path between "/" separators, empty and "." pieces dropped; a "\" is an
// ordinary character of a file name here.
std::vector<std::string_view> components(std::string_view text) { return platform::path_components(text); }

// The canonical form of what an open descriptor refers to, as the kernel names it; realpath(3)
// of `path` when /proc is not there.
std::optional<std::string> canonical_of_descriptor(int fd, const std::string& path) {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  ssize_t n = ::readlink(link, target, sizeof target);
  if (n > 0 && n < static_cast<ssize_t>(sizeof target) && target[0] == '/') {
    return std::string(target, static_cast<std::size_t>(n));
  }
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

// The canonical form of an existing path, following every link; nullopt when it cannot be
// opened (missing, a dangling link, not reachable) or resolved. One open and one readlink, where
// realpath(3) reads every component.
std::optional<std::string> canonical(const std::string& path) {
  int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto resolved = canonical_of_descriptor(fd, path);
  ::close(fd);
  return resolved;
}

bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // U+0080 to U+009F are encoded as C2 80 to C2 9F.
    if (c == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

// The checks that need no disk: the candidate's text, and its components against the root's.
bool passes_text_checks(const std::vector<std::string_view>& root_parts, std::string_view candidate, bool allow_root,
                        std::vector<std::string_view>& parts) {
  if (candidate.empty() || candidate.find('\0') != std::string_view::npos) return false;
  if (candidate.front() != '/') return false;
  parts = components(candidate);
  for (auto part : parts) {
    if (part == "..") return false;
    // Refuses stream-like names such as note.md:x, as on every platform the notes are synced to.
    if (part.find(':') != std::string_view::npos) return false;
  }
  const auto n = root_parts.size(), m = parts.size();
  if (!(m > n || (m == n && allow_root))) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (parts[i] != root_parts[i]) return false;
  }
  return true;
}

// The nearest existing ancestor of the candidate (itself first, links followed) must lie inside
// the canonical root. When nothing on the way exists, there is no link to leave through.
bool stays_inside(const std::vector<std::string_view>& parts, const std::string& canonical_root) {
  for (std::size_t count = parts.size() + 1; count-- > 0;) {
    std::string prefix = "/";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) prefix += '/';
      prefix += parts[i];
    }
    int fd = ::open(prefix.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) continue;  // missing or unreadable: one level up
    auto resolved = canonical_of_descriptor(fd, prefix);
    ::close(fd);
    return resolved && platform::is_inside(*resolved, canonical_root);
  }
  return true;
}

std::string lower_extension_of(std::string_view path);

bool has_allowed_extension(std::string_view path, std::span<const std::string_view> allowed) {
  auto ext = lower_extension_of(path);
  if (ext.empty()) return false;
  for (auto entry : allowed) {
    if (ext == entry) return true;
  }
  return false;
}

}  // namespace

std::expected<fs::path, std::string> checked_notes_path(const fs::path& root, std::string_view candidate,
                                                        bool allow_root) {
  std::vector<std::string_view> parts;
  if (!passes_text_checks(components(root.native()), candidate, allow_root, parts)) return refused();
  // A notes folder that does not exist yet cannot be left through a link: the text checks are
  // the whole check.
  auto canonical_root = canonical(root.native());
  if (!canonical_root) return fs::path(std::string(candidate));
  if (!stays_inside(parts, *canonical_root)) return refused();
  return fs::path(std::string(candidate));
}

std::string lower_extension(const fs::path& path) { return lower_extension_of(path.native()); }

namespace {

std::string lower_extension_of(std::string_view path) {
  auto end = path.size();
  // The last component: trailing separators and "." pieces are not names.
  std::string_view name;
  while (end > 0) {
    auto slash = path.rfind('/', end - 1);
    auto start = slash == std::string_view::npos ? 0 : slash + 1;
    name = path.substr(start, end - start);
    if (!name.empty() && name != ".") break;
    name = {};
    if (slash == std::string_view::npos) break;
    end = slash;
  }
  if (name.empty()) return {};
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(name.substr(dot + 1));
  for (auto& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

}  // namespace

std::expected<fs::path, std::string> checked_note_file(std::string_view candidate,
                                                       std::span<const std::string_view> allowed) {
  auto root = TOVRIN_TRY(notes_folder::notes_folder());
  auto accepted = checked_notes_path(root, candidate, false);
  if (!accepted) return refused();
  if (!has_allowed_extension(accepted->native(), allowed)) return refused();
  return accepted;
}

std::expected<fs::path, std::string> checked_note_file(std::string_view candidate,
                                                       std::initializer_list<std::string_view> allowed) {
  return checked_note_file(candidate, std::span<const std::string_view>(allowed.begin(), allowed.size()));
}

std::expected<NotesFolderForReading, std::string> NotesFolderForReading::resolve() {
  auto root = TOVRIN_TRY(notes_folder::notes_folder());
  int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return NotesFolderForReading(std::move(root), fd);
}

NotesFolderForReading::NotesFolderForReading(fs::path root, int root_fd)
    : root_(std::move(root)), root_parts_(components(root_.native())), root_fd_(root_fd) {}

NotesFolderForReading::NotesFolderForReading(NotesFolderForReading&& other) noexcept
    : root_(std::move(other.root_)),
      root_parts_(components(root_.native())),
      root_fd_(std::exchange(other.root_fd_, -1)) {}

NotesFolderForReading::~NotesFolderForReading() {
  if (root_fd_ >= 0) ::close(root_fd_);
}

std::expected<OpenedNoteFile, OpenFailure> NotesFolderForReading::open_note_file(
    std::string_view candidate, std::span<const std::string_view> allowed) const {
  std::vector<std::string_view> parts;
  if (!passes_text_checks(root_parts_, candidate, false, parts) || !has_allowed_extension(candidate, allowed)) {
    return std::unexpected(OpenFailure{kGuardMessage, 0});
  }
  fs::path path{std::string(candidate)};
  if (root_fd_ >= 0) {
    // The usual case in one call: the kernel resolves the path below the notes folder and
    // refuses to leave it. A link that leaves it (EXDEV) or an unusual failure is judged by the
    // full check below.
    std::string relative;
    const std::size_t n = root_parts_.size();
    for (std::size_t i = n; i < parts.size(); ++i) {
      if (i > n) relative += '/';
      relative += parts[i];
    }
    auto fd = platform::open_beneath(root_fd_, relative);
    if (fd) return OpenedNoteFile{fd->release(), std::move(path)};
    if (fd.error() == ENOENT || fd.error() == ENOTDIR) return std::unexpected(OpenFailure{"", fd.error()});
  }
  // Judged before it is opened: opening a device or a file outside that a link leads to can
  // itself have effects. A path that may not be read at all is refused as such, whether it
  // exists or not.
  if (!checked_notes_path(root_, candidate, false)) return std::unexpected(OpenFailure{kGuardMessage, 0});
  // Non-blocking, so that a named pipe cannot hold the command before it is judged; reads of
  // regular files are not affected.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(OpenFailure{"", errno});
  if (auto canonical_root = canonical(root_.native())) {
    auto resolved = canonical_of_descriptor(fd, path.native());
    if (!resolved || !platform::is_inside(*resolved, *canonical_root)) {
      ::close(fd);
      return std::unexpected(OpenFailure{kGuardMessage, 0});
    }
  }
  return OpenedNoteFile{fd, std::move(path)};
}

std::expected<fs::path, std::string> checked_rename_path(const fs::path& root, std::string_view relative) {
  const auto rename_refused = std::unexpected<std::string>(kRenameMessage);
  if (relative.empty() || relative.find('\\') != std::string_view::npos) return rename_refused;
  std::size_t start = 0;
  while (start <= relative.size()) {
    auto end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    auto part = relative.substr(start, end - start);
    if (part.empty() || part.front() == '.' || !checked_name_part(part)) return rename_refused;
    start = end + 1;
  }
  std::string joined = root.native();
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += relative;
  return checked_notes_path(root, joined, true);
}

std::expected<std::string, std::string> checked_name_part(std::string_view part) {
  if (part.find("..") != std::string_view::npos) return refused();
  if (has_control_character(part)) return refused();
  if (part.find_first_of("\"*/:<>?\\|") != std::string_view::npos) return refused();
  return std::string(part);
}

}  // namespace tovrin::notes_folder
