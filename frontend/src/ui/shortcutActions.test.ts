// @vitest-environment happy-dom
import { beforeAll, describe, expect, it, vi } from "vitest";
import { createNoteEditor } from "../blockeditor/noteEditor";
import { engineBuilt, loadTestEngine } from "../../test/testEngine";
import { movePageSelection } from "../../test/testSelection";
import { parseKeys, SHORTCUTS } from "../library/shortcutCatalogue";
import { useOverlays } from "../shared/overlays";
import { GETTING_STARTED_HTML } from "../store/firstLibrary";
import type { NoteEditorHandle } from "./editor/editorSurface";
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

describe.skipIf(!engineBuilt)("a shortcut pressed right after words were selected", () => {
  beforeAll(loadTestEngine);

  // The shortcut, the address typed when it asks for one, what the note's file then holds.
  it.each([
    ["bold", null, /<p[^>]*><strong>the site<\/strong><\/p>/],
    [
      "add-edit-link",
      "https://example.org/page",
      /<p[^>]*><a href="https:\/\/example.org\/page"[^>]*>the site<\/a><\/p>/,
    ],
  ])("%s acts on the words the page shows selected", async (id, address, expected) => {
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text: "<p>first</p><p>the site</p>" });
    editor.setCaret({ line: 1 });
    // The words selected in the page, whose "selectionchange" has not reached the editor yet.
    const words = host.querySelectorAll(".be-editor > p")[1].firstChild as Text;
    movePageSelection((selection) => selection.setBaseAndExtent(words, 0, words, words.length));
    expect(runShortcut(id, { editor: { ...editor, editor } as unknown as NoteEditorHandle })).toBe(true);
    const field = document.createElement("input");
    if (address !== null) {
      // The dialog's field has the focus while the address is typed.
      document.body.append(field);
      field.focus();
      expect(useOverlays.getState().prompt).not.toBeNull();
      useOverlays.getState().closePrompt(address);
    }
    await vi.waitFor(() => expect(editor.getText()).toMatch(expected));
    field.remove();
    editor.destroy();
    host.remove();
  });
});
