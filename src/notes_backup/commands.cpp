#include "notes_backup/commands.h"

#include <fmt/format.h>

#include "core/args.h"
#include "core/host.h"
#include "notes_folder/notes_folder.h"
#include "core/path_text.h"
#include "notes_folder/backup_lock.h"
#include "notes_folder/note_paths.h"
#include "notes_backup/backup_listing.h"
#include "notes_backup/daily_backup.h"
#include "notes_backup/file_ops.h"
#include "notes_backup/restore.h"
#include "notes_backup/version_copies.h"
#include "platform/os_error.h"

namespace tovrin::notes_backup {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLockPoisoned = "Another backup failed";

// The three folders a backup and a restore work with, resolved in this order.
struct Folders {
  fs::path notes;
  fs::path documents_notes;
  fs::path backups;
};

std::expected<Folders, std::string> resolve_folders() {
  auto notes = notes_folder::notes_folder();
  if (!notes) return std::unexpected(notes.error());
  auto documents_notes = notes_folder::known_documents_notes_folder();
  if (!documents_notes) return std::unexpected(documents_notes.error());
  auto backups = daily_backups_folder();
  if (!backups) return std::unexpected(backups.error());
  return Folders{*notes, *documents_notes, *backups};
}

}  // namespace

// The pool commands below already run on a worker of the blocking pool; an exception from their
// work is answered with the command's join-failure text by the dispatcher.

CommandResult backup_notes_now(const Args& args, CommandContext&) {
  auto today = args.string("today");
  if (!today) return std::unexpected(today.error());
  auto folders = resolve_folders();
  if (!folders) return std::unexpected(folders.error());
  auto outcome = note_library::with_backup_lock(kLockPoisoned, [&] {
    return run_daily_backup(folders->notes, folders->documents_notes, folders->backups, *today);
  });
  if (!outcome) return std::unexpected(outcome.error());
  return to_json(*outcome);
}

CommandResult list_note_backups(const Args&, CommandContext&) {
  auto backups = daily_backups_folder();
  if (!backups) return std::unexpected(backups.error());
  json out = json::array();
  for (const auto& info : list_note_backups_in(*backups)) out.push_back(to_json(info));
  return out;
}

CommandResult note_backups_folder(const Args&, CommandContext&) {
  auto backups = daily_backups_folder();
  if (!backups) return std::unexpected(backups.error());
  return path_to_text(*backups);
}

CommandResult open_note_backups_folder(const Args&, CommandContext& ctx) {
  auto backups = daily_backups_folder();
  if (!backups) return std::unexpected(backups.error());
  if (auto made = create_folders(*backups); !made) {
    return std::unexpected(
        fmt::format("Could not create the backups folder: {}", platform::os_error_reason(made.error())));
  }
  if (auto opened = ctx.host.open_with_system(path_to_text(*backups)); !opened) {
    return std::unexpected(fmt::format("Could not open the backups folder: {}", opened.error()));
  }
  return nullptr;
}

CommandResult backup_has_note_files(const Args& args, CommandContext&) {
  auto name = args.string("name");
  if (!name) return std::unexpected(name.error());
  auto notes = args.required<std::vector<std::vector<std::string>>>("notes", read_candidate_lists);
  if (!notes) return std::unexpected(notes.error());
  if (notes->size() > kMaxRestoreNotes) return std::unexpected("Too many notes in one check.");
  auto backups = daily_backups_folder();
  if (!backups) return std::unexpected(backups.error());
  json out = json::array();
  for (bool found : day_has_note_files(*backups, *name, *notes)) out.push_back(found);
  return out;
}

CommandResult restore_missing_from_backup(const Args& args, CommandContext&) {
  auto name = args.string("name");
  if (!name) return std::unexpected(name.error());
  auto notes = args.required<std::vector<NoteRestore>>("notes", read_note_restores);
  if (!notes) return std::unexpected(notes.error());
  if (notes->size() > kMaxRestoreNotes) return std::unexpected("Too many notes in one restore.");
  auto folders = resolve_folders();
  if (!folders) return std::unexpected(folders.error());
  auto counts = note_library::with_backup_lock(kLockPoisoned, [&] {
    return restore_missing_files(folders->notes, folders->documents_notes, folders->backups, *name, *notes);
  });
  if (!counts) return std::unexpected(counts.error());
  return to_json(*counts);
}

CommandResult create_backup(const Args& args, CommandContext&) {
  auto note_path = args.string("notePath");
  if (!note_path) return std::unexpected(note_path.error());
  auto backup_dir = args.string("backupDir");
  if (!backup_dir) return std::unexpected(backup_dir.error());
  auto timestamp = args.i64("timestamp");
  if (!timestamp) return std::unexpected(timestamp.error());
  auto prefix = args.string("prefix");
  if (!prefix) return std::unexpected(prefix.error());

  auto note = note_paths::checked_note_file(*note_path, {"md"});
  if (!note) return std::unexpected(note.error());
  auto root = notes_folder::notes_folder();
  if (!root) return std::unexpected(root.error());
  auto folder = note_paths::checked_notes_path(*root, *backup_dir, true);
  if (!folder) return std::unexpected(folder.error());
  auto checked_prefix = note_paths::checked_name_part(*prefix);
  if (!checked_prefix) return std::unexpected(checked_prefix.error());

  auto created = create_version(*note, *folder, *timestamp, *checked_prefix);
  if (!created) return std::unexpected(created.error());
  return path_to_text(*created);
}

CommandResult list_backups(const Args& args, CommandContext&) {
  auto backup_dir = args.string("backupDir");
  if (!backup_dir) return std::unexpected(backup_dir.error());
  auto note_filename = args.string("noteFilename");
  if (!note_filename) return std::unexpected(note_filename.error());
  auto root = notes_folder::notes_folder();
  if (!root) return std::unexpected(root.error());
  auto folder = note_paths::checked_notes_path(*root, *backup_dir, true);
  if (!folder) return std::unexpected(folder.error());

  auto versions = list_versions(*folder, *note_filename);
  if (!versions) return std::unexpected(versions.error());
  json out = json::array();
  for (const auto& v : *versions) out.push_back(json::array({v.path, v.modified_ms}));
  return out;
}

CommandResult restore_backup(const Args& args, CommandContext&) {
  auto backup_path = args.string("backupPath");
  if (!backup_path) return std::unexpected(backup_path.error());
  auto note_path = args.string("notePath");
  if (!note_path) return std::unexpected(note_path.error());
  auto version = note_paths::checked_note_file(*backup_path, {"backup"});
  if (!version) return std::unexpected(version.error());
  auto note = note_paths::checked_note_file(*note_path, {"md"});
  if (!note) return std::unexpected(note.error());

  if (auto restored = restore_version(*version, *note); !restored) return std::unexpected(restored.error());
  return nullptr;
}

CommandResult rename_backups(const Args& args, CommandContext&) {
  auto backup_dir = args.string("backupDir");
  if (!backup_dir) return std::unexpected(backup_dir.error());
  auto old_prefix = args.string("oldPrefix");
  if (!old_prefix) return std::unexpected(old_prefix.error());
  auto new_prefix = args.string("newPrefix");
  if (!new_prefix) return std::unexpected(new_prefix.error());
  auto root = notes_folder::notes_folder();
  if (!root) return std::unexpected(root.error());
  auto folder = note_paths::checked_notes_path(*root, *backup_dir, true);
  if (!folder) return std::unexpected(folder.error());
  auto old_checked = note_paths::checked_name_part(*old_prefix);
  if (!old_checked) return std::unexpected(old_checked.error());
  auto new_checked = note_paths::checked_name_part(*new_prefix);
  if (!new_checked) return std::unexpected(new_checked.error());

  auto renamed = rename_versions(*folder, *old_checked, *new_checked);
  if (!renamed) return std::unexpected(renamed.error());
  return *renamed;
}

}  // namespace tovrin::notes_backup
