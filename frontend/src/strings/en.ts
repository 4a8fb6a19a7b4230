// English texts of the page. Every text the interface shows comes from here or from ar.ts;
// "{{name}}" marks a value filled in when the text is shown.
export const en = {
  "app.name": "Tovrin",

  "notice.moveFailed.title": "Your notes stay in Documents/Vestimor for now",
  "notice.moveFailed.text":
    "Tovrin couldn’t rename Documents/Vestimor to Documents/Tovrin, usually because a file in it is open in another program. Close it and restart Tovrin to try again.",
  "notice.slowSave.title": "Saving is taking longer than usual",
  "notice.slowSave.text": "“{{title}}” hasn’t finished saving yet. Your text is kept safe in Tovrin meanwhile.",
  "notice.saveFailed.title": "A note couldn’t be saved",
  "notice.saveFailed.text":
    "“{{title}}” couldn’t be saved to disk ({{error}}). Your text is kept safe in Tovrin and will be put back next time it starts. Copy anything important now.",
  "notice.quota.title": "Storage quota exceeded",
  "notice.quota.text": "State not persisted for this update",
  "notice.libraryRestored.title": "Your notebooks were restored",
  "notice.libraryRestored.text":
    "Tovrin’s own storage was empty, so it rebuilt {{notebooks}} notebooks and {{count}} notes from library.json in your Tovrin folder.",
  "notice.sharedFiles.title": "Notes given their own files",
  "notice.sharedFiles.text":
    "These notes had the same title, folder and day, so they were saved in one file: {{titles}}. Each now has its own file. If one shows another’s text, open its Version history.",
  "notice.reconnected.title": "Notes reconnected",
  "notice.reconnected.one": "A note moved to another folder had left its text in the old folder. Tovrin found it and put it back.",
  "notice.reconnected.many":
    "{{count}} notes moved to another folder had left their text in the old folder. Tovrin found it and put it back.",
  "notice.journalRestored.title": "Unsaved text restored",
  "notice.journalRestored.text": "Text that hadn’t reached the disk was put back in {{count}} notes.",
  "notice.voiceTyping": "Press Win+H to start Windows voice typing.",

  "settings.exported.title": "Settings exported",
  "settings.exported.text": "Import this file on any computer from Settings ▸ Backups.",
  "settings.exportFailed.title": "Couldn’t export settings",
  "settings.importFailed.title": "Couldn’t import settings",
  "settings.importNotSettings":
    "That file isn’t a Tovrin settings file. Choose one made with Export…, named like “Tovrin settings 2026-10-19.json”.",
  "settings.replace.title": "Replace your settings?",
  "settings.replace.text":
    "Tovrin will use this file’s settings and reload. Your notes and current shortcuts stay; the file’s shortcuts are added as extra profiles.",
  "settings.replace.confirm": "Replace and reload",
  "settings.group.title": "Save, export and import settings",
  "settings.fileFilter": "Tovrin settings",
  "settings.fileName": "Tovrin settings {{date}}.json",

  "keymap.exportTitle": "Export keymap profile",
  "keymap.fileFilter": "Tovrin keymap profile",
  "keymap.exported": "Exported “{{name}}” to {{path}}.",
  "keymap.exportFailed": "Export failed: Pemro could not create the profile file.",
  "keymap.imported": "Imported “{{name}}”.",
  "keymap.importNotJson": "Import failed: the selected file is not valid JSON.",
  "keymap.importInvalid": "Import failed: this file does not contain a valid Tovrin keymap profile.",
  "keymap.clash": "These keys are already used by “{{action}}”.",

  "backups.title": "Daily backups",
  "backups.folder":
    "Tovrin keeps a copy of your notes for the last 7 days in {{folder}}, so deleting the Tovrin folder in Documents doesn’t lose them.",
  "backups.last": "Last backup: {{date}}, {{count}} notes",
  "backups.none": "No backup yet. The first one is made a little after Tovrin starts.",
  "backups.openFolder": "Open folder",
  "backups.backUpNow": "Back up now",
  "backups.restoreMissing": "Restore missing notes",
  "backups.saved.title": "Notes backed up",
  "backups.saved.text": "Today’s copy of {{count}} notes is up to date.",
  "backups.skipped.title": "Nothing to back up",
  "backups.skipped.text":
    "The Tovrin folder in Documents is missing or has no notes, so the earlier copies were kept as they are.",
  "backups.failed.title": "Backup failed",
  "backups.confirm.text": "These {{count}} notes will be put back from the copy of {{date}}. Notes you have now are never replaced.",
  "backups.confirm.other": "{{count}} other missing notes aren’t in that copy, so they stay missing.",
  "backups.restored.title": "Notes restored",
  "backups.restored.text": "{{count}} notes were put back from the backup.",
  "backups.nothing.title": "Nothing to restore",
  "backups.nothing.missing": "{{count}} notes are missing, but the newest backup doesn’t have them, so nothing was changed.",
  "backups.nothing.none": "No notes were missing, so nothing was changed.",
  "backups.restoreFailed.title": "Restore failed",

  "missing.title.one": "A note is missing",
  "missing.title.many": "{{count}} notes are missing",
  "missing.text.one":
    "The text of 1 note wasn’t found in your Tovrin folder (Documents/Tovrin). This happens when the folder or some of its files are deleted or moved.",
  "missing.text.many":
    "The text of {{count}} notes wasn’t found in your Tovrin folder (Documents/Tovrin). This happens when the folder or some of its files are deleted or moved.",
  "missing.available":
    "The backup from {{date}} has {{available}} of them. Restoring puts back only what’s missing and never replaces a note.",
  "missing.notInBackup":
    "These aren’t in the backup either, so they can’t be restored. If they mattered, check the Trash for their files. If you don’t need them, choose Move to Archive and this message stops showing.",
  "missing.noBackup":
    "There’s no backup to restore from yet. Check the Trash for the Tovrin folder, put it back, then restart Tovrin. If you don’t need these notes, choose Move to Archive and this message stops showing.",
  "missing.notNow": "Not now",
  "missing.moveToArchive": "Move to Archive",
  "missing.ok": "OK",
  "missing.archived.title": "Moved to Archive",
  "missing.archived.one": "The missing note is in Archive now. You can restore or delete it there.",
  "missing.archived.many": "The {{count}} missing notes are in Archive now. You can restore or delete them there.",

  "reminders.title": "Reminders",
  "reminders.manyDue": "{{count}} reminders are due",
  "reminders.loadError": "Reminders could not be loaded. Existing data has not been changed.",
  "reminders.recovered": "Reminders were loaded from a backup. Review them before making changes.",
  "reminders.retry": "Try again",
  "reminders.saveFailed": "Could not save. Your reminder is still here.",
  "reminders.dueNow": "Due now",
  "reminders.upcoming": "Upcoming",
  "reminders.done": "Completed",
  "reminders.empty": "No reminders yet.",
  "reminders.add": "Add reminder",
  "reminders.field.title": "Title",
  "reminders.field.description": "Description",
  "reminders.field.date": "Date",
  "reminders.field.time": "Time",
  "reminders.snooze": "Snooze 1 hour",
  "reminders.complete": "Complete",
  "reminders.dismiss": "Dismiss",
  "reminders.reopen": "Reopen",
  "reminders.delete": "Delete",
  "reminders.history": "History",
  "reminders.close": "Close",
  "timer.timesUp": "Time’s up: {{title}}",
  "timer.keepsCounting": "The timer keeps counting until you stop it.",
  "timer.untitled": "Untitled task",
  "timer.open": "Open task",

  "spelling.addToDictionary": "Add to dictionary",
  "spelling.noSuggestions": "No suggestions",
  "images.notAnImage": "Only image files can be attached.",

  "common.cancel": "Cancel",
  "common.untitled": "Untitled",
  "common.copySuffix": " (Copy)",

  "library.gettingStarted.notebook": "Getting Started",
  "library.gettingStarted.section": "Start here",
  "library.gettingStarted.note": "Getting Started with Tovrin",
} as const;

export type StringKey = keyof typeof en;
