/*
 * Answers questions about the notes folder from the disk itself: where a note may lie now, which
 * note files there are, and which folders exist. Each command resolves the notes folder anew and
 * keeps nothing between calls. list_section_folders walks the notebook and section levels for both
 * the search and the full listing; the search then probes exact names, while the listing reads on
 * through the day folders.
 */
#include "note_library/moved_notes.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/error_or.h"
#include "core/path_text.h"
#include "note_library/pair_records.h"
#include "notes_folder/note_paths.h"
#include "notes_folder/notes_folder.h"

namespace tovrin::note_library {
namespace fs = std::filesystem;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The real entries of one type directly inside `folder` whose names do not begin with "."; links
// are left out. A folder that cannot be listed has none, an entry that cannot be read is skipped.
std::vector<std::pair<std::string, fs::path>> real_entries(const fs::path& folder, fs::file_type type) {
  std::vector<std::pair<std::string, fs::path>> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  // A failed increment turns the iterator into the end, so a listing that breaks off keeps the
  // entries found so far.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // An error of its own, so one unreadable entry does not pass for a failure of the walk.
    std::error_code entry_ec;
    auto status = it->symlink_status(entry_ec);
    if (entry_ec || status.type() != type) continue;
    std::string name = it->path().filename().native();
    if (name.empty() || name.front() == '.') continue;
    // The text is for names and comparisons; the path beside it keeps the name as the disk has it.
    out.emplace_back(base::lossy_utf8(name), it->path());
  }
  return out;
}

std::vector<std::pair<std::string, fs::path>> real_subfolders(const fs::path& folder) {
  return real_entries(folder, fs::file_type::directory);
}

}  // namespace

// The length is tested first, so the indexing stays in range. "2024-13-99" passes and "2024-1-05"
// does not. As only digits and "-" get through, a name accepted here cannot hold a separator or
// "..".
bool is_day_name(std::string_view name) {
  if (name.size() != 10) return false;
  for (std::size_t i = 0; i < 10; ++i) {
    bool ok = (i == 4 || i == 7) ? name[i] == '-' : is_digit(name[i]);
    if (!ok) return false;
  }
  return true;
}

std::vector<NoteFolderEntry> list_section_folders(const fs::path& notes_folder) {
  std::vector<NoteFolderEntry> sections;
  for (const auto& [notebook_name, notebook_path] : real_subfolders(notes_folder)) {
    for (auto& [section_name, section_path] : real_subfolders(notebook_path)) {
      sections.push_back({notebook_name + "/" + section_name, std::move(section_path)});
    }
  }
  return sections;
}

// Returns every match in the order of `sections`, as paths relative to the notes folder, such as
// "Work/Ideas/2024-05-01/plan.md". A query with an unacceptable name finds nothing rather than
// failing.
std::vector<std::string> moved_note_candidates(const std::vector<NoteFolderEntry>& sections,
                                               const MovedNoteQuery& query) {
  std::vector<std::string> found;
  if (!is_day_name(query.date_folder)) return found;
  // The empty name is refused separately, as it would search for a file called ".md".
  if (!notes_folder::checked_name_part(query.file_name) || query.file_name.empty()) return found;
  const std::string file = query.file_name + ".md";
  for (const auto& section : sections) {
    // Neither the day folder nor the note may be a link: what a link leads to is not the library's,
    // and answering that it exists would tell of a file outside it.
    struct stat st {};
    const auto day = section.path / query.date_folder;
    if (::lstat(day.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    const auto candidate = day / file;
    if (::lstat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      found.push_back(section.name + "/" + query.date_folder + "/" + file);
    }
  }
  return found;
}

CommandResult find_moved_note_files(const Args& args, CommandContext&) {
  static constexpr PairRecordShape kShape{"MovedNoteQuery", "dateFolder", "fileName"};
  auto queries = TOVRIN_TRY(args.required<std::vector<std::pair<std::string, std::string>>>(
      "queries", [](const json& value) { return read_pair_records(value, kShape); }));
  // Checked before the disk is touched, because each query costs up to two lstat calls per
  // section: 500 queries over 40 sections can take 40,000.
  if (queries.size() > kMaxQueriesPerSearch) return std::unexpected(std::string("Too many notes in one search."));
  auto root = TOVRIN_TRY(notes_folder::notes_folder());

  // One walk, before any query, serves them all.
  const auto sections = list_section_folders(root);
  json answer = json::array();
  for (auto& [date_folder, file_name] : queries) {
    // A query without a match still adds an empty array, so answers and queries pair up by
    // position.
    answer.push_back(moved_note_candidates(sections, MovedNoteQuery{date_folder, file_name}));
  }
  return answer;
}

std::vector<std::string> note_files_in_layout(const fs::path& notes_folder) {
  std::vector<std::string> found;
  for (const auto& section : list_section_folders(notes_folder)) {
    for (const auto& [day, day_path] : real_subfolders(section.path)) {
      if (!is_day_name(day)) continue;
      for (const auto& [name, file] : real_entries(day_path, fs::file_type::regular)) {
        const std::string relative = file.lexically_relative(notes_folder).native();
        // The whole relative path is compared, so one unfit notebook or section name leaves out
        // the notes beneath it.
        if (name.size() > 3 && name.ends_with(".md") && base::lossy_utf8(relative) == relative)
          found.push_back(relative);
      }
    }
  }
  // Directory order is arbitrary; sorting by bytes makes the answer repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

CommandResult list_note_files(const Args&, CommandContext&) {
  auto root = TOVRIN_TRY(notes_folder::notes_folder());
  return json(note_files_in_layout(root));
}

// Gives one true or false per path, in the order given. A path the check refuses counts as false,
// so it does not fail the rest of the batch.
CommandResult note_folders_exist(const Args& args, CommandContext&) {
  auto paths = TOVRIN_TRY(args.strings("paths"));
  if (paths.size() > kMaxFoldersPerCheck) return std::unexpected(std::string("Too many folders in one check."));
  auto root = TOVRIN_TRY(notes_folder::notes_folder());
  json answer = json::array();
  for (const auto& relative : paths) {
    auto folder = notes_folder::checked_rename_path(root, relative);
    struct stat st {};
    // The check's result is tested before it is dereferenced. With lstat, a link as the last name
    // is false even when it leads to a folder.
    answer.push_back(folder && ::lstat(folder->c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  }
  return answer;
}

}  // namespace tovrin::note_library
