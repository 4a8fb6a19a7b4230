import { describe, expect, it } from "vitest";
import { uriListLines, uriListPaths } from "./uriList";

describe("dropped address lists", () => {
  it.each([
    [
      "a file, with a comment and a blank line",
      "# from the file manager\r\n\r\nfile:///home/a/x.png\r\n",
      ["/home/a/x.png"],
    ],
    ["escaped characters", "file:///home/a/my%20notes.one", ["/home/a/my notes.one"]],
    ["an escape that cannot be read", "file:///home/a/%ZZ.png\nfile:///b.png", ["/b.png"]],
    ["web addresses", "https://example.com/x.png", []],
  ])("%s", (_, list, paths) => {
    expect(uriListPaths(list)).toEqual(paths);
  });

  it("keeps every address but the comments and blank lines", () => {
    expect(uriListLines(" #c\n https://a.test/ \n\nfile:///x\n")).toEqual(["https://a.test/", "file:///x"]);
  });
});
