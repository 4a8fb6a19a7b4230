/*
 * Locates the benchmark inputs by joining a folder path and walking it recursively.
 */
#include "bench/support/onenote_fixtures.h"

#include <algorithm>

namespace tovrin::bench {

namespace fs = std::filesystem;

fs::path onenote_fixtures_folder(int argc, char** argv) {
  return (argc > 1 ? fs::path(argv[1]) : fs::path("../shared/fixtures")) / "onenote";
}

std::vector<fs::path> fixture_files(const fs::path& folder, std::initializer_list<std::string_view> extensions) {
  std::vector<fs::path> files;
  // recursive_directory_iterator throws on a missing folder, so this check must come first.
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto extension = entry.path().extension().string();
    if (entry.is_regular_file() && std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
      files.push_back(entry.path());
  }
  // Directory iteration order is unspecified; sorting keeps reports comparable between runs.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace tovrin::bench
