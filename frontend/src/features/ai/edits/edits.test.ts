// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { BlockKind } from "../../../blockeditor/engineLoader";
import type { NoteEditorHandle } from "../../../blockeditor/types";
import type { AiConversation } from "../../../store/conversations";
import { editConversations } from "../../../../test/editConversations";
import { flushMainStore, useStore } from "../../../store";
import { openChangeCount, staleChangeKeys, startAiEdits } from "./edits";

// An open note of two lines that counts how often its whole text is read.
function countingEditor() {
  const reads = { count: 0 };
  const editor = {
    blockTexts: () => {
      reads.count++;
      return ["alpha", "beta"];
    },
    blockShapes: () => ({ kinds: [BlockKind.Paragraph, BlockKind.Paragraph] }),
    getText: () => "<p>alpha</p><p>beta</p>",
    showAiChanges: () => undefined,
  } as unknown as NoteEditorHandle;
  return { editor, reads };
}

const withChange = (originalText: string) =>
  editConversations(["m1", "n", [{ id: "h", originalText, proposedText: "gamma", status: "pending" }]]);

let stop = () => {};
afterEach(() => {
  stop();
  useStore.getState().update({ conversations: [] });
  flushMainStore();
});

describe("the open changes of a note", () => {
  // Each redraw of the review bar asks; reading a long note's lines takes the page for a second.
  it.each([
    ["no changes", [] as AiConversation[], 0, [], 0],
    ["a change that stands in the note", withChange("beta"), 1, [], 2],
    ["a change whose lines are gone", withChange("omega"), 0, ["m1:h"], 2],
  ])(
    "with %s, counts and finds stale ones, reading the note only when it has some",
    (_, conversations, count, stale, reads) => {
      const { editor, reads: read } = countingEditor();
      stop = startAiEdits({
        editorOf: () => editor,
        labels: () => ({ accept: "", reject: "", removed: "" }),
        dropsLinks: () => "",
        failed: () => {},
      });
      useStore.getState().update({ conversations });
      read.count = 0;
      expect(openChangeCount("n")).toBe(count);
      expect(staleChangeKeys("n")).toEqual(stale);
      expect(read.count).toBe(reads);
    },
  );
});
