// Recolouring text and highlight colours when the theme switches (the `autoRecolorOnThemeSwitch`
// preference): a colour that would read poorly on the new background gets its lightness mirrored,
// keeping its hue and saturation. Mirroring is its own inverse, so switching back restores the
// colours the notes had. Open notes change through their editors (one undoable step each); the
// others have their stored HTML rewritten and saved. Imported pages are brought into the theme
// they arrive in the same way.
import { collectColours, normaliseColour, recolourHtml, type RecolourOptions } from "../../blockeditor/storedNotes";

export type Theme = "dark" | "light";

function channels(hex: string): [number, number, number] {
  return [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)) as [number, number, number];
}

/** The colour with its HSL lightness mirrored (L becomes 1 − L); hue and saturation stay. */
export function mirroredLightness(colour: string): string {
  const hex = normaliseColour(colour) ?? "#000000";
  const c = channels(hex);
  const shift = 255 - Math.max(...c) - Math.min(...c);
  return `#${c.map((v) => (v + shift).toString(16).padStart(2, "0")).join("")}`;
}

/** Twice the HSL lightness, 0 to 510: below 255 is a dark colour, above it a light one. */
function lightness2(hex: string): number {
  const c = channels(hex);
  return Math.max(...c) + Math.min(...c);
}

/**
 * The mapping for one scope: text colours must be light on the dark theme and dark on the light
 * one; highlights the other way round, so the theme's own text stays readable on them.
 */
export function themeMapping(colours: string[], theme: Theme, scope: "text" | "highlight"): Record<string, string> {
  const wantLight = (theme === "dark") === (scope === "text");
  const mapping: Record<string, string> = {};
  for (const colour of colours) {
    const hex = normaliseColour(colour);
    if (!hex) continue;
    const l = lightness2(hex);
    if (wantLight ? l < 255 : l > 255) mapping[hex] = mirroredLightness(hex);
  }
  return mapping;
}

interface RecolourNote {
  id: string;
  content: string;
}

interface ThemeRecolourDeps {
  notes: RecolourNote[];
  /** The editor showing a note, when it is open. */
  openEditor(noteId: string): { recolour(passes: RecolourOptions[]): boolean } | null;
  /** Saves a note's rewritten text. */
  save(noteId: string, html: string): void;
}

/** The recolourings a switch to `theme` makes: text colours, then highlight colours. */
function themeRecolourings(notes: RecolourNote[], theme: Theme): RecolourOptions[] {
  const colours = collectColours(notes.map((n) => n.content));
  const text = themeMapping(colours.text, theme, "text");
  const highlight = themeMapping(colours.highlight, theme, "highlight");
  const passes: RecolourOptions[] = [];
  if (Object.keys(text).length) passes.push({ mapping: text, text: true, highlight: false, autoContrast: false });
  if (Object.keys(highlight).length)
    passes.push({ mapping: highlight, text: false, highlight: true, autoContrast: false });
  return passes;
}

/** Imported HTML with its colours brought into `theme`, as a switch to that theme recolours a note. */
export function htmlForTheme(html: string, theme: Theme): string {
  return themeRecolourings([{ id: "", content: html }], theme).reduce((text, pass) => recolourHtml(text, pass), html);
}

/** Recolours every note for `theme`; answers the ids of the notes that changed. */
export function recolourForTheme(theme: Theme, deps: ThemeRecolourDeps): string[] {
  return recolourNotes(themeRecolourings(deps.notes, theme), deps);
}

/**
 * Applies the recolourings (in order) to the notes: an open note through its editor, one undo step;
 * the others in their stored text, saved when it changed. Answers the ids of the notes that changed.
 */
export function recolourNotes(passes: RecolourOptions[], deps: ThemeRecolourDeps): string[] {
  const changed: string[] = [];
  if (!passes.length) return changed;
  for (const note of deps.notes) {
    const editor = deps.openEditor(note.id);
    if (editor) {
      if (editor.recolour(passes)) changed.push(note.id);
      continue;
    }
    const html = passes.reduce((text, pass) => recolourHtml(text, pass), note.content);
    if (html !== note.content) {
      deps.save(note.id, html);
      changed.push(note.id);
    }
  }
  return changed;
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
