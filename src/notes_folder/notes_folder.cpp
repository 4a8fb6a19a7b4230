/*
 * Finds the notes root inside a Documents folder and renames a legacy folder to the current name.
 * Lookups end in choose_notes_folder(), which looks at the disk on each call and creates nothing,
 * so their answer can change once migrate_notes_folders() has run. The migration applies
 * move_legacy_notes_folder() to the profile and known Documents folders and folds the results into
 * one outcome.
 */
#include "notes_folder/notes_folder.h"

#include <vector>

#include "platform/folders.h"

namespace tovrin::notes_folder {
namespace fs = std::filesystem;

namespace {

// The order is the precedence: when both exist, "Pemro" is used or moved and "Vestimor" stays
// untouched.
constexpr const char* kLegacyFolders[] = {"Pemro", "Vestimor"};

// A folder, following links; any error counts as not existing.
bool is_existing_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace

const char* outcome_name(NotesFolderOutcome outcome) {
  switch (outcome) {
    case NotesFolderOutcome::Ready: return "ready";
    case NotesFolderOutcome::Moved: return "moved";
    case NotesFolderOutcome::MoveFailed: return "moveFailed";
  }
  return "ready";
}

std::optional<fs::path> find_legacy_notes_folder(const fs::path& documents) {
  for (const char* name : kLegacyFolders) {
    if (is_existing_folder(documents / name)) return documents / name;
  }
  return std::nullopt;
}

fs::path choose_notes_folder(const fs::path& documents) {
  auto product = documents / kProductFolder;
  if (is_existing_folder(product)) return product;
  if (auto legacy = find_legacy_notes_folder(documents)) return *legacy;
  // Neither kind of folder exists, so callers must expect a path with nothing there yet.
  return product;
}

std::expected<fs::path, std::string> notes_folder() {
  auto documents = platform::profile_documents_folder();
  if (!documents) return std::unexpected(kNoDocumentsFolder);
  return choose_notes_folder(*documents);
}

std::expected<fs::path, std::string> known_documents_notes_folder() {
  auto documents = platform::known_documents_folder();
  if (!documents) documents = platform::profile_documents_folder();
  if (!documents) return std::unexpected(kNoDocumentsFolder);
  return choose_notes_folder(*documents);
}

NotesFolderOutcome move_legacy_notes_folder(const fs::path& documents) {
  auto product = documents / kProductFolder;
  std::error_code ec;
  // Anything of that name, folder or not, means there is nothing to move.
  if (fs::status(product, ec).type() != fs::file_type::not_found && !ec) return NotesFolderOutcome::Ready;
  auto legacy = find_legacy_notes_folder(documents);
  if (!legacy) return NotesFolderOutcome::Ready;
  // A successful rename clears ec, so an error left by the status call above is not taken for a
  // failed move.
  fs::rename(*legacy, product, ec);
  return ec ? NotesFolderOutcome::MoveFailed : NotesFolderOutcome::Moved;
}

NotesFolderOutcome migrate_notes_folders() {
  std::vector<fs::path> candidates;
  if (auto profile = platform::profile_documents_folder()) candidates.push_back(*profile);
  if (auto known = platform::known_documents_folder()) candidates.push_back(*known);

  std::vector<fs::path> handled;
  auto combined = NotesFolderOutcome::Ready;
  for (const auto& candidate : candidates) {
    std::error_code ec;
    // Two spellings of one folder, such as a link and its target, become equal here and are
    // handled once. A path that cannot be resolved is compared as given.
    auto form = fs::canonical(candidate, ec);
    if (ec) form = candidate;
    bool seen = false;
    for (const auto& h : handled) seen = seen || h == form;
    if (seen) continue;
    handled.push_back(form);
    auto outcome = move_legacy_notes_folder(candidate);
    // A failure sticks; a later move never hides it, and "ready" never replaces anything.
    if (combined != NotesFolderOutcome::MoveFailed && outcome != NotesFolderOutcome::Ready) combined = outcome;
  }
  // For example, Moved followed by MoveFailed gives MoveFailed, and Moved followed by Ready stays
  // Moved.
  return combined;
}

}  // namespace tovrin::notes_folder
