#pragma once
// The files the user picked in the open dialog or named in the save dialog during this run. File
// access and the asset protocol admit exactly these paths beside their own scopes; the set only
// grows and is never saved. Folders dropped onto the window are kept apart: file access may list
// and read what lies below them, nothing more.
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace tovrin::shell {

class PickedFiles {
 public:
  void add(const std::filesystem::path& path);
  // The picked path that `path` names after lexical normalisation ("a/./b", "a/x/../b"), which
  // is the one to open: the system would resolve "x/.." through a link named x. nullopt when the
  // user picked no such file.
  std::optional<std::filesystem::path> admitted(const std::filesystem::path& path) const;

  void add_folder(const std::filesystem::path& folder);
  // `path` (lexically normal) when it is a dropped folder or lies below one; nullopt otherwise.
  std::optional<std::filesystem::path> below_folder(const std::filesystem::path& path) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> paths_;
  std::set<std::string> folders_;
};

}  // namespace tovrin::shell
