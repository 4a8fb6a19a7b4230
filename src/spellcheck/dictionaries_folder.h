#pragma once
// Where the dictionary files lie: <folder>/<code>.aff and <folder>/<code>.dic.
#include <filesystem>
#include <optional>
#include <string_view>

namespace tovrin::spellcheck {

// The folder the window set-up recorded, when it did; else the "dictionaries" folder beside the
// running executable, when there is one; else the folder fixed at build time (the build tree's
// "dictionaries", which the build fills).
std::filesystem::path dictionaries_dir(const std::optional<std::filesystem::path>& recorded);

// The folder used when nothing was recorded.
std::filesystem::path fallback_dictionaries_dir();

// <dir>/<code>.<extension>; the code is used as it comes.
std::filesystem::path dictionary_file_path(const std::filesystem::path& dir, std::string_view code,
                                           std::string_view extension);

}  // namespace tovrin::spellcheck
