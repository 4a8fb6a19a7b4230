// Following a guide link: a guide of steps points at the controls it names, the OneNote import
// guide shows its advice and goes on to choosing a file.
import { importOneNote } from "../imports/importActions";
import { currentT } from "../../shared/i18n";
import { toast } from "../../shared/overlays";
import { GUIDES, ONENOTE_IMPORT_GUIDE, presentSteps, showOnenoteGuideAgain, useGuides } from "./guides";

/**
 * Starts the guide `id`; `reveal` first brings the library's columns on screen, and the guide
 * starts once they are drawn. False for an id no guide has.
 */
export function followGuide(id: string, reveal: () => void): boolean {
  if (id === ONENOTE_IMPORT_GUIDE) {
    showOnenoteGuideAgain(() => importOneNote());
    return true;
  }
  const steps = GUIDES[id];
  if (!steps) return false;
  reveal();
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      const shown = presentSteps(steps, (selector) => document.querySelector(selector) !== null);
      if (shown.length) useGuides.getState().start(id, shown);
      else toast(currentT()("guideNotHere"), { tone: "warning" });
    }),
  );
  return true;
}
