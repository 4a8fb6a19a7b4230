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
