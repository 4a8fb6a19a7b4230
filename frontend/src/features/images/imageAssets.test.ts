import { createHash } from "node:crypto";
import { describe, expect, it, vi } from "vitest";
import {
  droppedImagePaths,
  imageBlockData,
  imageExtension,
  imageSize,
  NOT_AN_IMAGE,
  storeEmbeddedImages,
  storeImageBytes,
} from "./imageAssets";
import { createCommands } from "../../host/commands";

const svgData = (svg: string) => `data:image/svg+xml;base64,${Buffer.from(svg).toString("base64")}`;
const INK =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10" width="10" height="10"><path d="M 1 1 l 5 5" stroke="rgb(0, 0, 0)"/></svg>';

const PNG = Uint8Array.from([137, 80, 78, 71, 13, 10, 26, 10, 1, 2, 3]);
const digest = (bytes: Uint8Array) => createHash("sha256").update(bytes).digest("hex").slice(0, 32);

function fakeCore() {
  const saved: string[] = [];
  // The bytes go as the body, the name beside them.
  const invoke = vi.fn(async (command: string, bytes: Uint8Array, options?: { args?: { fileName?: string } }) => {
    if (command !== "save_image_asset") throw `unexpected ${command}`;
    const fileName = options!.args!.fileName!;
    saved.push(fileName);
    return { ref: `asset://${fileName}`, path: `/notes/.assets/${fileName}`, fileSize: bytes.length };
  });
  return { invoke, saved };
}

describe("image assets", () => {
  it.each([
    ["Photo.PNG", "image/png", "png"],
    ["scan.JPEG", "image/jpeg", "jpg"],
    ["image", "image/avif", "png"],
    ["clip.verylongext", "image/webp", "webp"],
    ["drawing", "image/svg+xml", "svg"],
  ])("names %s (%s) with .%s", (name, type, extension) => {
    expect(imageExtension(name, type)).toBe(extension);
  });

  it("stores a picture under its digest, the same name every time, and refuses other files", async () => {
    const core = fakeCore();
    const first = await storeImageBytes("Photo.PNG", "image/png", PNG, createCommands(core.invoke as never));
    const again = await storeImageBytes("copy.png", "image/png", PNG, createCommands(core.invoke as never));
    expect(first).toEqual({ ref: `asset://${digest(PNG)}.png`, fileSize: PNG.length });
    expect(again.ref).toBe(first.ref);
    expect(core.invoke.mock.calls[0][1]).toEqual(PNG);
    await expect(storeImageBytes("notes.txt", "text/plain", PNG, createCommands(core.invoke as never))).rejects.toBe(
      NOT_AN_IMAGE,
    );
  });

  it("stores each embedded payload once and keeps one that fails as it was", async () => {
    const core = fakeCore();
    const data = `data:image/png;base64,${Buffer.from(PNG).toString("base64")}`;
    const gif = "data:image/gif;base64,R0lGODlhAQABAAAAACw=";
    core.invoke.mockImplementationOnce(async () => {
      throw "disk full";
    });
    const html = `<img src="${gif}"><p><img src="${data}"></p><img src="${data}"><img src='${data}'>`;
    const out = await storeEmbeddedImages(html, createCommands(core.invoke as never));
    expect(core.invoke).toHaveBeenCalledTimes(2);
    expect(out).toBe(
      `<img src="${gif}"><p><img src="asset://${digest(PNG)}.png"></p><img src="asset://${digest(PNG)}.png"><img src='asset://${digest(PNG)}.png'>`,
    );
  });

  it("stores a page's pictures several at a time, in their order, and still in place", async () => {
    const core = fakeCore();
    const held: (() => void)[] = [];
    let waiting = 0;
    let most = 0;
    const slow = vi.fn(async (command: string, bytes: Uint8Array, options?: { args?: { fileName?: string } }) => {
      most = Math.max(most, ++waiting);
      await new Promise<void>((resolve) => held.push(resolve));
      waiting--;
      return core.invoke(command, bytes, options);
    });
    const pictures = Array.from({ length: 9 }, (_, i) => Uint8Array.from([...PNG, i]));
    const html = pictures.map((p) => `<p><img src="data:image/png;base64,${Buffer.from(p).toString("base64")}"></p>`);
    const stored = storeEmbeddedImages(html.join(""), createCommands(slow as never));
    // The writes end one by one, in the order they began.
    for (let released = 0; released < pictures.length; released++) {
      await vi.waitFor(() => expect(held.length).toBeGreaterThan(released));
      held[released]();
    }
    expect(await stored).toBe(pictures.map((p) => `<p><img src="asset://${digest(p)}.png"></p>`).join(""));
    expect(core.saved).toEqual(pictures.map((p) => `${digest(p)}.png`));
    expect(most).toBeGreaterThan(1);
  });

  it("stores a drawing's SVG as an .svg file", async () => {
    const core = fakeCore();
    const out = await storeEmbeddedImages(
      `<p><img src="${svgData(INK)}" alt=""></p>`,
      createCommands(core.invoke as never),
    );
    expect(core.saved).toEqual([`${digest(Buffer.from(INK))}.svg`]);
    expect(out).toBe(`<p><img src="asset://${digest(Buffer.from(INK))}.svg" alt=""></p>`);
  });

  it.each([
    ["a script", '<svg xmlns="http://www.w3.org/2000/svg"><script>fetch("http://127.0.0.1/")</script></svg>'],
    ["an event handler", '<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><path d="M0 0"/></svg>'],
    [
      "an embedded document",
      '<svg xmlns="http://www.w3.org/2000/svg"><foreignObject><iframe src="x"/></foreignObject></svg>',
    ],
    ["an outside reference", '<svg xmlns="http://www.w3.org/2000/svg"><image href="https://example.com/t.png"/></svg>'],
    [
      "an entity declaration",
      '<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY x SYSTEM "file:///etc/passwd">]><svg>&x;</svg>',
    ],
    [
      "a link reaching out",
      '<svg xmlns="http://www.w3.org/2000/svg"><a href="javascript:alert(1)"><path d="M0 0"/></a></svg>',
    ],
  ])("neither stores nor keeps an SVG holding %s", async (_name, svg) => {
    const core = fakeCore();
    const out = await storeEmbeddedImages(
      `<p>a<img src="${svgData(svg)}" alt="">b</p>`,
      createCommands(core.invoke as never),
    );
    expect([core.saved, out]).toEqual([[], "<p>ab</p>"]);
  });

  it.each([
    [1440, 900, { displayWidth: 720, displayHeight: 450 }],
    [300, 200, { displayWidth: 300, displayHeight: 200 }],
    [1000, 3, { displayWidth: 720, displayHeight: 2 }],
  ])("shows a %ix%i picture at most 720 px wide", (w, h, expected) => {
    expect(imageSize(w, h)).toMatchObject({ width: w, height: h, ...expected });
  });

  it.each([
    [
      "a wide picture",
      { width: 1600, height: 400 },
      { intrinsicWidth: 1600, intrinsicHeight: 400, aspectRatio: 4, displayWidth: 720, displayHeight: 180 },
    ],
    [
      "a small picture",
      { width: 3, height: 2 },
      { intrinsicWidth: 3, intrinsicHeight: 2, aspectRatio: 1.5, displayWidth: 3, displayHeight: 2 },
    ],
  ])("gives %s's image block its sizes", (_, measured, sizes) => {
    expect(imageBlockData("asset://ab.png", 120, measured)).toEqual({ src: "asset://ab.png", fileSize: 120, ...sizes });
  });

  it("inserts a picture that could not be measured with its reference only", () => {
    expect(imageBlockData("asset://ab.svg", undefined, null)).toEqual({ src: "asset://ab.svg" });
    expect(imageBlockData("asset://ab.png", 9, { width: 0, height: 5 })).toEqual({
      src: "asset://ab.png",
      fileSize: 9,
    });
  });

  it("takes only the pictures of a dropped address list, as paths", () => {
    const list =
      "# from the file manager\r\nfile:///home/ana/My%20Shots/Beach.PNG\r\nfile:///home/ana/notes.txt\r\nhttps://example.com/a.png\r\nfile:///tmp/x.jpeg\r\n";
    expect(droppedImagePaths(list)).toEqual(["/home/ana/My Shots/Beach.PNG", "/tmp/x.jpeg"]);
  });
});
