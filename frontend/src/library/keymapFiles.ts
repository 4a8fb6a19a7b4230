// Keymap files: one profile written as JSON, and read back as a new profile.
import { isPlainObject } from "../store/localStore";
import { BY_ID, normaliseBindings, normaliseSecondaryBindings, type ShortcutProfile } from "./shortcutCatalogue";
import { newProfileId, readUnbound, uniqueProfileName } from "./shortcutProfiles";

export function keymapFileName(profileName: string): string {
  const slug = profileName
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return `pemro-keymap-${slug || "profile"}.json`;
}

export const withJsonExtension = (path: string) => (path.endsWith(".json") ? path : `${path}.json`);

export function keymapFileText(profile: ShortcutProfile): string {
  return JSON.stringify(profile, null, 2);
}

type KeymapImport = { ok: true; profile: ShortcutProfile } | { ok: false; reason: "notJson" | "invalid" };

// Reads a keymap file as a new profile (not yet saved).
export function keymapFromText(text: string, existing: ShortcutProfile[], now = Date.now()): KeymapImport {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { ok: false, reason: "notJson" };
  }
  if (!isPlainObject(value)) return { ok: false, reason: "invalid" };
  const bindings = "bindings" in value ? value.bindings : value;
  if (!isPlainObject(bindings) || !Object.keys(bindings).some((id) => BY_ID.has(id)))
    return { ok: false, reason: "invalid" };
  const name = typeof value.name === "string" && value.name.trim() ? value.name : "Imported Profile";
  return {
    ok: true,
    profile: {
      id: newProfileId(now),
      name: uniqueProfileName(name, existing),
      createdAt: typeof value.createdAt === "number" ? value.createdAt : now,
      updatedAt: typeof value.updatedAt === "number" ? value.updatedAt : now,
      bindings: normaliseBindings(bindings, readUnbound()),
      bindings2: normaliseSecondaryBindings(value.bindings2),
    },
  };
}
