// The OneNote fixtures the benchmarks read: the folder named on the command line, or the shared
// fixtures beside the clone.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace tovrin::bench {

// The "onenote" folder of the fixtures: below argv[1] when given, else below ../shared/fixtures.
std::filesystem::path onenote_fixtures_folder(int argc, char** argv);

// The files below `folder`, at any depth, whose extension is one of `extensions`, sorted; none
// when the folder is absent.
std::vector<std::filesystem::path> fixture_files(const std::filesystem::path& folder,
                                                 std::initializer_list<std::string_view> extensions);

}  // namespace tovrin::bench
