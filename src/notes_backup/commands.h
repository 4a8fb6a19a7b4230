/*
 * Declares command handlers that share one signature, taking the call's arguments and context and
 * answering with a JSON value or an error text.
 */
#pragma once
// The backup and restore commands of the front-end.
#include "core/command.h"

namespace tovrin::notes_backup {

// These work with the day folders of the whole library.
CommandResult backup_notes_now(const Args& args, CommandContext& ctx);
CommandResult list_note_backups(const Args& args, CommandContext& ctx);
CommandResult note_backups_folder(const Args& args, CommandContext& ctx);
CommandResult open_note_backups_folder(const Args& args, CommandContext& ctx);
CommandResult backup_has_note_files(const Args& args, CommandContext& ctx);
CommandResult restore_missing_from_backup(const Args& args, CommandContext& ctx);

// These work with version copies of single notes, outside the backup lock.
CommandResult create_backup(const Args& args, CommandContext& ctx);
CommandResult list_backups(const Args& args, CommandContext& ctx);
CommandResult restore_backup(const Args& args, CommandContext& ctx);
CommandResult rename_backups(const Args& args, CommandContext& ctx);

}  // namespace tovrin::notes_backup
