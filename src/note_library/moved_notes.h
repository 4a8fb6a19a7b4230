#pragma once
// Read-only checks of what the notes folder really holds: notes that moved to another notebook
// or section, and whether recorded folders exist. Neither takes backup_lock.
#include <filesystem>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/command.h"

namespace tovrin::note_library {

inline constexpr std::size_t kMaxQueriesPerSearch = 500;
inline constexpr std::size_t kMaxFoldersPerCheck = 500;

struct MovedNoteQuery {
  std::string date_folder;
  std::string file_name;
};

struct NoteFolderEntry {
  std::string name;  // "Notebook/Section"
  std::filesystem::path path;
};

// Ten bytes: four digits, "-", two digits, "-", two digits; no calendar check.
bool is_day_name(std::string_view name);

// The section folders (two levels, real folders only, no dot-names), in listing order.
std::vector<NoteFolderEntry> list_section_folders(const std::filesystem::path& notes_folder);
std::vector<std::string> moved_note_candidates(const std::vector<NoteFolderEntry>& sections,
                                               const MovedNoteQuery& query);

CommandResult find_moved_note_files(const Args& args, CommandContext& ctx);
CommandResult note_folders_exist(const Args& args, CommandContext& ctx);

}  // namespace tovrin::note_library
