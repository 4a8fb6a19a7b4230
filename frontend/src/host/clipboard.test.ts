import { describe, expect, it } from "vitest";
import { mayBeMisreadUtf8 } from "./clipboard";

// A text's UTF-8 bytes as the web view reads a bare "text/plain": one character a byte.
const asLatin1 = (text: string) => String.fromCharCode(...new TextEncoder().encode(text));

describe("a pasted text the shell reads again from its bytes", () => {
  it.each<[string, string, boolean]>([
    ["accents, a dash, Arabic and an emoji read as Latin-1", asLatin1("café – naïve مرحبا 😀"), true],
    ["its lines ended with CR LF", asLatin1("línea uno\r\nlínea dos\r\n"), true],
    // What UTF8_STRING and every other target that says its encoding give.
    ["accents read right", "café – naïve", false],
    ["Arabic read right", "مرحبا", false],
    // STRING's Latin-1, read right: é alone is no UTF-8.
    ["Latin-1 text", "café naïve", false],
    ["a UTF-8 sequence cut short at the end", asLatin1("café").slice(0, -1), false],
    ["plain ASCII", "plain words\r\n", false],
    ["nothing", "", false],
  ])("%s", (_name, pasted, expected) => {
    expect(mayBeMisreadUtf8(pasted)).toBe(expected);
  });
});
