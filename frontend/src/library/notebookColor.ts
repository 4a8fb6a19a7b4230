// A notebook's colour, kept on the notebook as #rrggbb (lower case) and written to library.json with it.
import { libraryContext, type LibraryContext } from "./context";
import { isHexColor } from "./noteTags";
import { mapNotebook } from "./tree";

export const NOTEBOOK_PALETTE = [
  "#d0883c",
  "#c9606f",
  "#d46ba4",
  "#a07cc5",
  "#7c83d6",
  "#5c8fc9",
  "#4fa6a0",
  "#6f9f6a",
  "#9bab4e",
  "#b59a46",
  "#9a7b62",
  "#8a8f98",
];

export function setNotebookColor(notebookId: string, color: string, ctx: LibraryContext = libraryContext()): boolean {
  if (!isHexColor(color)) return false;
  const s = ctx.main.getState();
  if (!s.notebooks.some((nb) => nb.id === notebookId)) return false;
  const value = color.toLowerCase();
  s.update({
    notebooks: mapNotebook(s.notebooks, notebookId, (nb) =>
      nb.color === value ? nb : { ...nb, color: value, updatedAt: Date.now() },
    ),
  });
  return true;
}
