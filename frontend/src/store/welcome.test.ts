import { beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage, type MemoryStorage } from "./memoryStorage";
import { LOCAL_KEYS } from "./localKeys";
import { welcomeOnStart, whatsNewOnStart } from "./welcome";

const WELCOME_KEY = LOCAL_KEYS.welcome.key;
const LAST_SEEN_VERSION_KEY = LOCAL_KEYS.lastSeenVersion.key;

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
});

describe("welcome and what's new", () => {
  it.each([
    [null, false, true, "pending"],
    [null, true, false, null],
    ["pending", true, true, "pending"],
    ["done", false, false, "done"],
  ])("welcome key %j with a main entry %s: shows %s", (stored, hadEntry, shows, after) => {
    if (stored) storage.setItem(WELCOME_KEY, stored);
    expect(welcomeOnStart({ hadEntry })).toBe(shows);
    expect(storage.getItem(WELCOME_KEY)).toBe(after);
  });

  it.each([
    ["0.1.1", false, true],
    ["0.1.2", true, false],
    [null, true, true],
    [null, false, false],
  ])("last seen %j, storage had entries %s: shows %s", (stored, had, shows) => {
    if (stored) storage.setItem(LAST_SEEN_VERSION_KEY, stored);
    expect(whatsNewOnStart("0.1.2", { storageHadEntries: had }, () => true)).toBe(shows);
    expect(storage.getItem(LAST_SEEN_VERSION_KEY)).toBe("0.1.2");
  });
});
