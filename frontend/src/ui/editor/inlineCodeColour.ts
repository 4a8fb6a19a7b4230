// The background the user chose for inline code, kept in local storage and shown through two
// variables on the root element: the background and a text colour that reads on it.
import { LOCAL_KEYS, readLocal, writeLocal, clearLocal, INLINE_CODE_DEFAULT } from "../../store/localKeys";
import { contrastRatio } from "../../shared/colourContrast";

/** The colours offered for inline code; each reads with light or dark text as textOn decides. */
export const INLINE_CODE_COLOURS = [
  INLINE_CODE_DEFAULT,
  "#2e5572",
  "#2f6f5e",
  "#6b4f2a",
  "#7a2e3a",
  "#4a4a4a",
  "#f1eee6",
];

const LIGHT_TEXT = "#ffffff";
const DARK_TEXT = "#1d1c1a";

/** White or near-black, whichever reads better on `background`. */
export function textOn(background: string): string {
  return contrastRatio(background, LIGHT_TEXT) >= contrastRatio(background, DARK_TEXT) ? LIGHT_TEXT : DARK_TEXT;
}

// Shown through page variables, so no note's file changes with it.
export function applyInlineCodeColour(root: HTMLElement = document.documentElement): void {
  const colour = readLocal(LOCAL_KEYS.inlineCodeHighlightColor);
  root.style.setProperty("--inline-code-bg", colour);
  root.style.setProperty("--inline-code-text", textOn(colour));
}

/** Keeps `colour` for inline code (the default is kept as no choice) and shows it at once. */
export function chooseInlineCodeColour(colour: string): void {
  if (colour.toLowerCase() === INLINE_CODE_DEFAULT) clearLocal(LOCAL_KEYS.inlineCodeHighlightColor);
  else writeLocal(LOCAL_KEYS.inlineCodeHighlightColor, colour);
  applyInlineCodeColour();
}
