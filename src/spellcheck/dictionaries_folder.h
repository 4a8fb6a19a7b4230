#pragma once
// Where the dictionary files lie: <folder>/<code>.aff and <folder>/<code>.dic.
#include <filesystem>
#include <optional>
#include <string_view>

namespace tovrin::spellcheck {

// The dictionaries folder of the program in `program_folder`: "dictionaries" beside it (the build
// tree), else the installed data folder reached from it (bin/../share/tovrin/dictionaries), the
// first that exists.
std::optional<std::filesystem::path> program_dictionaries_dir(const std::filesystem::path& program_folder);

// The folder the window set-up recorded, when it did; else the running executable's dictionaries
// folder, when there is one; else, in a test build, the build tree's "dictionaries" (which the build
// fills), and in a release the installed folder as seen from the executable.
std::filesystem::path dictionaries_dir(const std::optional<std::filesystem::path>& recorded);

// The folder used when nothing was recorded.
std::filesystem::path fallback_dictionaries_dir();

// <dir>/<code>.<extension>; the code is used as it comes.
std::filesystem::path dictionary_file_path(const std::filesystem::path& dir, std::string_view code,
                                           std::string_view extension);

}  // namespace tovrin::spellcheck
