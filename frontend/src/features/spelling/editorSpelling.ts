// Spelling in a mounted note editor: underlines as the user types, and the context menu of a
// misspelt word with its suggestions and "add to dictionary".
import { create } from "zustand";
import { useStore } from "../../store";
import { translate } from "../../strings";
import { useOverlays, type MenuItem } from "../../shared/overlays";
import { textMenu } from "../../shared/textMenu";
import { dictionaryPackage, languageName } from "./languages";
import { attachSpelling, createSpellingService, withCustomWord, type SpellingEditor } from "./spellChecker";

// The languages whose dictionary could not be loaded in this run. The note's status bar says it
// once, in one place, for as long as such a language is ticked, rather than a notice per try.
const useDictionariesMissing = create<{ codes: readonly string[] }>(() => ({ codes: [] }));

export const spellingService = createSpellingService({
  enabled: () => useStore.getState().spellcheckEnabled,
  languages: () => useStore.getState().spellcheckLanguages,
  missing: (lang) => useDictionariesMissing.setState((s) => ({ codes: [...s.codes, lang] })),
});

/** What the status bar says while spelling is off for a ticked language: the first such language
 * and the package that brings its dictionary; null while every ticked language is checked. */
export function useSpellingOff(): { language: string; package: string } | null {
  const missing = useDictionariesMissing((s) => s.codes);
  const on = useStore((s) => s.spellcheckEnabled);
  const chosen = useStore((s) => s.spellcheckLanguages);
  const language = useStore((s) => s.language);
  const off = on ? chosen.find((code) => missing.includes(code)) : undefined;
  return off ? { language: languageName(off, language), package: dictionaryPackage(off) } : null;
}

// Puts a suggestion in place of the word as typed text, so the editor records it like any edit.
function replaceWord(element: HTMLElement, replacement: string) {
  const range = document.createRange();
  range.selectNodeContents(element);
  const selection = window.getSelection();
  selection?.removeAllRanges();
  selection?.addRange(range);
  document.execCommand("insertText", false, replacement);
}

let customWordsSent = false;

// A field shown before any editor sends the custom words itself, once.
export function sendCustomWordsOnce(): void {
  if (customWordsSent) return;
  customWordsSent = true;
  void spellingService.setCustomWords(useStore.getState().customDictionaryWords);
}

export function addToDictionary(word: string): void {
  const s = useStore.getState();
  const words = withCustomWord(s.customDictionaryWords, word);
  s.update({ customDictionaryWords: words });
  void spellingService.setCustomWords(words);
}

export function wireEditorSpelling(editor: SpellingEditor, root: HTMLElement): { changed(): void; destroy(): void } {
  const spelling = attachSpelling(editor, spellingService);
  customWordsSent = true;
  void spellingService.setCustomWords(useStore.getState().customDictionaryWords);
  const unsubscribe = useStore.subscribe((s, before) => {
    if (s.customDictionaryWords !== before.customDictionaryWords)
      void spellingService.setCustomWords(s.customDictionaryWords);
    if (s.spellcheckEnabled !== before.spellcheckEnabled) {
      if (s.spellcheckEnabled) spelling.changed(true);
      else spelling.clear();
    } else if (s.spellcheckLanguages !== before.spellcheckLanguages) spelling.changed(true);
  });
  const menu = (e: MouseEvent) => {
    const word = (e.target as HTMLElement).closest<HTMLElement>(".be-misspelled");
    if (!word || !useStore.getState().spellcheckEnabled) return;
    e.preventDefault();
    const text = word.textContent ?? "";
    const t = (key: "spellingAddToDictionary" | "spellingNoSuggestions") =>
      translate(useStore.getState().language, key);
    const { clientX, clientY } = e;
    void spellingService.suggest(text).then((suggestions) => {
      const items: MenuItem[] = suggestions.length
        ? suggestions.slice(0, 8).map((s) => ({
            label: s,
            action: () => {
              root.focus();
              replaceWord(word, s);
            },
          }))
        : [{ label: t("spellingNoSuggestions"), disabled: true }];
      items.push(
        { separator: true, label: "" },
        {
          label: t("spellingAddToDictionary"),
          action: () => {
            const s = useStore.getState();
            s.update({ customDictionaryWords: withCustomWord(s.customDictionaryWords, text) });
          },
        },
      );
      // Cut, copy and paste stay under the suggestions.
      items.push({ separator: true, label: "" }, ...textMenu(root));
      useOverlays.getState().openMenu(clientX, clientY, items);
    });
  };
  root.addEventListener("contextmenu", menu);
  // A long note draws other blocks as it scrolls: they are checked once drawn.
  const scrolled = (e: Event) => {
    if (e.target instanceof Node && e.target.contains(root)) spelling.changed();
  };
  document.addEventListener("scroll", scrolled, { capture: true, passive: true });
  spelling.changed(true);
  return {
    changed: () => spelling.changed(),
    destroy: () => {
      spelling.destroy();
      unsubscribe();
      root.removeEventListener("contextmenu", menu);
      document.removeEventListener("scroll", scrolled, { capture: true });
    },
  };
}
