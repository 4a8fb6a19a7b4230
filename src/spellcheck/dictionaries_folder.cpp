#include "spellcheck/dictionaries_folder.h"

#include <string>
#include <system_error>

#ifndef TOVRIN_DICTIONARIES_INSTALLED
#error "TOVRIN_DICTIONARIES_INSTALLED is set by src/spellcheck/CMakeLists.txt"
#endif

namespace tovrin::spellcheck {

std::optional<std::filesystem::path> program_dictionaries_dir(const std::filesystem::path& program_folder) {
  for (const auto& candidate : {program_folder / "dictionaries", program_folder / TOVRIN_DICTIONARIES_INSTALLED}) {
    std::error_code ec;
    if (std::filesystem::is_directory(candidate, ec)) return candidate.lexically_normal();
  }
  return std::nullopt;
}

std::filesystem::path fallback_dictionaries_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    if (auto found = program_dictionaries_dir(exe.parent_path())) return *found;
  }
#ifdef TOVRIN_DICTIONARIES_BUILD_TREE
  // Test programs lie deeper in the build tree than its dictionaries folder.
  return std::filesystem::path(TOVRIN_DICTIONARIES_BUILD_TREE);
#else
  // A release names no folder of the machine it was built on: the installed folder, which a
  // failure to find a language then names.
  return (exe.parent_path() / TOVRIN_DICTIONARIES_INSTALLED).lexically_normal();
#endif
}

std::filesystem::path dictionaries_dir(const std::optional<std::filesystem::path>& recorded) {
  return recorded ? *recorded : fallback_dictionaries_dir();
}

std::filesystem::path dictionary_file_path(const std::filesystem::path& dir, std::string_view code,
                                           std::string_view extension) {
  std::string name(code);
  name += '.';
  name += extension;
  return dir / name;
}

}  // namespace tovrin::spellcheck
