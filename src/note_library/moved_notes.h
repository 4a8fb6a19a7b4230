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

// Every note file laid out as the library lays notes out: a notebook folder, a section folder, a
// day folder and a ".md" file, real folders and files only and no names beginning with "." (so
// nothing of ".backups", ".assets", ".reminders" or ".quick-notes"). Relative paths joined with
// "/", sorted; a name that is not UTF-8 cannot name a note and is left out.
std::vector<std::string> note_files_in_layout(const std::filesystem::path& notes_folder);

CommandResult find_moved_note_files(const Args& args, CommandContext& ctx);
// The note files of note_files_in_layout, for the start-up check that every one is in the library.
CommandResult list_note_files(const Args& args, CommandContext& ctx);
CommandResult note_folders_exist(const Args& args, CommandContext& ctx);

}  // namespace tovrin::note_library
