// Spelling languages as the settings offer them.

export function languageName(code: string, language: string): string {
  try {
    return new Intl.DisplayNames([language], { type: "language" }).of(code) ?? code;
  } catch {
    return code;
  }
}

/** The chosen languages with `code` turned on or off, in the order the core lists them. */
export function toggledLanguages(chosen: string[], code: string, on: boolean, listed: string[]): string[] {
  const set = new Set(chosen);
  if (on) set.add(code);
  else set.delete(code);
  return [...listed.filter((c) => set.has(c)), ...[...set].filter((c) => !listed.includes(c))];
}

// The Debian package that brings each language's dictionary: "hunspell-" and the code, but for
// these. The same table picks the packages the build takes the dictionaries from.
const DICTIONARY_PACKAGES: Record<string, string> = {
  de: "hunspell-de-de-frami",
  "en-GB": "hunspell-en-gb",
  "en-US": "hunspell-en-us",
  fr: "hunspell-fr-classical",
  "pt-BR": "hunspell-pt-br",
  "pt-PT": "hunspell-pt-pt",
};

/** The package to install for a language's spelling dictionary. */
export function dictionaryPackage(code: string): string {
  return DICTIONARY_PACKAGES[code] ?? `hunspell-${code.toLowerCase()}`;
}
