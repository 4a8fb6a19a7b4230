import { describe, expect, it } from "vitest";
import { droppedLinks } from "./editorTransfer";

describe("the links a drop onto a note makes", () => {
  it.each<[string, string, string[]]>([
    ["a browser's link", "https://example.com/a?b=1\r\n", ["https://example.com/a?b=1"]],
    [
      "several, with a comment line",
      "# from a page\r\nhttp://a.test/\r\nhttps://b.test/x\r\n",
      ["http://a.test/", "https://b.test/x"],
    ],
    // Files are imported or become pictures; their addresses are never typed into the note.
    ["a file", "file:///home/u/note.md\r\n", []],
    ["a file beside a web address", "https://a.test/\r\nfile:///home/u/note.md\r\n", []],
    ["an address that runs script", "javascript:alert(1)\r\n", []],
    ["an address with a space in it", "https://a.test/x y\r\n", []],
    ["nothing", "", []],
  ])("%s", (_name, uriList, expected) => {
    expect(droppedLinks(uriList)).toEqual(expected);
  });
});
