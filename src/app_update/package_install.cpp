#include "app_update/package_install.h"

#include <fcntl.h>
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
// A package's file list is a few kilobytes; far more is not one.
constexpr std::size_t kMaxOutput = 1024 * 1024;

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

struct Finished {
  int status = 0;
  std::string output;
};

// Runs the program with these arguments (no shell) and answers its exit status and, with
// `read_output`, what it wrote to its standard output (its errors go nowhere then).
std::expected<Finished, std::string> run(const std::vector<std::string>& arguments, bool read_output = false) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipe_fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (read_output) {
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return std::unexpected(failure("the package manager could not be asked", errno));
    }
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (read_output) ::close(pipe_fds[1]);
  if (error != 0) {
    if (read_output) ::close(pipe_fds[0]);
    return std::unexpected(failure("the package manager could not be started", error));
  }
  Finished finished;
  if (read_output) {
    char buffer[4096];
    while (true) {
      const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // Read to the end so the program is never stuck writing, but keep only a bounded part.
      if (finished.output.size() < kMaxOutput) finished.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(failure("the package manager could not be followed", errno));
  }
  if (!WIFEXITED(status)) return std::unexpected(std::string("the package manager stopped abnormally"));
  finished.status = WEXITSTATUS(status);
  return finished;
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

std::expected<fs::path, std::string> package_copy(const fs::path& running, const std::string& program,
                                                  const std::string& package) {
  const auto not_package = [] {
    return std::unexpected(
        std::string("this copy of Tovrin was not installed by its package, so the package manager cannot update it"));
  };
  // A copy of `make install`, of the build folder or in a second prefix is not the package's,
  // even when the package is installed as well.
  if (program.empty() || running != fs::path(program)) return not_package();
  const auto dpkg_query = find_program("dpkg-query");
  if (!dpkg_query) return not_package();
  auto listed = run({dpkg_query->string(), "--listfiles", package}, true);
  if (!listed || listed->status != 0) return not_package();
  std::string_view lines = listed->output;
  while (!lines.empty()) {
    const auto nl = lines.find('\n');
    if (lines.substr(0, nl) == program) return running;
    if (nl == std::string_view::npos) break;
    lines.remove_prefix(nl + 1);
  }
  return not_package();
}

std::expected<fs::path, std::string> running_package_copy(const std::string& program, const std::string& package) {
  std::error_code ec;
  const fs::path running = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected("Tovrin could not find its own program: " + ec.message());
  return package_copy(running, program, package);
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
  const int exit_status = TOVRIN_TRY(std::move(status)).status;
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
