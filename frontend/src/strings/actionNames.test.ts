import { describe, expect, it } from "vitest";
import { SHORTCUTS } from "../library/shortcutCatalogue";
import { translate } from "./index";
import { shortcutActionKey } from "./actionNames.en";

describe("shortcut action names", () => {
  it.each(SHORTCUTS.map((s) => [s.id, s.action]))("%s has its English and Arabic name", (id, action) => {
    expect(translate("en", shortcutActionKey(id))).toBe(action);
    expect(translate("ar", shortcutActionKey(id))).toMatch(/[\u0600-\u06ff]/);
  });
});
