// The marker-style editor: colour, highlight, font, size and bold / italic / underline / strike of
// a list item's marker. Task items keep only the colour and size of their checkbox, so only
// those are offered there. Every change is applied at once; the heading level an item was made
// from is kept as it is.
import { FONT_FAMILIES } from "./fonts";
import { cleanMarkerStyle, joinAttr, splitAttr, type MarkerStyle } from "./markerStyle";
import { openPopover, type Popover } from "./popover";
import type { EditorTexts } from "./editorTexts";

const MARKER_COLOURS = ["#e03e3e", "#d9730d", "#dfab01", "#0f7b6c", "#0b6e99", "#6940a5", "#ad1a72", "#787774"];
const MARKER_HIGHLIGHTS = ["#fbecdd", "#fbf3db", "#ddedea", "#ddebf1", "#eae4f2", "#f4dfeb", "#e3e2e0", "#fff3a3"];
const MARKER_SIZES = [10, 12, 14, 16, 18, 20, 24, 28, 32];

/** The attr with one setting of its marker style changed (undefined removes it). */
export function withMarkerSetting<K extends keyof MarkerStyle>(
  attr: string,
  key: K,
  value: MarkerStyle[K] | undefined,
): string {
  const { base, style } = splitAttr(attr);
  const next: MarkerStyle = { ...style };
  if (value === undefined || value === false) delete next[key];
  else next[key] = value;
  return joinAttr(base, cleanMarkerStyle(next));
}

/** The attr with its marker style cleared, keeping the heading level the item was made from. */
export function clearedMarkerStyle(attr: string): string {
  const { base, style } = splitAttr(attr);
  return joinAttr(base, style.hd !== undefined ? { hd: style.hd } : {});
}

interface MarkerEditorTarget {
  /** The block's attr now. */
  attr(): string;
  /** Task items offer colour and size only. */
  reduced: boolean;
  apply(attr: string): void;
}

function swatches(
  label: string,
  values: string[],
  current: string | undefined,
  none: string,
  pick: (value: string | undefined) => void,
  key: string,
): HTMLElement {
  const group = document.createElement("div");
  group.className = "be-marker-row";
  group.setAttribute("role", "group");
  group.setAttribute("aria-label", label);
  group.dataset.setting = key;
  const title = document.createElement("span");
  title.className = "be-marker-label";
  title.textContent = label;
  group.append(title);
  const clear = document.createElement("button");
  clear.type = "button";
  clear.className = "be-swatch be-swatch-none";
  clear.title = none;
  clear.setAttribute("aria-label", none);
  clear.setAttribute("aria-pressed", String(current === undefined));
  clear.addEventListener("click", () => pick(undefined));
  group.append(clear);
  for (const value of values) {
    const b = document.createElement("button");
    b.type = "button";
    b.className = "be-swatch";
    b.style.background = value;
    b.title = value;
    b.dataset.value = value;
    b.setAttribute("aria-label", `${label} ${value}`);
    b.setAttribute("aria-pressed", String(current?.toLowerCase() === value));
    b.addEventListener("click", () => pick(value));
    group.append(b);
  }
  return group;
}

function select(
  label: string,
  options: [string, string][],
  current: string,
  change: (value: string) => void,
  key: string,
): HTMLElement {
  const row = document.createElement("label");
  row.className = "be-marker-row";
  const title = document.createElement("span");
  title.className = "be-marker-label";
  title.textContent = label;
  const field = document.createElement("select");
  field.dataset.setting = key;
  for (const [value, text] of options) {
    const option = document.createElement("option");
    option.value = value;
    option.textContent = text;
    field.append(option);
  }
  field.value = current;
  field.addEventListener("change", () => change(field.value));
  row.append(title, field);
  return row;
}

export function openMarkerEditor(anchor: HTMLElement, target: MarkerEditorTarget, texts: EditorTexts): Popover {
  const popover = openPopover(anchor, "be-marker-editor", texts.markerStyle);
  const render = () => {
    const style = splitAttr(target.attr()).style;
    const set = <K extends keyof MarkerStyle>(key: K, value: MarkerStyle[K] | undefined) => {
      target.apply(withMarkerSetting(target.attr(), key, value));
      render();
    };
    const focused = (document.activeElement as HTMLElement | null)
      ?.closest("[data-setting]")
      ?.getAttribute("data-setting");
    const rows: HTMLElement[] = [
      swatches(texts.markerColour, MARKER_COLOURS, style.c, texts.markerNone, (v) => set("c", v), "c"),
      select(
        texts.markerSize,
        [["", texts.defaultChoice], ...MARKER_SIZES.map((n): [string, string] => [String(n), `${n}px`])],
        style.s !== undefined ? String(style.s) : "",
        (v) => set("s", v ? Number(v) : undefined),
        "s",
      ),
    ];
    if (!target.reduced) {
      rows.splice(
        1,
        0,
        swatches(texts.markerHighlight, MARKER_HIGHLIGHTS, style.h, texts.markerNone, (v) => set("h", v), "h"),
      );
      rows.push(
        select(
          texts.markerFont,
          [["", texts.defaultChoice], ...Object.entries(FONT_FAMILIES)],
          style.f ?? "",
          (v) => set("f", v || undefined),
          "f",
        ),
      );
      const toggles = document.createElement("div");
      toggles.className = "be-marker-row be-marker-toggles";
      toggles.dataset.setting = "toggles";
      const toggle = (key: "b" | "i" | "u" | "x", text: string, glyph: string) => {
        const b = document.createElement("button");
        b.type = "button";
        b.className = `be-marker-toggle be-marker-${key}`;
        b.textContent = glyph;
        b.title = text;
        b.dataset.toggle = key;
        b.setAttribute("aria-label", text);
        b.setAttribute("aria-pressed", String(!!style[key]));
        b.addEventListener("click", () => set(key, !style[key]));
        return b;
      };
      toggles.append(
        toggle("b", texts.markerBold, "B"),
        toggle("i", texts.markerItalic, "I"),
        toggle("u", texts.markerUnderline, "U"),
        toggle("x", texts.markerStrike, "S"),
      );
      rows.push(toggles);
    }
    const clear = document.createElement("button");
    clear.type = "button";
    clear.className = "be-marker-clear";
    clear.textContent = texts.markerClear;
    clear.dataset.setting = "clear";
    clear.addEventListener("click", () => {
      target.apply(clearedMarkerStyle(target.attr()));
      render();
    });
    rows.push(clear);
    popover.panel.replaceChildren(...rows);
    const again = focused ? popover.panel.querySelector<HTMLElement>(`[data-setting="${focused}"]`) : null;
    (again?.matches("select, button") ? again : again?.querySelector<HTMLElement>("button, select"))?.focus();
  };
  render();
  popover.panel.querySelector<HTMLElement>("button")?.focus();
  return popover;
}
