// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from "vitest";
import { createNoteEditor } from "../../blockeditor/noteEditor";
import { engineBuilt, loadTestEngine } from "../../../test/testEngine";
import { lineHeight, minimapLayout, scrollTopFor, viewSpan } from "./minimap";

describe.skipIf(!engineBuilt)("the minimap's picture of a note", () => {
  beforeAll(loadTestEngine);

  async function layoutOf(text: string) {
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, { text });
    const layout = minimapLayout(editor.blockShapes());
    editor.destroy();
    host.remove();
    return layout;
  }

  it("gives each block a bar after the one before, as tall as its text is long", async () => {
    const long = "word ".repeat(60); // 300 characters: four lines of the map
    const layout = await layoutOf(`<h2>Plan</h2><p>${long}</p><ul><li data-indent="2">item</li></ul><hr><p></p>`);
    expect(Array.from(layout.lines)).toEqual([2, 4, 1, 1, 1]);
    expect(Array.from(layout.tops)).toEqual([0, 2, 6, 7, 8]);
    expect(layout.totalLines).toBe(9);
    expect(layout.styles).toEqual(["heading", "text", "text", "object", "text"]);
    expect(layout.widths[1]).toBe(1);
    expect(layout.widths[0]).toBeCloseTo(4 / 90);
  });

  it("reads every block of a long note, not only those its editor shows", async () => {
    const text = Array.from({ length: 5000 }, (_, i) => `<p>line ${i + 1}</p>`).join("");
    const layout = await layoutOf(text);
    expect(layout.tops.length).toBe(5000);
    expect(layout.totalLines).toBe(5000);
  });
});

describe("scrolling from the minimap", () => {
  it.each([
    // lines, map height: pixels a line takes
    [100, 600, 2],
    [1200, 600, 0.5],
    [0, 600, 2],
  ])("a note of %i lines on a map %i px tall draws %f px a line", (lines, height, expected) => {
    expect(lineHeight(lines, height)).toBe(expected);
  });

  it.each([
    // y, drawn, client height, scroll height: scroll top
    [100, 200, 400, 2000, 800], // half way down: the view's middle at the note's middle
    [0, 200, 400, 2000, 0],
    [10, 200, 400, 2000, 0], // near the top: no further than the start
    [200, 200, 400, 2000, 1600], // the end: no further than the last screen
    [500, 200, 400, 2000, 1600], // below the note's picture
    [50, 200, 400, 300, 0], // a note shorter than its view
  ])("a press at %i of %i px scrolls a view of %i px over %i px to %i", (y, drawn, client, scroll, top) => {
    expect(scrollTopFor(y, drawn, client, scroll)).toBe(top);
  });

  it("marks the part in view", () => {
    expect(viewSpan(500, 400, 2000)).toEqual({ start: 0.25, size: 0.2 });
    expect(viewSpan(0, 400, 300)).toEqual({ start: 0, size: 1 });
  });
});
