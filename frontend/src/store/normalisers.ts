// Small normalisers shared by the store loaders and the settings file.
import { ZOOM_AREAS, type ZoomArea } from "./preferences";
import { isPlainObject } from "./localStore";

export const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export const isFiniteNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

export function normaliseZoom(value: unknown): number {
  if (!isFiniteNumber(value)) return 100;
  return clamp(Math.round(value / 5) * 5, 75, 170);
}

export function normaliseInterfaceScale(value: unknown): Record<ZoomArea, number> {
  const stored = isPlainObject(value) ? value : {};
  return Object.fromEntries(ZOOM_AREAS.map((area) => [area, normaliseZoom(stored[area])])) as Record<ZoomArea, number>;
}

export const boolOr = (value: unknown, fallback: boolean): boolean => (typeof value === "boolean" ? value : fallback);

export function oneOf<const T extends string>(value: unknown, allowed: readonly T[], fallback: NoInfer<T>): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

export const isColour = (value: unknown): value is string =>
  typeof value === "string" && /^#[0-9a-fA-F]{6}$/.test(value);
