// Spelling in single-line fields (titles, names): the whole text is one line, checked 300 ms after
// the last change. A failure gives no marks; only the answer for the text still shown is used.
import { CHECK_DELAY_MS, type SpellingService, type TextRange } from "./spellChecker";

export interface FieldSpelling {
  changed(text: string): void;
  destroy(): void;
}

/** `show` gets the marks with the text they belong to. */
export function watchFieldSpelling(
  service: SpellingService,
  show: (ranges: TextRange[], text: string) => void,
): FieldSpelling {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let latest = 0;
  const run = async (text: string, ticket: number) => {
    let ranges: TextRange[] = [];
    try {
      if (await service.ensureAll()) {
        const answer = await service.check([text]);
        ranges = Array.isArray(answer?.[0]) ? answer[0] : [];
      }
    } catch (error) {
      console.warn("[spellcheck] title check failed:", error);
    }
    if (ticket === latest) show(ranges, text);
  };
  return {
    changed(text) {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      const ticket = ++latest;
      if (!text.trim() || !service.enabled()) {
        show([], text);
        return;
      }
      timer = setTimeout(() => {
        timer = null;
        void run(text, ticket);
      }, CHECK_DELAY_MS);
    },
    destroy() {
      if (timer !== null) clearTimeout(timer);
      latest++;
    },
  };
}

/** The misspelt range holding the offset `at` of the text, if any. */
export function rangeAt(ranges: TextRange[], at: number): TextRange | null {
  return ranges.find((r) => at >= r.start && at <= r.end && r.end > r.start) ?? null;
}

/** The text with one range replaced, and where the caret goes after it. */
export function replaceRange(text: string, range: TextRange, replacement: string): { text: string; caret: number } {
  return {
    text: text.slice(0, range.start) + replacement + text.slice(range.end),
    caret: range.start + replacement.length,
  };
}
