// The user's paragraph and heading styles as a style sheet for the note editor. Only what a style
// sets is written; everything else stays the editor's own look.
import { normaliseTextStyles } from "../../store/preferenceRules";
import type { TextStyleKey, TextStyles } from "../../store/preferences";
import { fontFamilies } from "../state/prefs";

export const TEXT_STYLE_KEYS: TextStyleKey[] = ["paragraph", "h1", "h2", "h3", "h4", "h5", "h6"];

const SELECTORS: Record<TextStyleKey, string> = {
  paragraph: ".note-document .be-editor .be-paragraph, .note-document .be-editor .be-list",
  h1: ".note-document .be-editor h1.be-heading",
  h2: ".note-document .be-editor h2.be-heading",
  h3: ".note-document .be-editor h3.be-heading",
  h4: ".note-document .be-editor h4.be-heading",
  h5: ".note-document .be-editor h5.be-heading",
  h6: ".note-document .be-editor h6.be-heading",
};

export function textStylesCss(value: TextStyles): string {
  // Values restored from a file arrive unchecked; only normalised ones reach the style sheet.
  const styles = normaliseTextStyles(value);
  const rules: string[] = [];
  for (const key of TEXT_STYLE_KEYS) {
    const style = styles[key];
    if (!style.enabled) continue;
    const declarations: string[] = [];
    if (style.font) declarations.push(`font-family: ${fontFamilies[style.font]}, var(--font-editor)`);
    if (style.size !== null) declarations.push(`font-size: ${style.size}px`);
    if (style.weight !== null) declarations.push(`font-weight: ${style.weight}`);
    if (style.color) declarations.push(`color: ${style.color}`);
    if (declarations.length) rules.push(`${SELECTORS[key]} { ${declarations.join("; ")}; }`);
  }
  return rules.join("\n");
}
