// The Help menu of the navigation column, and the same entries in the command palette: About, the
// product's pages and feedback.
import type { StringKey } from "../../strings";
import { currentT } from "../../shared/i18n";
import { useOverlays, type MenuItem } from "../../shared/overlays";
import { useView } from "../state/view";
import { openProductPage, sendFeedback } from "./helpLinks";

interface HelpEntry {
  id: string;
  label: StringKey;
  run(): void;
}

export const HELP_ENTRIES: readonly HelpEntry[] = [
  { id: "about", label: "helpAbout", run: () => useView.getState().setDialog({ kind: "about" }) },
  { id: "website", label: "helpWebsite", run: () => openProductPage("website") },
  { id: "privacy", label: "helpPrivacy", run: () => openProductPage("privacy") },
  { id: "terms", label: "helpTerms", run: () => openProductPage("terms") },
  { id: "feedback", label: "helpFeedback", run: () => void sendFeedback() },
];

/** Opens the Help menu under (or, near the window's foot, above) the button that asked for it. */
export function openHelpMenu(button: HTMLElement): void {
  const t = currentT();
  const box = button.getBoundingClientRect();
  const items: MenuItem[] = HELP_ENTRIES.map((entry) => ({ label: t(entry.label), action: entry.run }));
  const rtl = document.documentElement.dir === "rtl";
  useOverlays.getState().openMenu(rtl ? box.right : box.left, box.top, items);
}
