// Shortcut profiles kept in local storage: the active profile's bindings, the ids the user
// unbound on purpose, and the profile list itself.
import { LOCAL_KEYS, readLocal, writeLocal } from "../store/localKeys";
import { isPlainObject } from "../store/localStore";
import {
  normaliseBindings,
  normaliseSecondaryBindings,
  SHORTCUTS,
  type Bindings,
  type ShortcutProfile,
} from "./shortcutCatalogue";

// The shortcut entries, in the order the settings file lists them.
export const SHORTCUT_KEYS = [
  LOCAL_KEYS.shortcutBindings,
  LOCAL_KEYS.shortcutUnbound,
  LOCAL_KEYS.shortcutProfiles,
  LOCAL_KEYS.activeShortcutProfile,
].map((spec) => spec.key);
export const SHORTCUTS_UPDATED_EVENT = "shortcuts-updated";

export function readUnbound(): Set<string> {
  return readLocal(LOCAL_KEYS.shortcutUnbound);
}

export function writeUnbound(set: Set<string>): void {
  writeLocal(LOCAL_KEYS.shortcutUnbound, set);
}

const base36 = (n: number) => n.toString(36);
export function newProfileId(now = Date.now()): string {
  let random = "";
  for (let i = 0; i < 6; i++) random += base36(Math.floor(Math.random() * 36));
  return `profile-${base36(now)}-${random}`;
}

function defaultProfile(bindings: Bindings, now = Date.now()): ShortcutProfile {
  return { id: "default", name: "Default", createdAt: now, updatedAt: now, bindings, bindings2: {} };
}

function profileFrom(raw: Record<string, unknown>, unbound: Set<string>, now: number): ShortcutProfile {
  return {
    id: typeof raw.id === "string" && raw.id.trim() ? raw.id : newProfileId(now),
    name: typeof raw.name === "string" && raw.name.trim() ? raw.name : "Imported Profile",
    createdAt: typeof raw.createdAt === "number" ? raw.createdAt : now,
    updatedAt: typeof raw.updatedAt === "number" ? raw.updatedAt : now,
    bindings: normaliseBindings(raw.bindings, unbound),
    bindings2: normaliseSecondaryBindings(raw.bindings2),
  };
}

let cachedActive: ShortcutProfile | null = null;

export function loadProfiles(now = Date.now()): { profiles: ShortcutProfile[]; activeId: string } {
  const unbound = readUnbound();
  const stored = readLocal(LOCAL_KEYS.shortcutProfiles);
  const profiles = Array.isArray(stored)
    ? stored.filter(isPlainObject).map((raw) => profileFrom(raw, unbound, now))
    : [];
  if (profiles.length === 0) {
    const profile = defaultProfile(normaliseBindings(readLocal(LOCAL_KEYS.shortcutBindings), unbound), now);
    saveProfiles([profile], profile.id);
    return { profiles: [profile], activeId: profile.id };
  }
  const storedActive = readLocal(LOCAL_KEYS.activeShortcutProfile);
  const activeId = profiles.some((p) => p.id === storedActive) ? storedActive! : profiles[0].id;
  return { profiles, activeId };
}

export function saveProfiles(profiles: ShortcutProfile[], activeId: string): void {
  const list = profiles.length > 0 ? profiles : [defaultProfile(normaliseBindings(null))];
  const active = list.find((p) => p.id === activeId) ?? list[0];
  writeLocal(LOCAL_KEYS.shortcutProfiles, list);
  writeLocal(LOCAL_KEYS.activeShortcutProfile, active.id);
  writeLocal(LOCAL_KEYS.shortcutBindings, active.bindings);
  cachedActive = null;
  if (typeof window !== "undefined") window.dispatchEvent(new Event(SHORTCUTS_UPDATED_EVENT));
}

export function activeProfile(): ShortcutProfile {
  if (!cachedActive) {
    const { profiles, activeId } = loadProfiles();
    cachedActive = profiles.find((p) => p.id === activeId)!;
  }
  return cachedActive;
}

export function forgetActiveProfile(): void {
  cachedActive = null;
}

if (typeof window !== "undefined") {
  window.addEventListener(SHORTCUTS_UPDATED_EVENT, forgetActiveProfile);
  // Another window of the same profile changed the shortcut entries.
  window.addEventListener("storage", (event) => {
    if (event.key === null || SHORTCUT_KEYS.includes(event.key)) forgetActiveProfile();
  });
}

export function setActiveProfile(id: string): void {
  const { profiles } = loadProfiles();
  saveProfiles(profiles, id);
}

export function uniqueProfileName(name: string, profiles: ShortcutProfile[]): string {
  const taken = new Set(profiles.map((p) => p.name));
  if (!taken.has(name)) return name;
  for (let n = 2; ; n++) if (!taken.has(`${name} (${n})`)) return `${name} (${n})`;
}

export function createProfile(now = Date.now()): ShortcutProfile {
  const { profiles, activeId } = loadProfiles(now);
  const active = profiles.find((p) => p.id === activeId)!;
  const profile: ShortcutProfile = {
    id: newProfileId(now),
    name: uniqueProfileName(`Custom Profile ${profiles.length}`, profiles),
    createdAt: now,
    updatedAt: now,
    bindings: { ...active.bindings },
    bindings2: { ...active.bindings2 },
  };
  saveProfiles([...profiles, profile], profile.id);
  return profile;
}

export function renameProfile(id: string, name: string): void {
  if (!name.trim()) return;
  const { profiles, activeId } = loadProfiles();
  saveProfiles(
    profiles.map((p) => (p.id === id ? { ...p, name, updatedAt: Date.now() } : p)),
    activeId,
  );
}

export function deleteProfile(id: string): boolean {
  const { profiles, activeId } = loadProfiles();
  if (profiles.length <= 1 || !profiles.some((p) => p.id === id)) return false;
  const rest = profiles.filter((p) => p.id !== id);
  saveProfiles(rest, activeId === id ? rest[0].id : activeId);
  return true;
}

export function updateUnbound(oldBindings: Bindings, newBindings: Bindings): void {
  const unbound = readUnbound();
  for (const id of Object.keys(newBindings)) {
    if ((oldBindings[id]?.length ?? 0) > 0 && newBindings[id].length === 0) unbound.add(id);
    if (newBindings[id].length > 0) unbound.delete(id);
  }
  writeUnbound(unbound);
}

export function updateActiveBindings(bindings: Bindings, bindings2?: Bindings): void {
  const { profiles, activeId } = loadProfiles();
  const active = profiles.find((p) => p.id === activeId)!;
  updateUnbound(active.bindings, bindings);
  const unbound = readUnbound();
  const next: ShortcutProfile = {
    ...active,
    bindings: normaliseBindings(bindings, unbound),
    bindings2: bindings2 ? normaliseSecondaryBindings(bindings2) : active.bindings2,
    updatedAt: Date.now(),
  };
  saveProfiles(
    profiles.map((p) => (p.id === activeId ? next : p)),
    activeId,
  );
}

// Resetting answers the bindings it replaced, so that they can be put back for a while.
export function resetActiveBindings(): { bindings: Bindings; bindings2: Bindings } {
  const { profiles, activeId } = loadProfiles();
  const active = profiles.find((p) => p.id === activeId)!;
  const next = {
    ...active,
    bindings: Object.fromEntries(SHORTCUTS.map((s) => [s.id, [...s.keys]])),
    bindings2: {},
    updatedAt: Date.now(),
  };
  saveProfiles(
    profiles.map((p) => (p.id === activeId ? next : p)),
    activeId,
  );
  return { bindings: active.bindings, bindings2: active.bindings2 };
}

export function addProfile(profile: ShortcutProfile, makeActive: boolean): void {
  const { profiles, activeId } = loadProfiles();
  saveProfiles([...profiles, profile], makeActive ? profile.id : activeId);
}
