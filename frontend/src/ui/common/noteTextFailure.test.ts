// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { putOneSection, testLibrary, testNote } from "../../../test/testLibrary";
import { leaveUnread } from "../../library/noteTexts";
import { toast } from "../../shared/overlays";
import { flushMainStore, useStore } from "../../store";
import { copyNoteMarkdown, saveNoteFileAs } from "../actions";
import { followLineLink } from "../editor/lineLinks";

vi.mock("../../shared/overlays", async (original) => ({
  ...(await original<typeof import("../../shared/overlays")>()),
  toast: vi.fn(),
}));

const T = Date.UTC(2025, 2, 2, 9);

let lib: ReturnType<typeof testLibrary>;

// One note, "Trip plan", whose text start-up left in its file; the file cannot be read.
beforeEach(() => {
  lib = testLibrary();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  putOneSection(lib, "W", "S", [testNote("trip", "Trip plan", T)], T);
  lib.store.getState().update({ noteContentsHydrated: true });
  leaveUnread(lib.ctx, ["trip"]);
  lib.host.failNext("read_notes_relative", "Permission denied (os error 13)");
  // The interface's actions find notes in the page's own store.
  useStore.setState({ notebooks: lib.store.getState().notebooks });
  vi.mocked(toast).mockClear();
});
afterEach(() => flushMainStore());

async function shownToast(): Promise<string> {
  await vi.waitFor(() => expect(toast).toHaveBeenCalledTimes(1));
  return vi.mocked(toast).mock.calls[0][0];
}

describe("a note file that cannot be read", () => {
  it.each([
    ["en", "a line link", () => followLineLink("Trip plan", 3), "The file of “Trip plan” could not be read."],
    ["ar", "a line link", () => followLineLink("Trip plan", 3), "تعذّرت قراءة ملف «Trip plan»."],
    ["en", "Save as", () => saveNoteFileAs("trip", "markdown"), "The file of “Trip plan” could not be read."],
    ["ar", "Save as", () => saveNoteFileAs("trip", "html"), "تعذّرت قراءة ملف «Trip plan»."],
    [
      "en",
      "Copy as Markdown",
      () => copyNoteMarkdown("trip"),
      "The note could not be copied: The file of “Trip plan” could not be read.",
    ],
    ["ar", "Copy as Markdown", () => copyNoteMarkdown("trip"), "تعذّر نسخ الملاحظة: تعذّرت قراءة ملف «Trip plan»."],
  ] as const)("is told in %s for %s", async (language, _path, follow, text) => {
    useStore.setState({ language });
    void follow();
    expect(await shownToast()).toBe(text);
    // Nothing was written over the note.
    expect(lib.host.callsOf("save_note")).toEqual([]);
  });
});
