#pragma once
// Importing a folder of text files: the user picks a folder, the scan answers what qualifies and
// what was passed over (and why), and files are then read one per call, only from below a folder
// picked in this run.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/args.h"
#include "core/command.h"

namespace tovrin::folder_import {

inline constexpr std::size_t kMaxFiles = 2000;
inline constexpr std::size_t kMaxFolders = 2000;
inline constexpr std::size_t kMaxSkipped = 500;
inline constexpr std::size_t kMaxDepth = 12;
inline constexpr std::uint64_t kMaxFileBytes = 20'971'520;

struct ImportFileEntry {
  std::string relative_path;
  std::uint64_t size = 0;
};
struct SkippedEntry {
  std::string relative_path;
  std::string reason;  // "link", "hidden", "deep", "type", "tooLarge", "unreadable"
};
struct FolderListing {
  std::string root;
  std::string root_name;
  std::vector<ImportFileEntry> files;
  std::vector<std::string> folders;
  std::vector<SkippedEntry> skipped;
  std::uint64_t skipped_count = 0;
  bool truncated = false;
};
json to_json(const FolderListing& listing);

// "md", "txt" or "markdown" after the last dot (ASCII case ignored); a leading dot alone is none.
bool is_importable_text_name(std::string_view name);

std::expected<FolderListing, std::string> list_import_folder(const std::filesystem::path& picked);
void scan_import_directory(FolderListing& listing, const std::filesystem::path& folder, const std::string& relative,
                           std::size_t depth);
std::expected<std::string, std::string> read_import_text(std::string_view root, std::string_view relative);

CommandResult pick_import_folder(const Args& args, CommandContext& ctx);
CommandResult read_import_file(const Args& args, CommandContext& ctx);

}  // namespace tovrin::folder_import
