// The typing a killed page lost, asked of the shell the moment the page starts, long before the
// notes are read and it goes back: the keys typed into the page meanwhile are held, to go in after
// it, where the person goes on typing.
import { unsavedTyping, type TypingStep, type UnsavedTypingFound } from "../../host/bridge";

/**
 * The step a key typed into the page makes, as the shell reads the same key: text, Enter and
 * Shift+Enter, Backspace and Delete (with Ctrl a word, with Ctrl and Shift the line); null for any
 * other key (a shortcut, a caret move), which goes its own way.
 */
export function stepOfKey(
  key: Pick<KeyboardEvent, "key" | "ctrlKey" | "shiftKey" | "altKey" | "metaKey">,
): TypingStep | null {
  if (key.altKey || key.metaKey) return null;
  if (key.key === "Backspace" || key.key === "Delete") {
    const side = key.key === "Backspace" ? "before" : "after";
    if (!key.ctrlKey) return key.shiftKey && side === "after" ? null : { erase: side, count: 1 };
    return { erase: key.shiftKey ? `line-${side}` : `word-${side}`, count: 1 };
  }
  if (key.ctrlKey) return null;
  if (key.key === "Enter") return key.shiftKey ? { softBreak: 1 } : { text: "\n" };
  return [...key.key].length === 1 ? { text: key.key } : null;
}

/**
 * Holds the keys typed into the page away from any field (on the page itself, or in a note) from
 * now on; `release` stops and answers their steps, in the order typed.
 */
function holdKeys(): HeldKeys {
  const held: TypingStep[] = [];
  const hold = (event: KeyboardEvent) => {
    if (!event.isTrusted || event.isComposing) return;
    const target = event.target instanceof Element ? event.target : null;
    if (target && target !== document.body && !target.closest(".note-body")) return;
    const step = stepOfKey(event);
    if (!step) return;
    event.preventDefault();
    event.stopPropagation();
    held.push(step);
  };
  window.addEventListener("keydown", hold, true);
  return {
    release() {
      window.removeEventListener("keydown", hold, true);
      return held;
    },
  };
}

/** Keys held while the typing comes back; `release` stops holding and answers their steps, in order. */
export interface HeldKeys {
  release(): TypingStep[];
}

/** What the shell kept, read as the page starts, with the keys typed meanwhile held when it holds typing for a note. */
interface PutBackStart {
  found: UnsavedTypingFound;
  held: HeldKeys | null;
}

let starting: Promise<PutBackStart> | null = null;

function readUnsavedTyping(): Promise<UnsavedTypingFound> {
  return unsavedTyping().catch((error) => {
    console.error("Could not read the unsaved typing:", error);
    return { entries: [], leftOut: 0, setAside: [] };
  });
}

/**
 * Reads what the shell kept as soon as the page starts, long before the notes are read, holding the
 * keys typed from then on: when it holds typing for a note's text they go in after it. Keys typed
 * before any note is open go nowhere either way.
 */
export function expectTypingBack(): void {
  const held = holdKeys();
  starting = readUnsavedTyping().then((found) => {
    if (found.entries.some((run) => run.field !== "title" && run.noteId)) return { found, held };
    held.release();
    return { found, held: null };
  });
}

/** What the start read, and the keys held since; read now when the start did not. */
export function typingBack(): Promise<PutBackStart> {
  const read = starting ?? readUnsavedTyping().then((found) => ({ found, held: null }));
  starting = null;
  return read;
}
