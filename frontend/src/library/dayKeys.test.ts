import { afterEach, beforeEach, expect, it } from "vitest";
import { localDayKey, utcDayKey } from "./dayKeys";

// Far from UTC on both sides, so the local and the UTC day part at the evening's end.
const zones = ["Pacific/Auckland", "America/Los_Angeles"];
let saved: string | undefined;
beforeEach(() => {
  saved = process.env.TZ;
});
afterEach(() => {
  if (saved === undefined) delete process.env.TZ;
  else process.env.TZ = saved;
});

it.each([
  [zones[0], "2025-03-01T20:30:00Z", "2025-03-02", "2025-03-01"],
  [zones[1], "2025-03-02T05:30:00Z", "2025-03-01", "2025-03-02"],
  [zones[0], "2024-12-31T11:00:00Z", "2025-01-01", "2024-12-31"],
])("in %s, %s is the local day %s and the UTC day %s", (zone, instant, local, utc) => {
  process.env.TZ = zone;
  const time = Date.parse(instant);
  expect(localDayKey(new Date(time))).toBe(local);
  expect(utcDayKey(time)).toBe(utc);
});
