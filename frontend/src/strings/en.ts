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

  "common.cancel": "Cancel",
  "common.untitled": "Untitled",
  "common.copySuffix": " (Copy)",

  "library.gettingStarted.notebook": "Getting Started",
  "library.gettingStarted.section": "Start here",
  "library.gettingStarted.note": "Getting Started with Tovrin",
} as const;

export type StringKey = keyof typeof en;
