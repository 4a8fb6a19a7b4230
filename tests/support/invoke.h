#pragma once
// Runs build/tovrin-invoke in a scratch home, as a user's machine would see the commands.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tovrin::test {

struct InvokeResult {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
  nlohmann::ordered_json json() const { return nlohmann::ordered_json::parse(out); }
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A scratch home folder with XDG variables inside it, removed when the test ends.
class ScratchHome {
 public:
  ScratchHome() {
    char pattern[] = "/tmp/tovrin-home-XXXXXX";
    root_ = mkdtemp(pattern);
  }
  ~ScratchHome() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& path() const { return root_; }
  std::filesystem::path documents() const { return root_ / "Documents"; }
  std::filesystem::path notes() const { return documents() / "Tovrin"; }
  std::filesystem::path data_home() const { return root_ / ".local" / "share"; }

  // Extra variables for every run, such as TOVRIN_INVOKE_PICK.
  std::map<std::string, std::string> env;
  // The tool run, in the build folder.
  std::string tool = "tovrin-invoke";

  // Runs tovrin-invoke with the given arguments; stdin is empty.
  InvokeResult run(const std::vector<std::string>& args) const {
    std::vector<std::string> argv_s = {std::string(TOVRIN_BINARY_DIR) + "/" + tool};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    // Files of this run alone: processes forked from one test may run the tool at once.
    auto out_path = unique_file(".invoke-out"), err_path = unique_file(".invoke-err");
    pid_t pid = fork();
    if (pid == 0) {
      setenv("HOME", root_.c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
      unsetenv("XDG_DATA_HOME");
      unsetenv("XDG_DOCUMENTS_DIR");
      for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      std::freopen("/dev/null", "r", stdin);
      std::freopen(out_path.c_str(), "w", stdout);
      std::freopen(err_path.c_str(), "w", stderr);
      std::vector<char*> argv;
      for (auto& a : argv_s) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    InvokeResult r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return r;
  }

  InvokeResult invoke(const std::string& command, const std::string& json_args = "{}") const {
    return run({command, json_args});
  }

  // Several commands in one process; one parsed {"ok":…} or {"error":…} per command.
  std::vector<nlohmann::ordered_json> script(const std::vector<std::string>& lines) const {
    auto file = unique_file(".invoke-script");
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    write_file(file, text);
    auto r = run({"--script", file.string()});
    std::filesystem::remove(file);
    std::vector<nlohmann::ordered_json> results;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) results.push_back(nlohmann::ordered_json::parse(line));
    return results;
  }

 private:
  // A new empty file in the home named `prefix` and a unique ending.
  std::filesystem::path unique_file(const std::string& prefix) const {
    std::string pattern = (root_ / (prefix + "-XXXXXX")).string();
    int fd = mkstemp(pattern.data());
    if (fd >= 0) close(fd);
    return pattern;
  }

  std::filesystem::path root_;
};

// Strips the one trailing line feed of a printed error or result.
inline std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace tovrin::test
