// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, expect, it, vi } from "vitest";
import { FindBar } from "./FindBar";
import { useView } from "../state/view";
import type { NoteEditorHandle } from "./editorSurface";
import { mountRoot } from "../../../test/mountRoot";

afterEach(() => useView.getState().setFindOpen(false));

function Frame({ editor }: { editor: React.MutableRefObject<NoteEditorHandle | null> }) {
  const open = useView((s) => s.findOpen);
  return open ? <FindBar editor={editor} noteId="n" /> : null;
}

// Escape closes the bar from the shortcut handler, not from the bar: the keyboard still goes back
// to the note, where Ctrl+Z then undoes.
it("gives the keyboard back to the note however the bar closes", () => {
  const { root } = mountRoot();
  const focus = vi.fn();
  const editor = {
    current: { focus, editor: { find: () => [], showFound: () => undefined } } as unknown as NoteEditorHandle,
  };
  act(() => useView.getState().setFindOpen(true));
  act(() => root.render(<Frame editor={editor} />));
  expect(document.activeElement?.classList.contains("find-input")).toBe(true);
  act(() => useView.getState().setFindOpen(false));
  expect(focus).toHaveBeenCalledTimes(1);
  act(() => root.unmount());
});
