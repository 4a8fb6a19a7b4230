// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from "vitest";
import { lineLinksIn } from "./lineLinks";
import { createNoteEditor } from "./noteEditor";
import { engineBuilt, loadTestEngine } from "../../test/testEngine";

describe("line links in a text", () => {
  it.each([
    ["see [Plans#3] now", [{ from: 4, to: 13, title: "Plans", line: 3 }]],
    ["[ Spaced title #12]", [{ from: 0, to: 19, title: "Spaced title", line: 12 }]],
    [
      "[A#1] and [B#2]",
      [
        { from: 0, to: 5, title: "A", line: 1 },
        { from: 10, to: 15, title: "B", line: 2 },
      ],
    ],
    ["[Plans#0] [#3] [Plans#x] [Plans#3", []],
    ["[outer [Inner#4]]", [{ from: 7, to: 16, title: "Inner", line: 4 }]],
  ])("finds the links of %j", (text, links) => {
    expect(lineLinksIn(text)).toEqual(links);
  });
});

describe.skipIf(!engineBuilt)("line links in the editor", () => {
  beforeAll(loadTestEngine);
  // A plain press goes on to the editor, which moves the selection with a call happy-dom lacks.
  beforeAll(() => {
    const proto = Object.getPrototypeOf(window.getSelection()) as { modify?: () => void };
    proto.modify ??= () => {};
  });

  it("shows a link as it is typed and follows it only with Ctrl", async () => {
    const host = document.createElement("div");
    document.body.append(host);
    const followed: [string, number][] = [];
    const editor = await createNoteEditor(host, {
      text: '<p data-pemro-block-id="1"> to go</p><pre data-pemro-block-id="2">[Code#1]</pre>',
      onLineLink: (title, line) => followed.push([title, line]),
    });
    expect(editor.command("text:[Plans#3]")).toBe(true);
    const links = host.querySelectorAll<HTMLElement>(".be-line-link");
    expect(Array.from(links, (l) => l.textContent)).toEqual(["[Plans#3]"]);
    expect(editor.getText()).toContain("[Plans#3] to go");
    links[0].dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
    expect(followed).toEqual([]);
    links[0].dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, ctrlKey: true }));
    expect(followed).toEqual([["Plans", 3]]);
    editor.destroy();
    host.remove();
  });
});
