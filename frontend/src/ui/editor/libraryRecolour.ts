// The theme switched with `autoRecolorOnThemeSwitch` on: every note of the library is recoloured
// for the new theme, the open ones live in their editors; `save` keeps the others' new text. The
// texts the page does not hold are read first; when one cannot be, no note is recoloured.
import { recolourForTheme, type Theme } from "../../features/recolour/themeRecolour";
import { libraryContext } from "../../library/context";
import { noteTexts } from "../../library/noteTexts";
import { openEditorOf } from "./openEditors";

export async function recolourLibraryForTheme(
  theme: Theme,
  save: (noteId: string, html: string) => void,
  ctx = libraryContext(),
): Promise<string[]> {
  const ids = ctx.main.getState().notebooks.flatMap((nb) => nb.folders.flatMap((f) => f.notes.map((n) => n.id)));
  const texts = await noteTexts(ctx, ids);
  const notes = ids.flatMap((id) => (texts.has(id) ? [{ id, content: texts.get(id)! }] : []));
  return recolourForTheme(theme, { notes, openEditor: openEditorOf, save });
}
