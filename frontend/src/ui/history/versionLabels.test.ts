import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { versionLabels } from "./versionLabels";

let zone: string | undefined;
beforeEach(() => {
  zone = process.env.TZ;
  process.env.TZ = "UTC";
});
afterEach(() => {
  if (zone === undefined) delete process.env.TZ;
  else process.env.TZ = zone;
});

const at = (time: string) => Date.parse(`2026-12-14T${time}Z`);

describe("the names of a note's versions", () => {
  it.each([
    ["minutes apart", ["15:07:09", "15:05:09"], ["Dec 14, 2026, 15:07", "Dec 14, 2026, 15:05"]],
    [
      "two in one minute, beside one of another",
      ["15:05:41", "15:05:09", "14:59:59"],
      ["Dec 14, 2026, 15:05:41", "Dec 14, 2026, 15:05:09", "Dec 14, 2026, 14:59"],
    ],
    [
      "two in one second",
      ["15:05:09.900", "15:05:09.100"],
      ["Dec 14, 2026, 15:05:09 (1)", "Dec 14, 2026, 15:05:09 (2)"],
    ],
  ])("%s", (_name, times, labels) => {
    expect(versionLabels(times.map(at), { language: "en", timeFormat: "24h" })).toEqual(labels);
  });

  it("tells them apart in Arabic too", () => {
    const labels = versionLabels([at("15:05:41"), at("15:05:09")], { language: "ar", timeFormat: "12h" });
    expect(new Set(labels).size).toBe(2);
  });
});
