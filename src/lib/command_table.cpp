/*
 * Holds the fixed list of front-end commands and looks them up by name. The dispatcher asks
 * find_command for a row, then takes from it the function to call, the mode that decides which
 * thread runs it, and the text that opens the error when pooled work throws. A row with a null
 * function only reserves its name: the lookup answers as if the name did not exist, so putting a
 * function into the row is what makes the command reachable. The table is a compile-time constant,
 * so threads can read it without a lock and pointers to rows stay valid until the process ends.
 */
#include "lib/command_table.h"

#include "lib/core_commands.h"
#include "reminders/notifications.h"
#include "reminders/reminder_store.h"

namespace tovrin {

namespace {

// An Imm function runs inside dispatch() on the caller's thread, so the caller waits until it
// returns.
constexpr auto Imm = Mode::Immediate;
// A Pool function runs on a worker thread, and the third field of its row opens the answer if it
// throws: with "Couldn't read the file" there, an exception saying "x" answers "Couldn't read the
// file: x".
constexpr auto Pool = Mode::Pool;
constexpr auto Serial = Mode::Serial;

// Grouped by module; a module wires its commands by naming their functions here.
constexpr CommandEntry kCommands[] = {
    // Application core
    {"data_folder", Imm, "", core::data_folder},
    {"set_titlebar_theme", Imm, "", core::set_titlebar_theme},
    {"start_voice_typing", Imm, "", core::start_voice_typing},
    {"get_system_specs", Imm, "", core::get_system_specs},

    // Note library
    {"read_note", Pool, "Failed to join read task", nullptr},
    {"read_notes", Pool, "Failed to join read task", nullptr},
    {"save_note", Pool, "Failed to join save task", nullptr},
    {"delete_note", Imm, "", nullptr},
    {"list_notes", Imm, "", nullptr},
    {"read_settings_file", Imm, "", nullptr},
    {"save_settings_file", Pool, "Failed to join save task", nullptr},
    {"read_library_index", Imm, "", nullptr},
    {"save_library_index", Pool, "Failed to join save task", nullptr},
    {"move_note_paths", Pool, "Failed to join rename task", nullptr},
    {"find_moved_note_files", Pool, "Failed to join search task", nullptr},
    {"note_folders_exist", Pool, "Failed to join folder check", nullptr},
    {"save_image_asset", Pool, "Failed to join asset save task", nullptr},
    {"save_image_asset_from_path", Pool, "Failed to join dropped asset save task", nullptr},
    {"resolve_image_asset", Imm, "", nullptr},

    // Folder import
    {"pick_import_folder", Pool, "Couldn't list the folder", nullptr},
    {"read_import_file", Pool, "Couldn't read the file", nullptr},

    // Backup and restore
    {"backup_notes_now", Pool, "Failed to join backup task", nullptr},
    {"list_note_backups", Pool, "Failed to join backup task", nullptr},
    {"note_backups_folder", Imm, "", nullptr},
    {"open_note_backups_folder", Imm, "", nullptr},
    {"backup_has_note_files", Pool, "Failed to join backup task", nullptr},
    {"restore_missing_from_backup", Pool, "Failed to join restore task", nullptr},
    {"create_backup", Imm, "", nullptr},
    {"list_backups", Imm, "", nullptr},
    {"restore_backup", Imm, "", nullptr},
    {"rename_backups", Imm, "", nullptr},

    // Reminders and notifications
    {"load_reminders", Serial, "", reminders::load_reminders_command},
    {"save_reminders", Serial, "", reminders::save_reminders_command},
    {"notify_due_reminders", Imm, "", reminders::notify_due_reminders},
    {"notify_task_timer", Imm, "", reminders::notify_task_timer},

    // Spell checking
    {"spellcheck_languages", Imm, "", nullptr},
    {"spellcheck_state", Imm, "", nullptr},
    {"spellcheck_ensure", Pool, "Failed to join spellcheck task", nullptr},
    {"spellcheck_check", Pool, "Failed to join spellcheck task", nullptr},
    {"spellcheck_suggest", Pool, "Failed to join suggestion task", nullptr},
    {"spellcheck_set_custom_words", Imm, "", nullptr},

    // OneNote import
    {"convert_onenote", Imm, "", nullptr},
    {"convert_onenote_bytes", Imm, "", nullptr},

    // Account, credentials and updates
    {"pemro_account_available", Imm, "", nullptr},
    {"pemro_account_sign_in_google", Pool, "Failed to join sign-in task", nullptr},
    {"pemro_account_cancel_sign_in", Imm, "", nullptr},
    {"pemro_account_refresh", Pool, "Failed to join refresh task", nullptr},
    {"pemro_account_sign_out", Pool, "Failed to join sign-out task", nullptr},
    {"own_ai_key_get", Imm, "", nullptr},
    {"own_ai_key_set", Imm, "", nullptr},
    {"pemro_ai_pilot_request", Pool, "Failed to join AI request task", nullptr},
    {"check_app_update", Pool, "Failed to join update task", nullptr},
    {"install_app_update", Pool, "Failed to join update task", nullptr},
};

// Adding or removing a row means changing this number too, so a row lost or pasted twice by
// accident stops the build.
static_assert(std::size(kCommands) == 53);

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

// The length bounds must match the table: read_note has 9 characters and
// pemro_account_sign_in_google has 28. A command with a shorter or longer name needs new bounds
// here, or it would never be found.
const CommandEntry* find_command(std::string_view name) {
  // Names are 9 to 28 characters long; anything else is unknown without a look.
  if (name.size() < 9 || name.size() > 28) return nullptr;
  for (const auto& entry : kCommands) {
    // The first row with the name decides, so a second row of the same name would never be
    // reached. A null function ends the search with the same answer as a name that is not listed.
    if (entry.name.size() == name.size() && entry.name == name) return entry.fn ? &entry : nullptr;
  }
  return nullptr;
}

}  // namespace tovrin
