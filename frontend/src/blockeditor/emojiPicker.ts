// The callout's emoji picker: a grid of emoji under the callout's emoji, moved through with the
// arrow keys; "Default" goes back to the bulb.
import { CALLOUT_EMOJIS, calloutEmojiOf, cleanCalloutEmoji } from "./calloutEmoji";
import { openPopover, type Popover } from "./popover";
import type { EditorTexts } from "./editorTexts";

const COLUMNS = 8;

/** Opens the picker under `anchor`; `onPick` gets the callout's new attr ("" for the default). */
export function openEmojiPicker(
  anchor: HTMLElement,
  current: string,
  texts: EditorTexts,
  onPick: (attr: string) => void,
): Popover {
  const popover = openPopover(anchor, "be-emoji-picker", texts.calloutEmoji);
  const grid = document.createElement("div");
  grid.className = "be-emoji-grid";
  grid.setAttribute("role", "listbox");
  const shown = calloutEmojiOf(current);
  const buttons = CALLOUT_EMOJIS.map((emoji) => {
    const b = document.createElement("button");
    b.type = "button";
    b.className = "be-emoji";
    b.textContent = emoji;
    b.dataset.emoji = emoji;
    b.setAttribute("role", "option");
    b.setAttribute("aria-selected", String(emoji === shown));
    b.tabIndex = emoji === shown ? 0 : -1;
    b.addEventListener("click", () => {
      popover.close();
      onPick(cleanCalloutEmoji(emoji));
    });
    return b;
  });
  grid.append(...buttons);
  grid.addEventListener("keydown", (event) => {
    const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
    if (at < 0) return;
    const rtl = popover.panel.dir === "rtl";
    const step: Record<string, number> = {
      ArrowRight: rtl ? -1 : 1,
      ArrowLeft: rtl ? 1 : -1,
      ArrowDown: COLUMNS,
      ArrowUp: -COLUMNS,
      Home: -at,
      End: buttons.length - 1 - at,
    };
    if (!(event.key in step)) return;
    event.preventDefault();
    const next = buttons[Math.min(buttons.length - 1, Math.max(0, at + step[event.key]))];
    buttons[at].tabIndex = -1;
    next.tabIndex = 0;
    next.focus();
  });
  const reset = document.createElement("button");
  reset.type = "button";
  reset.className = "be-emoji-default";
  reset.textContent = texts.defaultChoice;
  reset.addEventListener("click", () => {
    popover.close();
    onPick("");
  });
  popover.panel.append(grid, reset);
  (buttons.find((b) => b.tabIndex === 0) ?? buttons[0]).focus();
  return popover;
}
