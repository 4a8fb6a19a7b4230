import { ar } from "./ar";
import { en, type StringKey, type StringTable } from "./en";

export type Language = "en" | "ar";
export type { StringKey };

const tables: Record<Language, StringTable> = { en, ar };

function fill(text: string, params: Record<string, string | number>): string {
  return text.replace(/\{\{(\w+)\}\}/g, (whole, name: string) =>
    name in params ? String(params[name]) : whole);
}

const pluralRules = new Map<Language, Intl.PluralRules>();
function pluralCategory(language: Language, count: number): string {
  let rules = pluralRules.get(language);
  if (!rules) {
    rules = new Intl.PluralRules(language);
    pluralRules.set(language, rules);
  }
  return rules.select(count);
}

// The text of `key` in `language`, with {{name}} placeholders filled. A plural entry picks its
// form by `params.count`; a form missing from a table falls back to "other", then to English.
export function translate(language: Language, key: StringKey, params: Record<string, string | number> = {}): string {
  const entry = tables[language][key] ?? en[key];
  if (typeof entry === "string") return fill(entry, params);
  const count = Number(params.count ?? 0);
  const forms = entry as Record<string, string | undefined>;
  const category = pluralCategory(language, count);
  const english = en[key] as Record<string, string | undefined>;
  const text = forms[category] ?? forms.other ?? english[pluralCategory("en", count)] ?? english.other ?? "";
  return fill(text, { ...params, count: String(count) });
}

export function isRightToLeft(language: Language): boolean {
  return language === "ar";
}
