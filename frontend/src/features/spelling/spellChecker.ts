// Spell checking over the core's dictionaries: each language loaded once per page, only changed
// lines sent, one check at a time per editor, 300 ms after the last change.
import { commands as coreCommands, type Commands } from "../../host/commands";
import { fold } from "../../library/textFold";

export interface TextRange {
  start: number;
  end: number;
}

export const CHECK_DELAY_MS = 300;
// The application's own name and the key names its texts use are never misspelt.
const OWN_WORDS = new Set(["Tovrin", "Ctrl", "Alt", "Esc", "PgUp", "PgDn"]);

/** The answer of a check without the ranges that cover one of the application's own words. */
export function withoutOwnWords(lines: string[], answer: unknown): TextRange[][] {
  return lines.map((line, i) => {
    const ranges = Array.isArray(answer) && Array.isArray(answer[i]) ? (answer[i] as TextRange[]) : [];
    return ranges.filter((r) => !OWN_WORDS.has(line.slice(r.start, r.end)));
  });
}
const DEFAULT_LANGUAGES = ["en-US", "ar"];

export interface SpellingEditor {
  blockTexts(): string[];
  /** The texts of the blocks drawn, by block index, when the editor draws only part of its note; else null. */
  drawnTexts(): Map<number, string> | null;
  setMisspellings(ranges: TextRange[][]): void;
}

export interface SpellingService {
  languages(): string[];
  enabled(): boolean;
  /** Loads a language's dictionary once; false when it has none. */
  ensure(lang: string): Promise<boolean>;
  ensureAll(): Promise<boolean>;
  check(lines: string[]): Promise<TextRange[][]>;
  suggest(word: string): Promise<string[]>;
  setCustomWords(words: string[]): Promise<void>;
  // Raised after every change of the custom words; editors check their text again.
  version(): number;
  onVersion(listener: () => void): () => void;
}

export function createSpellingService(
  options: {
    commands?: Commands;
    enabled?: () => boolean;
    languages?: () => string[];
    // Told once for each language whose dictionary cannot be loaded: spelling is off for it.
    missing?: (lang: string) => void;
  } = {},
): SpellingService {
  const commands = options.commands ?? coreCommands;
  const languages = options.languages ?? (() => DEFAULT_LANGUAGES);
  const loaded = new Map<string, Promise<boolean>>();
  const listeners = new Set<() => void>();
  let version = 0;
  const ensure = (lang: string) => {
    let outcome = loaded.get(lang);
    if (!outcome) {
      outcome = commands.spellcheckEnsure({ lang }).then(
        () => true,
        (error) => {
          console.warn(`[spellcheck] could not load ${lang}:`, error);
          options.missing?.(lang);
          return false;
        },
      );
      loaded.set(lang, outcome);
    }
    return outcome;
  };
  return {
    languages,
    enabled: options.enabled ?? (() => true),
    ensure,
    ensureAll: async () => (await Promise.all(languages().map(ensure))).some(Boolean),
    check: (lines) =>
      commands.spellcheckCheck({ langs: languages(), lines }).then((answer) => withoutOwnWords(lines, answer)),
    suggest: (word) =>
      commands.spellcheckSuggest({ langs: languages(), word }).then(
        (s) => (Array.isArray(s) ? s : []),
        () => [],
      ),
    setCustomWords: async (words) => {
      await commands
        .spellcheckSetCustomWords({ words })
        .catch((error) => console.warn("[spellcheck] could not update the user dictionary:", error));
      version++;
      for (const listener of listeners) listener();
    },
    version: () => version,
    onVersion: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

interface EditorSpelling {
  // The editor's text changed; `now` checks without waiting.
  changed(now?: boolean): void;
  // Spelling was turned off: marks and cache go.
  clear(): void;
  destroy(): void;
}

export function attachSpelling(editor: SpellingEditor, service: SpellingService): EditorSpelling {
  let cache = new Map<number, { text: string; ranges: TextRange[] }>();
  let timer: ReturnType<typeof setTimeout> | null = null;
  let running = false;
  let again = false;
  let cacheVersion = service.version();
  let cacheLanguages = service.languages().join(",");

  const run = async () => {
    if (running) {
      again = true;
      return;
    }
    running = true;
    try {
      if (!service.enabled()) return;
      if (cacheVersion !== service.version() || cacheLanguages !== service.languages().join(",")) {
        cache = new Map();
        cacheVersion = service.version();
        cacheLanguages = service.languages().join(",");
      }
      if (!(await service.ensureAll())) {
        editor.setMisspellings([]);
        return;
      }
      // A long note drawn in part is checked where it is drawn: reading and checking all of it
      // after each pause in the typing took the page for seconds.
      const drawn = editor.drawnTexts();
      const lines = drawn
        ? Array.from(drawn, ([index, text]) => ({ text, index }))
        : editor.blockTexts().map((text, index) => ({ text, index }));
      const stale = lines.filter(({ text, index }) => cache.get(index)?.text !== text);
      if (stale.length > 0) {
        const answer = await service.check(stale.map((l) => l.text));
        stale.forEach(({ text, index }, i) =>
          cache.set(index, { text, ranges: Array.isArray(answer[i]) ? answer[i] : [] }),
        );
      }
      if (!drawn) for (const index of [...cache.keys()]) if (index >= lines.length) cache.delete(index);
      const ranges: TextRange[][] = [];
      for (const { index } of lines) ranges[index] = cache.get(index)?.ranges ?? [];
      editor.setMisspellings(ranges);
    } catch (error) {
      console.warn("[spellcheck] check failed:", error);
    } finally {
      running = false;
      if (again) {
        again = false;
        void run();
      }
    }
  };

  const changed = (now = false) => {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(
      () => {
        timer = null;
        void run();
      },
      now ? 0 : CHECK_DELAY_MS,
    );
  };
  const stopVersion = service.onVersion(() => changed());
  return {
    changed,
    clear: () => {
      cache = new Map();
      editor.setMisspellings([]);
    },
    destroy: () => {
      if (timer !== null) clearTimeout(timer);
      stopVersion();
    },
  };
}

/** The custom words as kept: trimmed, blanks dropped, one word per folded form (the first kept), sorted. */
function normaliseCustomWords(words: string[]): string[] {
  const seen = new Set<string>();
  const kept: string[] = [];
  for (const word of words.map((w) => w.trim())) {
    const key = fold(word);
    if (word === "" || seen.has(key)) continue;
    seen.add(key);
    kept.push(word);
  }
  return kept.sort();
}

export function withCustomWord(words: string[], word: string): string[] {
  return normaliseCustomWords([...words, word]);
}
