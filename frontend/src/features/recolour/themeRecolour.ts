// Recolouring text and highlight colours when the theme switches (the `autoRecolorOnThemeSwitch`
// preference): a colour that would read poorly on the new background gets its lightness mirrored,
// keeping its hue and saturation, and each run's text is judged against what it is drawn on (its
// highlight, else its cell's shading, else the page). Mirroring is its own inverse, so switching
// back restores the colours the notes had. Open notes change through their editors (one undoable
// step each); the others have their stored HTML rewritten and saved. Imported pages are brought
// into the theme they arrive in the same way.
import {
  normaliseColour,
  recolourHtml,
  recolourRunsHtml,
  type RecolourOptions,
  type RunRecolouring,
} from "../../blockeditor/storedNotes";
import { contrastRatio } from "../../shared/colourContrast";

export type Theme = "dark" | "light";

function channels(hex: string): [number, number, number] {
  return [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)) as [number, number, number];
}

const hexOf = (c: number[]) => `#${c.map((v) => v.toString(16).padStart(2, "0")).join("")}`;

/** The colour with its HSL lightness mirrored (L becomes 1 − L); hue and saturation stay. */
export function mirroredLightness(colour: string): string {
  const hex = normaliseColour(colour) ?? "#000000";
  const c = channels(hex);
  const shift = 255 - Math.max(...c) - Math.min(...c);
  return hexOf(c.map((v) => v + shift));
}

/**
 * Whether a colour of `scope` is on the wrong side for `theme`: text colours must be light on the
 * dark theme and dark on the light one; highlights the other way round, so the theme's own text
 * stays readable on them.
 */
function onWrongSide(hex: string, theme: Theme, scope: "text" | "highlight"): boolean {
  const wantLight = (theme === "dark") === (scope === "text");
  const c = channels(hex);
  const l = Math.max(...c) + Math.min(...c);
  return wantLight ? l < 255 : l > 255;
}

// The page and the ink each theme draws notes with (--bg and --text of style.css).
const LOOK: Record<Theme, { page: string; ink: string }> = {
  light: { page: "#faf8f3", ink: "#27251f" },
  dark: { page: "#1a1917", ink: "#ece8df" },
};
// WCAG's contrast for ordinary text.
const READABLE = 4.5;

/** `colour` taken toward white or black, whichever stands out more on `ground`, until it reads at `floor`. */
function readableOn(colour: string, ground: string, floor: number): string {
  const pole = contrastRatio("#ffffff", ground) >= contrastRatio("#000000", ground) ? 255 : 0;
  const c = channels(colour);
  for (let step = 1; step < 32; step++) {
    const mixed = hexOf(c.map((v) => Math.round(v + ((pole - v) * step) / 32)));
    if (contrastRatio(mixed, ground) >= floor) return mixed;
  }
  return hexOf([pole, pole, pole]);
}

/** Where a highlight or a cell's shading moves on `theme`, or null when it stays. */
function groundOn(colour: string, theme: Theme): string | null {
  const hex = normaliseColour(colour);
  return hex && onWrongSide(hex, theme, "highlight") ? mirroredLightness(hex) : null;
}

/**
 * A run's ink on `theme` for its colour (null: the theme's own) written for `from`, drawn on
 * `on` (null: the page). On the page it moves when it would read poorly there; on a ground that
 * moves it moves with it; on a ground that stays it keeps its colour, and text in the theme's own
 * ink keeps the ink it was drawn with where the new one would read worse. The run must then read
 * at 4.5:1 on its ground, or as well as it did before: one that does not is taken toward white or
 * black until it does. Text on the page is held to this only on its way from the light theme,
 * where its author set it; on the way back the mirrored colours are restored as they were.
 */
function inkOn(colour: string | null, on: string | null, theme: Theme, from: Theme): string | null {
  const was = LOOK[from];
  const to = LOOK[theme];
  const hex = colour === null ? null : normaliseColour(colour);
  const under = on === null ? null : normaliseColour(on);
  // Colours written some other way (or on such a ground) are left as they are.
  if ((colour !== null && !hex) || (on !== null && !under)) return colour;
  let next: string | null;
  let drawnOn: string;
  if (under === null) {
    next = hex && (onWrongSide(hex, theme, "text") ? mirroredLightness(hex) : hex);
    drawnOn = to.page;
  } else {
    const moved = groundOn(under, theme);
    drawnOn = moved ?? under;
    if (moved) next = hex && mirroredLightness(hex);
    else if (hex) next = hex === to.ink ? null : hex;
    else next = contrastRatio(to.ink, under) < Math.min(READABLE, contrastRatio(was.ink, under)) ? was.ink : null;
  }
  if (from === "light" || under !== null) {
    const floor = Math.min(READABLE, contrastRatio(hex ?? was.ink, under ?? was.page));
    if (contrastRatio(next ?? to.ink, drawnOn) < floor) next = readableOn(next ?? to.ink, drawnOn, floor);
  }
  return next === hex ? colour : next;
}

/** The recolouring of runs whose colours suit `from` into `theme`. */
export function themeRuns(theme: Theme, from: Theme): RunRecolouring {
  // A library repeats the same few pairs in every note.
  const known = new Map<string, string | null>();
  return {
    plainInk: LOOK[theme].ink,
    ground: (colour) => groundOn(colour, theme),
    ink(colour, on) {
      const key = `${colour}|${on}`;
      if (!known.has(key)) known.set(key, inkOn(colour, on, theme, from));
      return known.get(key)!;
    },
  };
}

/** Imported HTML with its colours brought into `theme`; foreign pages are written for a light page. */
export function htmlForTheme(html: string, theme: Theme): string {
  return recolourRunsHtml(html, themeRuns(theme, "light"));
}

interface RecolourNote {
  id: string;
  content: string;
}

interface ThemeRecolourDeps {
  notes: RecolourNote[];
  /** The editor showing a note, when it is open. */
  openEditor(noteId: string): { recolour(recolouring: RecolourOptions[] | RunRecolouring): boolean } | null;
  /** Saves a note's rewritten text. */
  save(noteId: string, html: string): void;
}

/**
 * Recolours the notes: an open note through its editor, one undo step; the others in their stored
 * text, saved when it changed. Answers the ids of the notes that changed.
 */
function recolourEach(
  deps: ThemeRecolourDeps,
  recolouring: RecolourOptions[] | RunRecolouring,
  rewrite: (html: string) => string,
): string[] {
  const changed: string[] = [];
  for (const note of deps.notes) {
    const editor = deps.openEditor(note.id);
    if (editor) {
      if (editor.recolour(recolouring)) changed.push(note.id);
      continue;
    }
    const html = rewrite(note.content);
    if (html !== note.content) {
      deps.save(note.id, html);
      changed.push(note.id);
    }
  }
  return changed;
}

/** Recolours every note from the other theme into `theme`; answers the ids of the notes that changed. */
export function recolourForTheme(theme: Theme, deps: ThemeRecolourDeps): string[] {
  const runs = themeRuns(theme, theme === "dark" ? "light" : "dark");
  return recolourEach(deps, runs, (html) => recolourRunsHtml(html, runs));
}

/** Applies the recolourings (in order) to the notes; answers the ids of the notes that changed. */
export function recolourNotes(passes: RecolourOptions[], deps: ThemeRecolourDeps): string[] {
  if (!passes.length) return [];
  return recolourEach(deps, passes, (html) => passes.reduce((text, pass) => recolourHtml(text, pass), html));
}

/** The recolourings the user chose: text colours, then highlights (with contrast when asked). */
export function chosenRecolourings(
  text: Record<string, string>,
  highlight: Record<string, string>,
  autoContrast: boolean,
): RecolourOptions[] {
  const passes: RecolourOptions[] = [];
  if (Object.keys(text).length) passes.push({ mapping: text, text: true, highlight: false, autoContrast: false });
  if (Object.keys(highlight).length) passes.push({ mapping: highlight, text: false, highlight: true, autoContrast });
  return passes;
}
