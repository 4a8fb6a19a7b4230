#pragma once
// Where the notes live: the "Tovrin" folder in a Documents folder, or a legacy "Pemro" or
// "Vestimor" folder there; and the one-time move of a legacy folder into place.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "core/once_cell.h"

namespace tovrin::notes_folder {

enum class NotesFolderOutcome { Ready, Moved, MoveFailed };
const char* outcome_name(NotesFolderOutcome outcome);
// The outcome of the move, stored once per process by start-up.
struct MigrationOutcome : OnceCell<NotesFolderOutcome> {};

inline constexpr const char* kProductFolder = "Tovrin";
inline constexpr const char* kNoDocumentsFolder = "Could not find your Documents folder";

// The notes root under `documents`: Tovrin if it is a folder, else the first legacy folder, else
// the (not yet existing) Tovrin folder.
std::filesystem::path choose_notes_folder(const std::filesystem::path& documents);
std::optional<std::filesystem::path> find_legacy_notes_folder(const std::filesystem::path& documents);

// The notes root under the profile Documents folder.
std::expected<std::filesystem::path, std::string> notes_folder();
// The notes root under the known Documents folder (falls back to the profile one).
std::expected<std::filesystem::path, std::string> known_documents_notes_folder();

NotesFolderOutcome move_legacy_notes_folder(const std::filesystem::path& documents);
// Runs the move on each distinct Documents folder and combines the outcomes.
NotesFolderOutcome migrate_notes_folders();

}  // namespace tovrin::notes_folder
