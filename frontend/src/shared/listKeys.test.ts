import { describe, expect, it } from "vitest";
import { moveHighlight } from "./listKeys";

describe("moving the highlight of a list", () => {
  it.each([
    ["ArrowDown", 0, 3, 1],
    ["ArrowDown", 2, 3, 0],
    ["ArrowUp", 0, 3, 2],
    ["ArrowUp", 2, 3, 1],
    ["ArrowDown", 0, 1, 0],
  ])("%s from row %i of %i goes to row %i", (key, from, count, to) => {
    let selected = from;
    let prevented = false;
    const taken = moveHighlight({ key, preventDefault: () => (prevented = true) }, count, (step) => {
      selected = typeof step === "function" ? step(selected) : step;
    });
    expect([taken, prevented, selected]).toEqual([true, true, to]);
  });

  it("leaves an empty list and other keys alone", () => {
    const set = (): void => {
      throw new Error("the highlight moved");
    };
    const prevented: string[] = [];
    const event = (key: string) => ({ key, preventDefault: () => prevented.push(key) });
    expect(moveHighlight(event("ArrowDown"), 0, set)).toBe(true);
    expect(moveHighlight(event("Enter"), 3, set)).toBe(false);
    expect(moveHighlight(event("ArrowLeft"), 3, set)).toBe(false);
    // An arrow over an empty list is still the list's: the caret does not jump in the field.
    expect(prevented).toEqual(["ArrowDown"]);
  });
});
