// Printing a note through the system's print dialog: the page marks the note's frame, the print
// style sheet leaves everything else out, and the note's title names the print job.
import { LOCAL_KEYS, readLocal, writeLocal } from "../../store/localKeys";
import { printPage } from "../../host/window";
import { currentT } from "../../shared/i18n";
import { toast } from "../../shared/overlays";
import "./print.css";

/** Whether printing starts a new page at every second-level heading. */
export const newPagePerHeading2 = (): boolean => readLocal(LOCAL_KEYS.printNewPagePerHeading2);

export const setNewPagePerHeading2 = (on: boolean): void => writeLocal(LOCAL_KEYS.printNewPagePerHeading2, on);

/**
 * Prints `frame` (a note's editor frame) titled `title`; `drawWhole` first puts the whole of a long
 * note on the page and answers how to put it back. The page is put back as it was once the print is
 * done.
 */
export async function printNoteFrame(frame: HTMLElement, title: string, drawWhole: () => () => void): Promise<void> {
  const drawBack = drawWhole();
  const root = document.documentElement;
  frame.classList.add("print-target");
  root.dataset.printing = newPagePerHeading2() ? "new-page-per-heading-2" : "note";
  try {
    await printPage(title);
  } catch (error) {
    console.error("Printing failed:", error);
    toast(currentT()("printFailed"), { tone: "error" });
  } finally {
    frame.classList.remove("print-target");
    delete root.dataset.printing;
    drawBack();
  }
}
