import { describe, expect, it } from "vitest";
import { defaultTextStyles, BUILTIN_BULLET_PRESETS, type TextStyles } from "../../store/preferences";
import { textStylesCss } from "./textStyleCss";
import { addOwnPreset, glyphSample, presetForKeys, removeOwnPreset, setPresetKeys } from "./bullets";
import { steppedScale, zoomProperties } from "./zoomAreas";
import { normaliseInterfaceScale } from "../../store/normalisers";

const styles = (change: Partial<Record<keyof TextStyles, Partial<TextStyles["h1"]>>>): TextStyles => {
  const base = defaultTextStyles();
  for (const [key, patch] of Object.entries(change)) Object.assign(base[key as keyof TextStyles], patch);
  return base;
};

describe("text styles as a style sheet", () => {
  it.each([
    ["the defaults change nothing", styles({}), []],
    [
      "a heading's font, size, weight and colour",
      styles({ h2: { font: "outfit", size: 30, weight: 800, color: "#C2703D" } }),
      [
        '.note-document .be-editor h2.be-heading { font-family: "Outfit", var(--font-editor); font-size: 30px; font-weight: 800; color: #c2703d; }',
      ],
    ],
    ["a style that is off is not applied", styles({ h5: { size: 20 } }), []],
    [
      "a style turned on is applied",
      styles({ h5: { enabled: true, size: 20 } }),
      [".note-document .be-editor h5.be-heading { font-size: 20px; }"],
    ],
    [
      "the paragraph cannot be turned off",
      styles({ paragraph: { enabled: false, weight: 500 } }),
      [".note-document .be-editor .be-paragraph, .note-document .be-editor .be-list { font-weight: 500; }"],
    ],
    [
      "a fixed-weight font takes its nearest weight",
      styles({ h1: { font: "tajawal", weight: 620 } }),
      ['.note-document .be-editor h1.be-heading { font-family: "Tajawal", var(--font-editor); font-weight: 700; }'],
    ],
  ])("%s", (_name, value, rules) => {
    expect(textStylesCss(value).split("\n").filter(Boolean)).toEqual(rules);
  });

  it("writes nothing of values that are not a font, a size or a colour", () => {
    const hostile = styles({
      h1: { font: "x; } body { display:none", color: "red; } *{", size: "12px}" as unknown as number },
    });
    expect(textStylesCss(hostile)).toBe("");
  });
});

describe("bullet presets", () => {
  const builtins = () => BUILTIN_BULLET_PRESETS.map((p) => ({ ...p }));

  it.each([
    ["a new glyph is added after the built-ins", builtins(), " ◆ ", { ok: true, glyph: "◆" }],
    ["a blank glyph is refused", builtins(), "  ", { ok: false, reason: "blank" }],
    ["a glyph already listed is refused", builtins(), "▸", { ok: false, reason: "exists" }],
    ["more than three characters are refused", builtins(), "abcd", { ok: false, reason: "tooLong" }],
    ["a combined emoji counts as one character", builtins(), "👍🏽", { ok: true, glyph: "👍🏽" }],
    [
      "a fifth preset of one's own is refused",
      [...builtins(), ...["①", "②", "③", "④"].map((g, i) => ({ id: `own${i}`, name: g, glyph: g }))],
      "⑤",
      { ok: false, reason: "limit" },
    ],
  ] as const)("%s", (_name, presets, text, expected) => {
    const result = addOwnPreset([...presets], text, "own-new");
    if (expected.ok) {
      expect(result.ok).toBe(true);
      if (result.ok)
        expect(result.presets.at(-1)).toEqual({ id: "own-new", name: expected.glyph, glyph: expected.glyph });
    } else {
      expect(result).toEqual(expected);
    }
  });

  it("removes only the user's own presets", () => {
    const added = addOwnPreset(builtins(), "◆", "own");
    if (!added.ok) throw new Error("not added");
    expect(removeOwnPreset(added.presets, "circle")).toEqual(added.presets);
    expect(removeOwnPreset(added.presets, "own")).toEqual(builtins());
  });

  it("finds the preset a key press names, by its first or second keys", () => {
    let presets = setPresetKeys(builtins(), "arrow", ["Ctrl", "Alt", "8"]);
    presets = presets.map((p) => (p.id === "star" ? { ...p, shortcut2: ["Ctrl", "Alt", "9"] } : p));
    expect(presetForKeys(presets, ["Ctrl", "Alt", "8"])?.id).toBe("arrow");
    expect(presetForKeys(presets, ["Ctrl", "Alt", "9"])?.id).toBe("star");
    expect(presetForKeys(presets, ["Ctrl", "8"])).toBeNull();
    expect(presetForKeys(setPresetKeys(presets, "arrow", []), ["Ctrl", "Alt", "8"])).toBeNull();
  });

  it.each([
    ["alpha:lower", "a."],
    ["alpha:upper", "A."],
    ["▸", "▸"],
  ])("shows %s as %s", (glyph, shown) => {
    expect(glyphSample(glyph)).toBe(shown);
  });
});

describe("zoom by area", () => {
  const base = normaliseInterfaceScale({});
  it.each([
    ["a step", "explorer", 5, 105],
    ["the top is 170", "editor", 500, 170],
    ["the bottom is 75", "editor", -500, 75],
    ["reset", "editor", "reset", 100],
  ] as const)("%s", (_name, area, step, expected) => {
    const next = steppedScale({ ...base, editor: 120 }, area, step);
    expect(next[area]).toBe(expected);
    expect(next.notebookList).toBe(100);
  });

  it("gives each area its factor, with values out of range brought back", () => {
    const props = zoomProperties({ ...base, editor: 150, explorer: 400, archive: Number.NaN });
    expect([props["--zoom-editor"], props["--zoom-explorer"], props["--zoom-archive"], props["--zoom-chat"]]).toEqual([
      "1.5",
      "1.7",
      "1",
      "1",
    ]);
  });
});
