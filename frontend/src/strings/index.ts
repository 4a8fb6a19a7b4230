import { ar } from "./ar";
import { en, type StringKey, type StringTable } from "./en";

// The one translation module of the page: every text shown comes from its tables through `translate`.
export type Language = "en" | "ar";
export type { StringKey };
export type StringParams = Record<string, string | number>;

const tables: Record<Language, StringTable> = { en, ar };

// Fills "{{name}}" placeholders; a placeholder without a value stays visible rather than vanishing.
export function fillPlaceholders(text: string, params: StringParams): string {
  return text.replace(/\{\{(\w+)\}\}/g, (whole, name: string) => (name in params ? String(params[name]) : whole));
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
export function translate(language: Language, key: StringKey, params: StringParams = {}): string {
  const entry = tables[language][key] ?? en[key];
  if (typeof entry === "string") return fillPlaceholders(entry, params);
  const count = Number(params.count ?? 0);
  const forms = entry as Record<string, string | undefined>;
  const category = pluralCategory(language, count);
  const english = en[key] as Record<string, string | undefined>;
  const text = forms[category] ?? forms.other ?? english[pluralCategory("en", count)] ?? english.other ?? "";
  return fillPlaceholders(text, { ...params, count: String(count) });
}
