#pragma once
// The folders the user picked for import in this run; files are read only from inside them.
#include <filesystem>
#include <mutex>
#include <set>

namespace tovrin::folder_import {

struct ImportFolders {
  std::mutex mutex;
  std::set<std::filesystem::path> folders;
};

}  // namespace tovrin::folder_import
