import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createEditorSessions } from "../store/editorSessions";
import { DATABASES, memoryDatabase } from "../store/indexedDb";
import { forgetEditorSession, wireEditorSession, type SessionEditor } from "./editorSession";

function editor(text: string, history: string | null): SessionEditor & { imported: string[]; text: string } {
  const e = {
    text,
    imported: [] as string[],
    getText: () => e.text,
    exportHistory: () => history,
    importHistory: (h: string) => (e.imported.push(h), h.startsWith("PEMRO-HISTORY 1")),
    hasHistory: () => history !== null,
  };
  return e;
}

let store: ReturnType<typeof createEditorSessions>;
beforeEach(() => {
  vi.useFakeTimers();
  store = createEditorSessions(memoryDatabase(DATABASES.editorSessions), memoryDatabase(DATABASES.persistentUndo));
});
afterEach(() => vi.useRealTimers());

describe("editor sessions", () => {
  it("saves 1.5 s after the last change and restores the history when the note is unchanged", async () => {
    const first = wireEditorSession("n1", editor("<p>a</p>", "PEMRO-HISTORY 1\nsteps"), store);
    first.changed({ checkpointHtml: "<p></p>", gutter: [1] });
    await vi.advanceTimersByTimeAsync(1499);
    expect(await store.load("n1")).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    first.dispose();
    const reopened = editor("<p>a</p>", null);
    const extras = await wireEditorSession("n1", reopened, store).restore();
    expect(reopened.imported).toEqual(["PEMRO-HISTORY 1\nsteps"]);
    expect(extras).toEqual({ checkpointHtml: "<p></p>", gutter: [1] });
  });

  it.each([
    ["the file changed outside the editor", "<p>changed</p>", "PEMRO-HISTORY 1\nx"],
    ["the engine refuses the history", "<p>a</p>", "garbage"],
  ])("deletes the session when %s", async (_name, reopenedText, history) => {
    await store.save({ noteId: "n1", docHtml: "<p>a</p>", history, gutter: [], savedAt: 1 });
    expect(await wireEditorSession("n1", editor(reopenedText, null), store).restore()).toBeNull();
    expect(await store.load("n1")).toBeNull();
  });

  it("deletes instead of saving when there is nothing to undo and no checkpoint", async () => {
    await store.save({ noteId: "n1", docHtml: "<p>a</p>", history: "PEMRO-HISTORY 1", gutter: [], savedAt: 1 });
    const wiring = wireEditorSession("n1", editor("<p>a</p>", null), store);
    wiring.changed();
    await wiring.flush();
    expect(await store.load("n1")).toBeNull();
  });

  it("saves nothing for a note whose history was dropped until its text is saved again", async () => {
    const wiring = wireEditorSession("n1", editor("<p>a</p>", "PEMRO-HISTORY 1\nsteps"), store);
    wiring.changed();
    await forgetEditorSession("n1", store);
    // The closing pane flushes after its tab was closed: the dropped history stays dropped.
    await wiring.flush();
    expect(await store.load("n1")).toBeNull();
    wiring.changed();
    await wiring.flush();
    expect((await store.load("n1"))?.history).toBe("PEMRO-HISTORY 1\nsteps");
  });
});
