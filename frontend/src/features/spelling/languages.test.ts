import { describe, expect, it } from "vitest";
import { languageName, toggledLanguages } from "./languages";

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
