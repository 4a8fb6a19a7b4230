// Saving the active shortcut profile to a keymap file and reading one back as a new profile.
import { openFile, saveFile } from "../host/dialog";
import { readTextFile, writeTextFile } from "../host/fs";
import { downloadDir } from "../host/path";
import type { StringKey, StringParams } from "../strings";
import { keymapFileName, keymapFileText, keymapFromText, withJsonExtension } from "./keymapFiles";
import { activeProfile, addProfile, loadProfiles } from "./shortcutProfiles";
import { failureText } from "../host/failures";

interface KeymapHost {
  saveFile: typeof saveFile;
  openFile: typeof openFile;
  writeText: (path: string, text: string) => Promise<void>;
  readText: (path: string) => Promise<string>;
  downloadDir: () => Promise<string>;
}

const shellHost: KeymapHost = { saveFile, openFile, writeText: writeTextFile, readText: readTextFile, downloadDir };

// What the interface reports; null when the user cancelled.
export type KeymapReport = { ok: boolean; message: StringKey; params?: StringParams } | null;

export async function exportKeymap(host: KeymapHost = shellHost): Promise<KeymapReport> {
  const profile = activeProfile();
  const name = keymapFileName(profile.name);
  const folder = await host.downloadDir().catch(() => "");
  const chosen = await host
    .saveFile({
      title: "Export keymap profile",
      defaultPath: folder ? `${folder}/${name}` : name,
      filters: [{ name: "Tovrin keymap profile", extensions: ["json"] }],
    })
    .catch(() => null);
  if (!chosen) return null;
  let path = withJsonExtension(chosen);
  try {
    await host.writeText(path, keymapFileText(profile));
  } catch (error) {
    // Only the file named in the dialog may be written: when the name with ".json" added is
    // refused, the file goes under the name the user gave.
    if (path === chosen || !failureText(error).startsWith("forbidden path"))
      return { ok: false, message: "keymapExportFailed" };
    path = chosen;
    try {
      await host.writeText(path, keymapFileText(profile));
    } catch {
      return { ok: false, message: "keymapExportFailed" };
    }
  }
  return { ok: true, message: "keymapExported", params: { name: profile.name, path } };
}

export async function importKeymap(host: KeymapHost = shellHost): Promise<KeymapReport> {
  const path = await host
    .openFile({ filters: [{ name: "Tovrin keymap profile", extensions: ["json"] }] })
    .catch(() => null);
  if (!path) return null;
  let text: string;
  try {
    text = await host.readText(path);
  } catch {
    return { ok: false, message: "keymapImportNotJson" };
  }
  const result = keymapFromText(text, loadProfiles().profiles);
  if (!result.ok)
    return { ok: false, message: result.reason === "notJson" ? "keymapImportNotJson" : "keymapImportInvalid" };
  addProfile(result.profile, true);
  return { ok: true, message: "keymapImported", params: { name: result.profile.name } };
}
