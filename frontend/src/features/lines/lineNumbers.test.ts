// @vitest-environment happy-dom
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { createNoteEditor } from "../../blockeditor/noteEditor";
import { engineBuilt, loadTestEngine } from "../../../test/testEngine";

// The blocks the style sheet numbers, as it names them.
const NUMBERED = ".be-editor > .be-block:not(.be-video)";
const TASKS = JSON.stringify({ tasks: [{ id: "t1", title: "pay rent", done: false }] }).replace(/"/g, "&quot;");

describe.skipIf(!engineBuilt)("line numbers", () => {
  beforeAll(loadTestEngine);

  it("number the blocks as line links count the lines, a video not among them", async () => {
    const css = readFileSync(join(__dirname, "lineNumbers.css"), "utf8");
    expect(css).toContain(`.line-numbers ${NUMBERED}::after`);
    const host = document.createElement("div");
    document.body.append(host);
    const editor = await createNoteEditor(host, {
      text:
        "<h2>Plan</h2><p>first</p>" +
        '<div data-pemro-video-placeholder="true" data-pemro-video-provider="youtube" data-pemro-video-id="abc"></div>' +
        "<ul><li>one</li><li>two</li></ul><ol><li>three</li></ol><blockquote><p>quoted</p></blockquote>" +
        '<blockquote data-callout="true"><p>note well</p></blockquote><hr><pre><code>x = 1</code></pre>' +
        "<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>" +
        `<div data-pemro-tasks="${TASKS}"></div><p>last</p>`,
    });
    const blocks = Array.from(host.querySelectorAll<HTMLElement>(NUMBERED));
    const kinds = new Set(Array.from(host.querySelectorAll(".be-editor > .be-block"), (b) => b.className));
    expect([...kinds].join(" ")).toContain("be-video");
    expect([...kinds].join(" ")).toContain("be-table");
    expect(editor.lines()).toHaveLength(blocks.length);
    expect(editor.lines().map((l) => l.label)).toContain("last");
    editor.destroy();
    host.remove();
  });
});
