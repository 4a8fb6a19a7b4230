// @vitest-environment happy-dom
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { createNoteEditor } from "../../blockeditor/noteEditor";
import { engineBuilt, loadTestEngine } from "../../../test/testEngine";
import { toast, useOverlays } from "../../shared/overlays";
import { goToLine, parseLineNumber } from "./goToLine";

// Toasts are recorded rather than shown.
vi.mock("../../shared/overlays", async (original) => ({
  ...(await original<typeof import("../../shared/overlays")>()),
  toast: vi.fn(),
}));

describe("the line number typed", () => {
  it.each([
    ["3", 10, 3],
    [" 10 ", 10, 10],
    ["11", 10, null],
    ["0", 10, null],
    ["-2", 10, null],
    ["2.5", 10, null],
    ["three", 10, null],
    ["", 10, null],
    ["99999999999", 10, null],
  ])("%j in a note of %i lines is line %j", (typed, count, expected) => {
    expect(parseLineNumber(typed, count)).toBe(expected);
  });
});

describe.skipIf(!engineBuilt)("going to a line", () => {
  beforeAll(loadTestEngine);
  beforeEach(() => vi.mocked(toast).mockClear());

  // Far more blocks than the first screen shows, so the line asked for is not drawn yet.
  const LONG = Array.from({ length: 2000 }, (_, i) => `<p data-pemro-block-id="${i + 1}">line ${i + 1}</p>`).join("");

  async function answered(answer: string | null, at: { line: number }) {
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text: LONG });
    editor.setCaret(at);
    const going = goToLine(editor);
    const prompt = useOverlays.getState().prompt;
    useOverlays.getState().closePrompt(answer);
    await going;
    const caret = editor.caret();
    editor.destroy();
    host.remove();
    return { prompt, caret };
  }

  it("offers the caret's line and moves to a line of a long note not drawn yet", async () => {
    const { prompt, caret } = await answered("1800", { line: 7 });
    expect(prompt?.initial).toBe("7");
    expect(prompt?.label).toBe("Line number, 1 to 2000");
    expect(caret).toEqual({ blockId: 1800, offset: 0 });
  });

  it.each([
    [null, null],
    ["2001", "Type a line number from 1 to 2000."],
    ["x", "Type a line number from 1 to 2000."],
  ])("leaves the caret where it was when answered %j", async (answer, said) => {
    const { caret } = await answered(answer, { line: 5 });
    expect(caret).toEqual({ blockId: 5, offset: 0 });
    expect(vi.mocked(toast).mock.calls.map((c) => c[0])).toEqual(said ? [said] : []);
  });
});
