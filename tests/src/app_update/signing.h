/*
 * Lets tests create minisign keys and signatures by running the command-line tool, so no key has
 * to be stored with them. SigningKey::make writes a key pair into a folder and keeps the public
 * half in the form the updater takes; sign then uses the secret file, which must still be there. A
 * failed run of the tool gives nullopt. Callers ask have_minisign first and skip when the tool is
 * absent.
 */
#pragma once
// Minisign keys and signatures made in the test with the minisign tool.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::test {

// A file that cannot be opened reads as an empty string, which some tests use to mean that nothing
// was written.
inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a program found through PATH and answers whether it exited with 0. The child leaves through
// _exit, so it neither flushes the parent's copied buffers nor runs its exit handlers. A program
// that cannot be started ends as 127 and so answers false.
inline bool run_quietly(std::vector<std::string> args) {
  pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "r", stdin) || !std::freopen("/dev/null", "w", stdout) ||
        !std::freopen("/dev/null", "w", stderr)) {
      _exit(126);
    }
    std::vector<char*> argv;
    // execvp wants writable char pointers ended by a null. They point into this function's own
    // copy of the arguments, which lives until the program is replaced.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool have_minisign() { return run_quietly({"minisign", "-v"}); }

struct SigningKey {
  std::filesystem::path secret_file;
  std::string pubkey;  // base64 of the public-key file, as the updater is configured with

  static std::optional<SigningKey> make(const std::filesystem::path& folder, const std::string& name) {
    SigningKey key{folder / (name + ".key"), {}};
    const auto pub = folder / (name + ".pub");
    // `-W` makes a key without a password, as nobody is there to type one and stdin is /dev/null.
    // `-f` overwrites a key pair left under the same name.
    if (!run_quietly({"minisign", "-G", "-W", "-f", "-p", pub.string(), "-s", key.secret_file.string()}))
      return std::nullopt;
    const std::string text = slurp(pub);
    // base64 of the file's text, as a release's configuration holds it.
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 3) {
      unsigned n = static_cast<unsigned char>(text[i]) << 16;
      if (i + 1 < text.size()) n |= static_cast<unsigned char>(text[i + 1]) << 8;
      if (i + 2 < text.size()) n |= static_cast<unsigned char>(text[i + 2]);
      out += kAlphabet[(n >> 18) & 63];
      out += kAlphabet[(n >> 12) & 63];
      out += i + 1 < text.size() ? kAlphabet[(n >> 6) & 63] : '=';
      out += i + 2 < text.size() ? kAlphabet[n & 63] : '=';
    }
    key.pubkey = out;
    return key;
  }

  // The .minisig text of `file`; `legacy` signs the bytes themselves instead of their hash.
  std::optional<std::string> sign(const std::filesystem::path& file, bool legacy = false) const {
    const auto sig = file.string() + ".minisig";
    // The trusted comment is fixed because a test looks for this text in the signature in order to
    // change it.
    std::vector<std::string> args = {"minisign", "-S", "-s", secret_file.string(), "-m", file.string(),
                                     "-x",       sig,  "-t", "tovrin test release"};
    if (legacy) args.push_back("-l");
    if (!run_quietly(args)) return std::nullopt;
    return slurp(sig);
  }
};

}  // namespace tovrin::test
