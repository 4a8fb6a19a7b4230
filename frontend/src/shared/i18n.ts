import { useCallback } from "react";
import { translate, type StringKey } from "../strings";
import { useStore } from "../store";

export type Translate = (key: StringKey, params?: Record<string, string | number>) => string;

export function useT(): Translate {
  const language = useStore((s) => s.language);
  return useCallback((key, params) => translate(language, key, params), [language]);
}

export function currentT(): Translate {
  return (key, params) => translate(useStore.getState().language, key, params);
}

import { dateLocale } from "./dates";

export { dateLocale };

/** A percentage as the language writes it, with its own marks so that it never reads "% 100" in Arabic. */
export function percentText(value: number, language: string): string {
  return new Intl.NumberFormat(dateLocale(language), { style: "percent", maximumFractionDigits: 0 }).format(
    value / 100,
  );
}

/** A count as the language writes it, with its digit grouping ("12,480"). */
export function numberText(value: number, language: string): string {
  return new Intl.NumberFormat(dateLocale(language)).format(value);
}
