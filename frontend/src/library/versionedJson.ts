// The JSON files the page writes name their format and version: text that is not JSON, another
// format, or a version newer than this one reads as no file at all.
import { isPlainObject } from "../store/localStore";

type VersionedJson = Record<string, unknown> & { format: string; version: number };

export function parseVersionedJson(
  text: string | null | undefined,
  format: string,
  newestVersion: number,
): VersionedJson | null {
  if (!text) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isPlainObject(value) || value.format !== format) return null;
  if (typeof value.version !== "number" || value.version > newestVersion) return null;
  return value as VersionedJson;
}
