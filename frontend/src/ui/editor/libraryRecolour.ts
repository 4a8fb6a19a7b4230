// The theme switched with `autoRecolorOnThemeSwitch` on: every note of the library is recoloured
// for the new theme, the open ones live in their editors; `save` keeps the others' new text.
import { recolourForTheme, type Theme } from "../../features/recolour/themeRecolour";
import { useStore } from "../../store";
import { openEditorOf } from "./openEditors";

export function recolourLibraryForTheme(theme: Theme, save: (noteId: string, html: string) => void): string[] {
  const notes = useStore
    .getState()
    .notebooks.flatMap((nb) => nb.folders.flatMap((f) => f.notes.map((n) => ({ id: n.id, content: n.content }))));
  return recolourForTheme(theme, { notes, openEditor: openEditorOf, save });
}
