import { afterEach, beforeEach, describe, expect, it } from "vitest";
import * as app from "./app";
import * as clipboard from "./clipboard";
import * as dialog from "./dialog";
import * as event from "./event";
import * as fs from "./fs";
import * as opener from "./opener";
import * as path from "./path";
import * as win from "./window";

// What the shell's plugins read: each wrapper must send exactly these names, arguments and headers
// (the window suites under tests/shell/gui drive the same calls against the real shell).
type Call = [string, unknown, unknown?];

let calls: Call[];
let answer: unknown;
const local: string[] = [];

beforeEach(() => {
  calls = [];
  answer = null;
  local.length = 0;
  (globalThis as { window?: unknown }).window = {
    __TOVRIN__: {
      invoke: (command: string, args: unknown, options?: unknown) => {
        calls.push(options === undefined ? [command, args] : [command, args, options]);
        return Promise.resolve(answer);
      },
      listen: (name: string) => {
        local.push(`listen ${name}`);
        return () => local.push(`stop ${name}`);
      },
      convertFileSrc: (p: string) => p,
    },
  };
});

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

describe("page wrappers of the plugin commands", () => {
  it("send the names and arguments the shell reads", async () => {
    const cases: [() => Promise<unknown>, Call][] = [
      [
        () => dialog.openFile({ title: "Import", filters: [{ name: "Markdown", extensions: ["md"] }] }),
        [
          "plugin:dialog|open",
          { title: "Import", filters: [{ name: "Markdown", extensions: ["md"] }], multiple: false },
        ],
      ],
      [() => dialog.saveFile({ defaultPath: "Untitled.md" }), ["plugin:dialog|save", { defaultPath: "Untitled.md" }]],
      [() => fs.readTextFile("/a/b.md"), ["plugin:fs|read_text_file", { path: "/a/b.md" }]],
      [() => clipboard.readText(), ["plugin:clipboard-manager|read_text", {}]],
      [() => clipboard.readHtml(), ["plugin:clipboard-manager|read_html", {}]],
      [() => clipboard.writeText("x"), ["plugin:clipboard-manager|write_text", { text: "x" }]],
      [
        () => clipboard.writeHtml("<b>x</b>", "x"),
        ["plugin:clipboard-manager|write_html", { html: "<b>x</b>", altText: "x" }],
      ],
      [() => clipboard.writeHtml("<b>x</b>"), ["plugin:clipboard-manager|write_html", { html: "<b>x</b>" }]],
      [() => win.minimize(), ["plugin:window|minimize", { label: "main" }]],
      [() => win.toggleMaximize(), ["plugin:window|toggle_maximize", { label: "main" }]],
      [() => win.setFullscreen(true), ["plugin:window|set_fullscreen", { label: "main", value: true }]],
      [() => win.startDragging(), ["plugin:window|start_dragging", { label: "main" }]],
      [() => win.isMaximized(), ["plugin:window|is_maximized", { label: "main" }]],
      [() => win.hideTooltip(), ["plugin:window|hide_tooltip", { label: "main" }]],
      [() => win.close(), ["plugin:window|close", { label: "main" }]],
      [() => win.setZoom(1.5), ["plugin:webview|set_webview_zoom", { value: 1.5 }]],
      [() => opener.openUrl("https://example.org/"), ["plugin:opener|open_url", { url: "https://example.org/" }]],
      [
        () => opener.openImageAsset("asset://ab.png"),
        ["plugin:opener|open_image_asset", { assetRef: "asset://ab.png" }],
      ],
      [() => opener.revealItemInDir("/n/a.md"), ["plugin:opener|reveal_item_in_dir", { paths: ["/n/a.md"] }]],
      [() => path.homeDir(), ["plugin:path|resolve_directory", { directory: "home" }]],
      [() => path.downloadDir(), ["plugin:path|resolve_directory", { directory: "download" }]],
      [() => path.join("/a", "b"), ["plugin:path|join", { paths: ["/a", "b"] }]],
      [() => app.getVersion(), ["plugin:app|version", {}]],
      [() => event.emit("note-saved"), ["plugin:event|emit", { event: "note-saved", payload: null }]],
    ];
    for (const [run, expected] of cases) {
      calls = [];
      await run();
      expect(calls).toEqual([expected]);
    }
  });

  it("writes a chosen file as a raw body with the path percent-encoded in a header", async () => {
    await fs.writeTextFile("/home/u/Tovrin settings é.json", '{"a": "é"}');
    const [command, body, options] = calls[0];
    expect(command).toBe("plugin:fs|write_text_file");
    expect(new TextDecoder().decode(body as Uint8Array)).toBe('{"a": "é"}');
    expect(options).toEqual({ headers: { path: "%2Fhome%2Fu%2FTovrin%20settings%20%C3%A9.json" } });
  });

  it("shapes the answers for the page", async () => {
    answer = null;
    await expect(dialog.openFiles()).resolves.toEqual([]);
    answer = new Uint8Array([1, 2, 3]).buffer;
    await expect(fs.readFile("/a.pdf")).resolves.toEqual(new Uint8Array([1, 2, 3]));
  });

  it("registers a listener with the shell and removes it once", async () => {
    answer = 7;
    const stop = await event.listen("reminder-toast-clicked", () => undefined);
    stop();
    stop();
    expect(local).toEqual(["listen reminder-toast-clicked", "stop reminder-toast-clicked"]);
    expect(calls).toEqual([
      ["plugin:event|listen", { event: "reminder-toast-clicked", target: { kind: "Any" } }],
      ["plugin:event|unlisten", { event: "reminder-toast-clicked", eventId: 7 }],
    ]);
  });
});

describe("what a paste reads from the clipboard through the shell", () => {
  // Each clipboard command's answer, or its refusal when absent.
  const holding = (answers: Record<string, unknown>) => {
    (globalThis as { window?: unknown }).window = {
      __TOVRIN__: {
        invoke: (command: string) => {
          const name = command.replace("plugin:clipboard-manager|", "");
          return name in answers ? Promise.resolve(answers[name]) : Promise.reject("nothing of that kind");
        },
      },
    };
  };

  it.each<[string, Record<string, unknown>, clipboard.ClipboardContent]>([
    ["HTML with its text", { read_html: "<b>x</b>", read_text: "x" }, { html: "<b>x</b>", text: "x" }],
    ["text alone (a terminal's UTF8_STRING)", { read_text: "caf\u00e9" }, { html: "", text: "caf\u00e9" }],
    ["HTML alone", { read_html: "<i>y</i>" }, { html: "<i>y</i>", text: "" }],
    [
      "a picture, when there is no text",
      { read_image: new Uint8Array([137, 80]).buffer },
      { image: new Uint8Array([137, 80]) },
    ],
    ["text before a picture", { read_text: "t", read_image: new Uint8Array([1]).buffer }, { html: "", text: "t" }],
    ["nothing", {}, null],
  ])("%s", async (_name, answers, expected) => {
    holding(answers);
    await expect(clipboard.readForPaste()).resolves.toEqual(expected);
  });

  const pictureRefusal = "The copied picture is too large to paste: pictures of up to 50 MB can be added.";
  const textRefusal = "The copied text is too large to paste: a note holds at most 256 MB of text.";
  it.each<[string, Record<string, unknown>, string]>([
    ["a picture too large", { read_image: pictureRefusal }, pictureRefusal],
    [
      "text too large, with a picture besides",
      { read_text: textRefusal, read_image: new Uint8Array([1]) },
      textRefusal,
    ],
  ])("says why it takes nothing: %s", async (_name, refusals, reason) => {
    (globalThis as { window?: unknown }).window = {
      __TOVRIN__: {
        invoke: (command: string) => {
          const name = command.replace("plugin:clipboard-manager|", "");
          const answer = refusals[name];
          if (typeof answer === "string") return Promise.reject(answer);
          return answer === undefined ? Promise.reject("nothing of that kind") : Promise.resolve(answer);
        },
      },
    };
    await expect(clipboard.readForPaste()).rejects.toBe(reason);
  });
});
