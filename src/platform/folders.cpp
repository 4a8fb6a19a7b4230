/*
 * Works out the user's folders from environment variables, the password database and the
 * user-dirs.dirs settings file. The profile folder is the base that the other lookups, except the
 * executable's, build or fall back on. The known Documents lookup goes furthest: it locates the
 * settings folder, reads the file under a cap and parses it line by line. No lookup checks that
 * the folder it names exists.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"

namespace tovrin::platform {
namespace fs = std::filesystem;

namespace {

// An empty variable counts as unset, so callers go on to their fallback.
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::optional<fs::path> config_home() {
  // A relative value is ignored, as it would change meaning with the working directory.
  if (auto v = env("XDG_CONFIG_HOME"); v && fs::path(*v).is_absolute()) return fs::path(*v);
  if (auto home = profile_folder()) return *home / ".config";
  return std::nullopt;
}

// One value of user-dirs.dirs: a double-quoted text in which "$HOME" may begin the path.
std::optional<fs::path> parse_user_dir(std::string value, const fs::path& home) {
  // The length check keeps a lone quote from serving as both ends.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  value = value.substr(1, value.size() - 2);
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    unescaped += value[i];
  }
  if (unescaped.starts_with("$HOME")) {
    auto rest = unescaped.substr(5);
    if (!rest.empty() && rest.front() != '/') return std::nullopt;
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    // The leading slashes had to go: joining an absolute path would replace home. With home
    // /home/u, "$HOME/Docs" leaves "Docs" and gives /home/u/Docs.
    return rest.empty() ? home : home / rest;
  }
  if (!unescaped.starts_with('/')) return std::nullopt;
  return fs::path(unescaped);
}

}  // namespace

std::optional<fs::path> profile_folder() {
  if (auto home = env("HOME")) return fs::path(*home);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  // A zero return also covers a user without an entry, so result must be tested too. pw_dir points
  // into buffer and is copied into the path before that goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir &&
      *result->pw_dir) {
    return fs::path(result->pw_dir);
  }
  return std::nullopt;
}

std::optional<fs::path> profile_documents_folder() {
  auto home = profile_folder();
  if (!home) return std::nullopt;
  return *home / "Documents";
}

constexpr std::size_t kMaxUserDirsBytes = 1 << 20;

std::optional<fs::path> known_documents_folder() {
  auto home = profile_folder();
  if (!home) return std::nullopt;
  if (auto config = config_home()) {
    // Read on every use, often on the UI thread: a pipe or a huge file there is no settings file.
    auto text = read_bounded(*config / "user-dirs.dirs", kMaxUserDirsBytes);
    // A failed read becomes an empty stream, so the loop finds nothing and the default below
    // applies.
    std::istringstream in(text ? *text : std::string());
    std::string line;
    std::optional<fs::path> found;
    while (std::getline(in, line)) {
      constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
      auto start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
      // The last assignment wins, as when the file is sourced by a shell.
      if (auto dir = parse_user_dir(line.substr(start + key.size()), *home)) found = dir;
    }
    if (found) return found;
  }
  return *home / "Documents";
}

std::optional<fs::path> local_app_data_folder() {
  if (auto v = env("XDG_DATA_HOME"); v && fs::path(*v).is_absolute()) return fs::path(*v);
  if (auto home = profile_folder()) return *home / ".local" / "share";
  return std::nullopt;
}

std::optional<fs::path> executable_folder() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe.parent_path();
}

}  // namespace tovrin::platform
