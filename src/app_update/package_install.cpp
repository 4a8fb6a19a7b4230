#include "app_update/package_install.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "base/error_or.h"
#include "platform/replace_file.h"

extern char** environ;

namespace tovrin::app_update {

namespace {

namespace fs = std::filesystem;

// pkexec's answers when the password was not given or not accepted.
constexpr int kNotAuthorised = 126;
constexpr int kAuthenticationFailed = 127;

std::string failure(std::string_view what, int error) { return fmt::format("{}: {}", what, std::strerror(error)); }

// A folder only this user can enter, so nothing can change the package between the signature
// check and its install.
std::expected<fs::path, std::string> private_folder() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "tovrin-update-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return std::unexpected(failure("the update could not be written", errno));
  return fs::path(pattern);
}

// Runs the program with these arguments (no shell) and answers its exit status.
std::expected<int, std::string> run(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (const int error = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ); error != 0) {
    return std::unexpected(failure("the package manager could not be started", error));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(failure("the package manager could not be followed", errno));
  }
  if (!WIFEXITED(status)) return std::unexpected(std::string("the package manager stopped abnormally"));
  return WEXITSTATUS(status);
}

}  // namespace

std::optional<fs::path> find_program(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "/usr/bin:/bin";
  while (true) {
    const auto colon = folders.find(':');
    const fs::path folder(folders.substr(0, colon));
    // A relative entry would depend on the current folder.
    if (folder.is_absolute()) {
      const fs::path candidate = folder / name;
      struct stat st {};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (colon == std::string_view::npos) return std::nullopt;
    folders.remove_prefix(colon + 1);
  }
}

std::expected<PackageHandoff, std::string> hand_package_to_system(
    std::span<const std::uint8_t> verified,
    const std::function<std::expected<void, std::string>(const std::string&)>& open_with_system) {
  const fs::path folder = TOVRIN_TRY(private_folder());
  const fs::path package = folder / "tovrin-update.deb";
  std::error_code ignored;
  const std::string_view bytes(reinterpret_cast<const char*>(verified.data()), verified.size());
  if (auto written = platform::replace_file(package, bytes, {.mode = 0644, .keep_existing = true}); !written) {
    fs::remove_all(folder, ignored);
    return std::unexpected("the update could not be written: " + written.error().reason());
  }
  const auto pkexec = find_program("pkexec");
  const auto apt_get = find_program("apt-get");
  if (!pkexec || !apt_get) {
    // The software installer reads the file after this command has answered, so it stays.
    if (auto opened = open_with_system(package.string()); !opened) {
      fs::remove_all(folder, ignored);
      return std::unexpected("no installer could take the update: " + opened.error());
    }
    return PackageHandoff::Opened;
  }
  // --no-remove: an update never takes other software off the system to make room.
  auto status = run({pkexec->string(), apt_get->string(), "install", "--yes", "--no-remove", package.string()});
  fs::remove_all(folder, ignored);
  const int exit_status = TOVRIN_TRY(std::move(status));
  if (exit_status == kNotAuthorised || exit_status == kAuthenticationFailed) {
    return std::unexpected(std::string("the system did not allow the update to be installed"));
  }
  if (exit_status != 0) {
    return std::unexpected(
        fmt::format("the package manager could not install the update (exit status {})", exit_status));
  }
  return PackageHandoff::Installed;
}

}  // namespace tovrin::app_update
