#include "note_paths/note_paths.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "lib/notes_folder.h"

namespace tovrin::note_paths {
namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> refused() { return std::unexpected<std::string>(kGuardMessage); }

// The pieces of a path between "/" separators; empty and "." pieces are dropped. A "\" is an
// ordinary character of a file name here.
std::vector<std::string_view> components(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    auto piece = text.substr(start, end - start);
    if (!piece.empty() && piece != ".") out.push_back(piece);
    start = end + 1;
  }
  return out;
}

// The canonical form of an existing path, following every link; nullopt when it cannot be
// resolved.
std::optional<std::string> canonical(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

bool exists_following_links(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// True when `inner` is `outer` or lies below it, compared component by component, exactly.
bool starts_with_components(std::string_view inner, std::string_view outer) {
  auto a = components(inner), b = components(outer);
  if (a.size() < b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The first piece of a UTF-8 text that is a control character (C0, DEL or C1).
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

}  // namespace

std::expected<fs::path, std::string> checked_notes_path(const fs::path& root, std::string_view candidate,
                                                          bool allow_root) {
  if (candidate.empty() || candidate.find('\0') != std::string_view::npos) return refused();
  if (candidate.front() != '/') return refused();

  auto parts = components(candidate);
  for (auto part : parts) {
    if (part == "..") return refused();
    // Refuses stream-like names such as note.md:x, as on every platform the notes are synced to.
    if (part.find(':') != std::string_view::npos) return refused();
  }

  const std::string root_text = root.native();
  auto root_parts = components(root_text);
  const auto n = root_parts.size(), m = parts.size();
  if (!(m > n || (m == n && allow_root))) return refused();
  for (std::size_t i = 0; i < n; ++i) {
    if (parts[i] != root_parts[i]) return refused();
  }

  // A notes folder that does not exist yet cannot be left through a link: the text checks are
  // the whole check.
  auto canonical_root = canonical(root_text);
  if (!canonical_root) return fs::path(std::string(candidate));

  // The nearest existing ancestor of the candidate (itself first), following links.
  for (std::size_t count = m + 1; count-- > 0;) {
    std::string prefix = "/";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) prefix += '/';
      prefix += parts[i];
    }
    if (!exists_following_links(prefix)) continue;
    auto resolved = canonical(prefix);
    if (!resolved) return refused();
    if (!starts_with_components(*resolved, *canonical_root)) return refused();
    return fs::path(std::string(candidate));
  }
  return fs::path(std::string(candidate));
}

std::string lower_extension(const fs::path& path) {
  auto parts = components(path.native());
  if (parts.empty()) return {};
  auto name = parts.back();
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(name.substr(dot + 1));
  for (auto& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

std::expected<fs::path, std::string> checked_note_file(std::string_view candidate,
                                                         std::span<const std::string_view> allowed) {
  auto root = notes_folder::notes_folder();
  if (!root) return std::unexpected(root.error());
  auto accepted = checked_notes_path(*root, candidate, false);
  if (!accepted) return refused();
  auto ext = lower_extension(*accepted);
  if (ext.empty()) return refused();
  for (auto entry : allowed) {
    if (ext == entry) return accepted;
  }
  return refused();
}

std::expected<fs::path, std::string> checked_note_file(std::string_view candidate,
                                                         std::initializer_list<std::string_view> allowed) {
  return checked_note_file(candidate, std::span<const std::string_view>(allowed.begin(), allowed.size()));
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

}  // namespace tovrin::note_paths
