// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { noticeStore } from "../host/notices";
import { createWriteBehindStorage, narrowJson, WRITE_BEHIND_DELAY_MS, type WriteBehindStorage } from "./writeBehind";

const KEY = "vestimor-storage";
const value = (n: number) => ({ state: { n }, version: 5 });
const stored = () => JSON.parse(localStorage.getItem(KEY) ?? "null")?.state?.n ?? null;

function setVisibility(state: "hidden" | "visible") {
  Object.defineProperty(document, "visibilityState", { value: state, configurable: true });
  document.dispatchEvent(new Event("visibilitychange"));
}

let storage: WriteBehindStorage<{ n: number }>;
beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  storage = createWriteBehindStorage<{ n: number }>();
});
afterEach(() => {
  storage.dispose();
  setVisibility("visible");
  vi.useRealTimers();
});

// Closing the window hides it first: what the page holds must reach storage then, since a write
// made later, while the page is torn down, is not kept by the web view.
describe("write-behind storage of the main entry", () => {
  it("writes a burst of changes once, a moment after the last", () => {
    storage.setItem(KEY, value(1));
    vi.advanceTimersByTime(WRITE_BEHIND_DELAY_MS - 1);
    storage.setItem(KEY, value(2));
    vi.advanceTimersByTime(WRITE_BEHIND_DELAY_MS - 1);
    expect(stored()).toBeNull();
    vi.advanceTimersByTime(1);
    expect(stored()).toBe(2);
  });

  it.each([
    ["the page is hidden", () => setVisibility("hidden")],
    ["the page is left", () => window.dispatchEvent(new Event("pagehide"))],
  ])("writes at once when %s", (_, leave) => {
    storage.setItem(KEY, value(3));
    leave();
    expect(stored()).toBe(3);
  });

  it("leaves an entry that already holds the same text unwritten, and writes a changed one", () => {
    storage.setItem(KEY, value(5));
    storage.flush();
    const setItem = vi.spyOn(localStorage, "setItem");
    try {
      storage.setItem(KEY, { state: { n: 5 }, version: 5 });
      storage.flush();
      const afterSame = setItem.mock.calls.length;
      storage.setItem(KEY, value(6));
      storage.flush();
      expect([afterSame, setItem.mock.calls.length, stored()]).toEqual([0, 1, 6]);
    } finally {
      setItem.mockRestore();
    }
  });

  it("writes nothing when the page is only shown again", () => {
    storage.setItem(KEY, value(4));
    setVisibility("visible");
    expect(stored()).toBeNull();
  });

  it("a full storage keeps the last entry written and says so once until a write succeeds", () => {
    const quota = Object.assign(new Error("full"), { name: "QuotaExceededError" });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const quotaNotices = () => noticeStore.getState().notices.filter((n) => n.title === "noticeQuotaTitle").length;
    const before = quotaNotices();
    const real = globalThis.localStorage;
    let full = false;
    vi.stubGlobal("localStorage", {
      getItem: (k: string) => real.getItem(k),
      removeItem: (k: string) => real.removeItem(k),
      setItem: (k: string, v: string) => {
        if (full) throw quota;
        real.setItem(k, v);
      },
    });
    const write = (n: number) => {
      storage.setItem(KEY, value(n));
      storage.flush();
    };
    write(1);
    full = true;
    for (const n of [2, 3, 4]) write(n);
    expect(stored()).toBe(1);
    expect(quotaNotices() - before).toBe(1);
    // Room again: the next change is written, and a later full storage is told once more.
    full = false;
    write(5);
    expect(stored()).toBe(5);
    full = true;
    write(6);
    expect(quotaNotices() - before).toBe(2);
    vi.unstubAllGlobals();
    warn.mockRestore();
  });
});

describe("narrow spelling of the stored text", () => {
  const wideUnits = (text: string) => [...text].filter((c) => c.codePointAt(0)! > 0xff).length;
  it.each([
    ["plain ASCII", { a: "notes", b: [1, 2.5, null, true] }, 0],
    ["Latin-1 letters", { title: "Café naïve ß ÿ" }, 0],
    ["a bullet glyph among many characters", { bullet: "◦", body: "x".repeat(200) }, 0],
    ["a key above U+00FF", { "◦ key": "x".repeat(200) }, 0],
    ["an emoji pair", { mark: "😀 done", body: "y".repeat(200) }, 0],
    ["lone surrogates", { lone: "\ud800 and \udfff", body: "z".repeat(60) }, 0],
    ["quotes and backslashes beside a wide character", { t: '"◦\\u25e6\\' + "q".repeat(60) }, 0],
    ["mostly Arabic text", { body: "ملاحظات كثيرة باللغة العربية" }, 1],
  ])("%s reads back as the same value", (_, state, keptRaw) => {
    const raw = JSON.stringify({ state, version: 5 });
    const written = narrowJson(raw);
    expect(JSON.parse(written)).toEqual({ state, version: 5 });
    if (keptRaw) expect(written).toBe(raw);
    else expect(wideUnits(written)).toBe(0);
  });

  it("writes the stored entry in the narrow spelling", () => {
    const wide = createWriteBehindStorage<{ n: number; bullet: string; body: string }>();
    try {
      wide.setItem(KEY, { state: { n: 1, bullet: "◦", body: "x".repeat(100) }, version: 5 });
      wide.flush();
      const text = localStorage.getItem(KEY) ?? "";
      expect([wideUnits(text), JSON.parse(text).state.bullet]).toEqual([0, "◦"]);
    } finally {
      wide.dispose();
    }
  });
});
