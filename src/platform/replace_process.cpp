/*
 * Swaps the running program for another with execv(3), which keeps the process id.
 */
#include "platform/replace_process.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tovrin::platform {

int replace_process(const std::filesystem::path& program, std::vector<std::string> arguments) {
  // An empty list gains one slot, so that the program's path can be put first.
  if (arguments.empty()) arguments.emplace_back();
  arguments[0] = program.string();
  std::vector<char*> argv;
  // The pointers lead into `arguments`, which must stay unchanged until execv.
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A successful exec discards stdio buffers, and unwritten output with them.
  std::fflush(nullptr);
  execv(program.c_str(), argv.data());
  return errno;
}

}  // namespace tovrin::platform
