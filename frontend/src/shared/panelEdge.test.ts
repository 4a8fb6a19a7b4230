import { describe, expect, it } from "vitest";
import { widthAfterDrag, widthAfterKey, type Edge } from "./panelEdge";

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

describe("a panel's edge dragged with the pointer", () => {
  it.each([
    // edge, width when the drag began, pointer then and now, zoom, right-to-left, expected
    [NAV, 252, 252, 302, 1, false, 302],
    [NAV, 252, 252, 302, 1, true, 202],
    [CHAT, 300, 900, 840, 1, false, 360],
    [CHAT, 300, 300, 360, 1, true, 360],
    // Drawn at 150% (the window's zoom, the panel's, or both), the pointer moves the edge less far
    // in the panel's own pixels, and the edge stays under it.
    [CHAT, 300, 900, 840, 1.5, false, 340],
    [NAV, 200, 300, 390, 1.5, false, 260],
    [NAV, 200, 300, 390, 1.5 * 1.2, false, 250],
    [NAV, 200, 300, 900, 1, false, 360],
    [CHAT, 300, 900, 1100, 2, false, 240],
  ])("%j from %i wide, pointer %i to %i at zoom %f (rtl %s): %i", (edge, width, from, to, zoom, rtl, expected) => {
    expect(widthAfterDrag(edge, width, from, to, zoom, rtl)).toBe(expected);
  });
});
