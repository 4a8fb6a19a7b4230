// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { storedNoteLines } from "../../blockeditor/storedNotes";
import { lineReminder, taskReminder } from "./lineReminder";

const note = { id: "n1", title: "Plan" };
const long = "word ".repeat(30).trim();
// A cut inside the emoji would leave half of it, which the core refuses to store.
const pinned = `${"b".repeat(86)}📌 pack the bags before the morning train`;
const stored = storedNoteLines(
  `<h1 data-pemro-block-id="3">Trip</h1><p data-pemro-block-id="7">  buy   milk </p>` +
    `<p data-pemro-block-id="9"></p><p data-pemro-block-id="12">${long}</p>` +
    `<p data-pemro-block-id="14">${pinned}</p>`,
);
const lines = stored.ok ? stored.lines : [];

describe("reminders on a line", () => {
  it.each([
    [7, "buy milk"],
    [9, "Paragraph 3"],
    [12, `${long.slice(0, 87)}...`],
    [14, `${"b".repeat(86)}...`],
  ])("names line %d by its label", (blockId, label) => {
    expect(lineReminder(note, lines, blockId)).toEqual({
      title: label,
      source: { type: "note", id: "n1", title: "Plan", sourceBlockId: blockId, sourceLineText: label },
    });
  });

  it("names a block that is no line of its own by its shown text, and offers nothing for an empty one", () => {
    expect(lineReminder(note, lines, 40, "  inside a callout ")?.source.sourceLineText).toBe("inside a callout");
    expect(lineReminder(note, lines, 40, "  ")).toBeNull();
    expect(lineReminder(note, lines, 41, pinned)?.title).toBe(`${"b".repeat(86)}...`);
  });

  it("cuts a task's title and line text between whole characters", () => {
    const title = `${"c".repeat(119)}😀${"d".repeat(140)}`;
    const asked = taskReminder(note, 5, "ab12cd34", title);
    expect(asked.title).toBe(title.slice(0, 256));
    expect(asked.source.sourceLineText).toBe("c".repeat(119));
  });

  it("points at a task by its block and id, titled by the task", () => {
    expect(taskReminder(note, 5, "ab12cd34", " call  bank ")).toEqual({
      title: "call bank",
      source: {
        type: "note",
        id: "n1",
        title: "Plan",
        sourceBlockId: 5,
        sourceLineText: "call bank",
        sourceTaskId: "ab12cd34",
      },
    });
  });
});
