import { describe, expect, it } from "vitest";
import { parseVersionedJson } from "./versionedJson";

describe("versioned JSON files", () => {
  it.each([
    ["no text", null, false],
    ["not JSON", "{", false],
    ["an array", "[]", false],
    ["another format", '{"format":"other","version":1}', false],
    ["a newer version", '{"format":"f","version":3}', false],
    ["a version that is text", '{"format":"f","version":"1"}', false],
    ["an older version", '{"format":"f","version":1,"x":5}', true],
    ["this version", '{"format":"f","version":2}', true],
  ])("%s reads as %s", (_, text, read) => {
    const value = parseVersionedJson(text, "f", 2);
    expect(value !== null).toBe(read);
    if (value) expect(value.format).toBe("f");
  });
});
