#include "app/command_table.h"

#include "account/commands.h"
#include "ai_pilot/commands.h"
#include "app/core_commands.h"
#include "app_update/commands.h"
#include "note_library/commands.h"
#include "notes_backup/commands.h"
#include "onenote_import/onenote_import.h"
#include "reminders/notifications.h"
#include "reminders/reminder_store.h"
#include "spellcheck/spellcheck_commands.h"

namespace tovrin {

namespace {

constexpr auto Imm = Mode::Immediate;
constexpr auto Pool = Mode::Pool;
constexpr auto Serial = Mode::Serial;
// The image bytes come as an array of numbers, read from the text without a JSON tree.
constexpr bool kReadsText = true;

// Grouped by module; a module wires its commands by naming their functions here, with the argument
// keys each one reads, in the order it reads them.
constexpr CommandEntry kCommands[] = {
    // Application core
    {"data_folder", Imm, "", app::data_folder, ""},
    {"set_titlebar_theme", Imm, "", app::set_titlebar_theme, "theme"},
    {"start_voice_typing", Imm, "", app::start_voice_typing, ""},
    {"get_system_specs", Imm, "", app::get_system_specs, ""},

    // Note library
    {"read_note", Pool, "Failed to join read task", note_library::read_note, "path"},
    {"read_notes", Pool, "Failed to join read task", note_library::read_notes, "paths"},
    {"read_notes_relative", Pool, "Failed to join read task", note_library::read_notes_relative, "paths"},
    {"save_note", Pool, "Failed to join save task", note_library::save_note, "path content"},
    {"delete_note", Imm, "", note_library::delete_note, "path"},
    {"list_notes", Imm, "", note_library::list_notes, "directory"},
    {"read_settings_file", Imm, "", note_library::read_settings_file, ""},
    {"save_settings_file", Pool, "Failed to join save task", note_library::save_settings_file, "content"},
    {"read_library_index", Imm, "", note_library::read_library_index, ""},
    {"save_library_index", Pool, "Failed to join save task", note_library::save_library_index, "content"},
    {"save_library_index_bytes", Pool, "Failed to join save task", note_library::save_library_index_bytes, ""},
    {"move_note_paths", Pool, "Failed to join rename task", note_library::move_note_paths, "moves"},
    {"find_moved_note_files", Pool, "Failed to join search task", note_library::find_moved_note_files, "queries"},
    {"note_folders_exist", Pool, "Failed to join folder check", note_library::note_folders_exist, "paths"},
    {"list_note_files", Pool, "Failed to join folder check", note_library::list_note_files, ""},
    {"save_image_asset", Pool, "Failed to join asset save task", note_library::save_image_asset, "fileName bytes",
     kReadsText},
    {"save_image_asset_from_path", Pool, "Failed to join dropped asset save task",
     note_library::save_image_asset_from_path, "path"},
    {"resolve_image_asset", Imm, "", note_library::resolve_image_asset, "assetRef"},
    {"restore_vanished_pictures", Pool, "Failed to join picture restore task", note_library::restore_vanished_pictures,
     "names"},
    {"open_moved_notes_folder", Imm, "", note_library::open_moved_notes_folder, ""},

    // Folder import
    {"pick_import_folder", Pool, "Couldn't list the folder", folder_import::pick_import_folder, "title?"},
    {"read_import_file", Pool, "Couldn't read the file", folder_import::read_import_file, "root relativePath"},

    // Backup and restore
    {"backup_notes_now", Pool, "Failed to join backup task", notes_backup::backup_notes_now, "today"},
    {"list_note_backups", Pool, "Failed to join backup task", notes_backup::list_note_backups, ""},
    {"note_backups_folder", Imm, "", notes_backup::note_backups_folder, ""},
    {"open_note_backups_folder", Imm, "", notes_backup::open_note_backups_folder, ""},
    {"backup_has_note_files", Pool, "Failed to join backup task", notes_backup::backup_has_note_files, "name notes"},
    {"restore_missing_from_backup", Pool, "Failed to join restore task", notes_backup::restore_missing_from_backup,
     "name notes"},
    {"create_backup", Imm, "", notes_backup::create_backup, "notePath backupDir timestamp prefix"},
    {"list_backups", Imm, "", notes_backup::list_backups, "backupDir noteFilename"},
    {"restore_backup", Imm, "", notes_backup::restore_backup, "backupPath notePath"},
    {"rename_backups", Imm, "", notes_backup::rename_backups, "backupDir oldPrefix newPrefix"},

    // Reminders and notifications
    {"load_reminders", Serial, "", reminders::load_reminders_command, ""},
    {"save_reminders", Serial, "", reminders::save_reminders_command, "expectedRevision reminders settings"},
    {"notify_due_reminders", Imm, "", reminders::notify_due_reminders, "title body"},
    {"notify_task_timer", Imm, "", reminders::notify_task_timer, "title body"},

    // Spell checking
    {"spellcheck_languages", Imm, "", spellcheck::spellcheck_languages, ""},
    {"spellcheck_state", Imm, "", spellcheck::spellcheck_state, "lang"},
    {"spellcheck_ensure", Pool, "", spellcheck::spellcheck_ensure, "lang"},
    {"spellcheck_check", Pool, "Failed to join spellcheck task", spellcheck::spellcheck_check, "langs lines"},
    {"spellcheck_suggest", Pool, "Failed to join suggestion task", spellcheck::spellcheck_suggest, "langs word"},
    {"spellcheck_set_custom_words", Imm, "", spellcheck::spellcheck_set_custom_words, "words"},

    // OneNote import
    {"convert_onenote", Imm, "", onenote_import::convert_onenote, "inputPath"},
    {"convert_onenote_bytes", Imm, "", onenote_import::convert_onenote_bytes, ""},

    // Account, credentials and updates
    {"pemro_account_available", Imm, "", account::pemro_account_available, ""},
    {"pemro_account_sign_in_google", Pool, "Sign-in stopped unexpectedly.", account::pemro_account_sign_in_google, ""},
    {"pemro_account_cancel_sign_in", Imm, "", account::pemro_account_cancel_sign_in, ""},
    {"pemro_account_refresh", Pool, "Sign-in stopped unexpectedly.", account::pemro_account_refresh, ""},
    {"pemro_account_sign_out", Pool, "Sign-out stopped unexpectedly.", account::pemro_account_sign_out, "accessToken?"},
    // The secret store may wait on an unlock prompt: never on the UI thread.
    {"own_ai_key_get", Serial, "", ai_pilot::own_ai_key_get, ""},
    {"own_ai_key_set", Serial, "", ai_pilot::own_ai_key_set, "key?"},
    {"pemro_ai_pilot_request", Pool, "Failed to join AI request task", ai_pilot::pemro_ai_pilot_request,
     "serviceUrl path method body? timeoutMs"},
    {"check_app_update", Pool, "Failed to join update task", app_update::check_app_update, ""},
    {"install_app_update", Pool, "Failed to join update task", app_update::install_app_update, ""},
};

static_assert(std::size(kCommands) == 58);

}  // namespace

CommandTable command_table() { return kCommands; }

const CommandEntry* find_command(std::string_view name) { return find_command(kCommands, name); }

}  // namespace tovrin
