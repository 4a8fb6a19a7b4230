// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createWriteBehindStorage, WRITE_BEHIND_DELAY_MS, type WriteBehindStorage } from "./writeBehind";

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
});
