import { ar } from "./ar";
import { en, type StringKey } from "./en";

export type { StringKey } from "./en";
export type Language = "en" | "ar";
export type StringParams = Record<string, string | number>;

const tables: Record<Language, Record<StringKey, string>> = { en, ar };

// Fills "{{name}}" placeholders; a placeholder without a value stays visible rather than vanishing.
export function fillTemplate(text: string, params?: StringParams): string {
  if (!params) return text;
  return text.replace(/\{\{(\w+)\}\}/g, (whole, name: string) => (name in params ? String(params[name]) : whole));
}

export function translate(language: Language, key: StringKey, params?: StringParams): string {
  const table = tables[language] ?? en;
  return fillTemplate(table[key] ?? en[key], params);
}
