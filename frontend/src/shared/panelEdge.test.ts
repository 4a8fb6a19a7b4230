import { describe, expect, it } from "vitest";
import { widthAfterKey, widthAtPointer, type Edge } from "./panelEdge";

const NAV: Edge = { side: "start", min: 56, max: 360 };
const CHAT: Edge = { side: "end", min: 240, max: 720 };

describe("a panel's edge from the keyboard", () => {
  it.each([
    // edge, width, key, shift, right-to-left, expected
    [NAV, 252, "ArrowRight", false, false, 268],
    [NAV, 252, "ArrowLeft", false, false, 236],
    [NAV, 252, "ArrowLeft", false, true, 268],
    [NAV, 252, "ArrowRight", false, true, 236],
    [NAV, 252, "ArrowRight", true, false, 316],
    [NAV, 350, "ArrowRight", true, false, 360],
    [NAV, 60, "ArrowLeft", false, false, 56],
    [NAV, 200, "Home", false, false, 56],
    [NAV, 200, "End", false, true, 360],
    [NAV, 200, "ArrowUp", false, false, null],
    [NAV, 200, "Enter", false, false, null],
    // The chat's edge is on its other side: the arrow that points away from the panel widens it.
    [CHAT, 300, "ArrowLeft", false, false, 316],
    [CHAT, 300, "ArrowRight", false, false, 284],
    [CHAT, 300, "ArrowRight", true, true, 364],
    [CHAT, 300, "ArrowLeft", false, true, 284],
    [CHAT, 250, "ArrowRight", true, false, 240],
    [CHAT, 300, "End", false, false, 720],
  ])("%j at %i with %s (shift %s, rtl %s) gives %j", (edge, width, key, shift, rtl, expected) => {
    expect(widthAfterKey(edge, width, key, shift, rtl)).toBe(expected);
  });
});

describe("a panel's edge under the pointer", () => {
  // A panel drawn 300 pixels wide from x = 100 to x = 400.
  const box = { left: 100, right: 400, width: 300 };
  it.each([
    // edge, the panel's own width, pointer x, right-to-left, expected
    [NAV, 300, 350, false, 250],
    [NAV, 300, 350, true, 56],
    [NAV, 300, 150, true, 250],
    [CHAT, 300, 120, false, 280],
    [CHAT, 300, 380, true, 280],
    // Drawn at 150% (the window's or the panel's zoom), the same pointer means a narrower panel.
    [CHAT, 200, 40, false, 240],
    [CHAT, 200, 10, false, 260],
    [NAV, 200, 400, false, 200],
    [CHAT, 300, -1000, false, 720],
  ])("%j drawn %i wide, pointer at %i (rtl %s): %i", (edge, own, x, rtl, expected) => {
    expect(widthAtPointer(edge, box, own, x, rtl)).toBe(expected);
  });
});
