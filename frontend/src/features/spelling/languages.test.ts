import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { dictionaryPackage, languageName, toggledLanguages } from "./languages";

const LISTED = ["ar", "de", "en-GB", "en-US", "fr"];

describe("spelling languages", () => {
  it.each([
    ["turning one on keeps the core's order", ["en-US", "ar"], "fr", true, ["ar", "en-US", "fr"]],
    ["turning one off", ["en-US", "ar"], "ar", false, ["en-US"]],
    ["turning the last one off", ["en-US"], "en-US", false, []],
    ["a chosen code the core does not list stays", ["xx", "ar"], "de", true, ["ar", "de", "xx"]],
  ])("%s", (_, chosen, code, on, expected) => {
    expect(toggledLanguages(chosen, code, on, LISTED)).toEqual(expected);
  });

  it.each([
    ["fr", "en", "French"],
    ["en-US", "en", "American English"],
    ["de", "ar", "الألمانية"],
    ["not a code!", "en", "not a code!"],
  ])("names %s in %s as %s", (code, language, name) => {
    expect(languageName(code, language)).toBe(name);
  });
});

describe("dictionary packages", () => {
  // The build takes the dictionaries from these packages (scripts/fetch-dictionaries.py): one table.
  it("are the packages the build takes the dictionaries from", () => {
    const script = readFileSync(resolve(__dirname, "../../../../scripts/fetch-dictionaries.py"), "utf8");
    const table = /DEBIAN_PACKAGES = \{([^}]*)\}/.exec(script)?.[1] ?? "";
    const listed = Object.fromEntries(Array.from(table.matchAll(/"([^"]+)": "([^"]+)"/g), (m) => [m[1], m[2]]));
    expect(Object.keys(listed).length).toBeGreaterThan(0);
    for (const [code, name] of Object.entries(listed)) expect(dictionaryPackage(code)).toBe(name);
    expect(/f"hunspell-\{code\.lower\(\)\}"/.test(script)).toBe(true);
    expect([dictionaryPackage("ar"), dictionaryPackage("nb")]).toEqual(["hunspell-ar", "hunspell-nb"]);
  });
});
