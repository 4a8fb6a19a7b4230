// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { parseKeys, SHORTCUTS } from "../library/shortcuts";
import { GETTING_STARTED_HTML } from "../store/firstLibrary";
import { ACTIONS, UNAVAILABLE_SHORTCUTS, runShortcut } from "./shortcutActions";

describe("shortcut actions", () => {
  // A new catalogue entry must be wired or declared unavailable, so none is silently dead.
  it.each(SHORTCUTS.map((s) => [s.id]))("%s is either wired or marked unavailable, not both", (id) => {
    expect(Boolean(ACTIONS[id]) !== UNAVAILABLE_SHORTCUTS.includes(id)).toBe(true);
  });

  it("names only catalogue ids", () => {
    const ids = new Set(SHORTCUTS.map((s) => s.id));
    expect([...Object.keys(ACTIONS), ...UNAVAILABLE_SHORTCUTS].filter((id) => !ids.has(id))).toEqual([]);
  });

  // Away from a note, editing keys keep their ordinary meaning (Tab moves on, Ctrl+Z undoes a field).
  it.each([
    ["undo"],
    ["redo"],
    ["indent"],
    ["outdent"],
    ["bold"],
    ["heading1"],
    ["insert-date"],
    ["open-heading-menu"],
    ["paste-plain"],
  ])("%s does not take the key outside a note", (id) => {
    expect(runShortcut(id, { editor: null })).toBe(false);
  });

  // The first note a user reads must not teach a key that does nothing.
  it("the Getting Started note names only keys that run an action", () => {
    const named = GETTING_STARTED_HTML.match(/(?:Ctrl|Alt|Shift)(?:\+[^\s.<]+)+/g) ?? [];
    expect(named.length).toBeGreaterThan(0);
    const dead = named.filter(
      (text) => !SHORTCUTS.some((s) => ACTIONS[s.id] && s.keys.join("+") === parseKeys(text).join("+")),
    );
    expect(dead).toEqual([]);
  });
});
