#include "spellcheck/dictionaries_folder.h"

#include <string>
#include <system_error>

#ifndef TOVRIN_DICTIONARIES_FALLBACK
#error "TOVRIN_DICTIONARIES_FALLBACK is set by src/spellcheck/CMakeLists.txt"
#endif

namespace tovrin::spellcheck {

std::filesystem::path fallback_dictionaries_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto beside = exe.parent_path() / "dictionaries";
    if (std::filesystem::is_directory(beside, ec)) return beside;
  }
  return std::filesystem::path(TOVRIN_DICTIONARIES_FALLBACK);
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
