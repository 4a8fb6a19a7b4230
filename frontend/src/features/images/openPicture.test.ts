// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { openPicture, pictureAt } from "./openPicture";

const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3];
const base64 = (bytes: number[]) => btoa(String.fromCharCode(...bytes));

let calls: { command: string; args: unknown }[];

beforeEach(() => {
  calls = [];
  window.__TOVRIN__ = {
    invoke: <T>(command: string, args?: unknown) => {
      calls.push({ command, args });
      return Promise.resolve(null as T);
    },
    listen: () => () => undefined,
    convertFileSrc: (path: string) => path,
  };
});

afterEach(() => {
  delete window.__TOVRIN__;
});

// A picture block as the editor draws it: a picture held in the note has its source on its img only.
const block = (src: string) => {
  const figure = document.createElement("div");
  figure.className = "be-image";
  const img = document.createElement("img");
  if (src.startsWith("data:")) img.setAttribute("src", src);
  else figure.dataset.src = src;
  figure.append(img);
  return img;
};

describe("opening a picture", () => {
  it.each([
    [
      "a stored picture by its reference",
      "asset://0123.png",
      "plugin:opener|open_image_asset",
      { assetRef: "asset://0123.png" },
    ],
    [
      "a picture from the web in the browser",
      "https://pictures.example/sky.png",
      "plugin:opener|open_url",
      { url: "https://pictures.example/sky.png" },
    ],
    [
      "a picture held in the note by its bytes",
      `data:image/png;base64,${base64(PNG)}`,
      "plugin:opener|open_picture_copy",
      new Uint8Array(PNG),
    ],
    [
      "a JPEG held in the note",
      `data:image/jpeg;base64,${base64([0xff, 0xd8, 0xff])}`,
      "plugin:opener|open_picture_copy",
      new Uint8Array([0xff, 0xd8, 0xff]),
    ],
  ])("%s", async (_name, src, command, args) => {
    expect(pictureAt(block(src))).toBe(src);
    await openPicture(src);
    expect(calls).toEqual([{ command, args }]);
  });

  it.each([
    ["an SVG held in the note, which could run script", `data:image/svg+xml;base64,${btoa("<svg/>")}`],
    ["a data address of another kind", "data:text/html;base64,PGgxPmhpPC9oMT4="],
    ["a file address", "file:///etc/passwd"],
  ])("offers nothing for %s", async (_name, src) => {
    expect(pictureAt(block(src))).toBeNull();
    await openPicture(src);
    expect(calls).toEqual([]);
  });
});
