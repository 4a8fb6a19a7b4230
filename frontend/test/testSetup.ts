// Every Vitest file runs with this: nothing a test started may outlive its file. Timers still
// pending when the file ends, and fake timers left on, fail the file; what test helpers registered
// with `onTeardown` stops after each test.
import { afterAll, afterEach, vi } from "vitest";
import { runTeardowns } from "./testTeardown";

type Handle = ReturnType<typeof setTimeout>;
const stackOf = () => {
  const limit = Error.stackTraceLimit;
  Error.stackTraceLimit = 40;
  const stack = new Error().stack;
  Error.stackTraceLimit = limit;
  return stack;
};
// Each pending timer: where it was started, and when a timeout is due (null for an interval).
const pending = new Map<Handle, { origin: string; due: number | null }>();
const real = {
  setTimeout: globalThis.setTimeout,
  clearTimeout: globalThis.clearTimeout,
  setInterval: globalThis.setInterval,
  clearInterval: globalThis.clearInterval,
};
const origin = () =>
  (stackOf() ?? "")
    .split("\n")
    .slice(3)
    .find((line) => line.includes("/src/") && !line.includes("node_modules") && !line.includes("testSetup"))
    ?.trim() ?? "unknown";

globalThis.setTimeout = ((callback: (...args: unknown[]) => void, ms?: number, ...args: unknown[]) => {
  const handle: Handle = real.setTimeout(() => {
    pending.delete(handle);
    callback(...args);
  }, ms);
  pending.set(handle, { origin: origin(), due: Date.now() + (ms ?? 0) });
  return handle;
}) as typeof setTimeout;
globalThis.setInterval = ((callback: (...args: unknown[]) => void, ms?: number, ...args: unknown[]) => {
  const handle: Handle = real.setInterval(callback, ms, ...args);
  pending.set(handle, { origin: origin(), due: null });
  return handle;
}) as typeof setInterval;
globalThis.clearTimeout = ((handle: Handle | undefined) => {
  if (handle !== undefined) pending.delete(handle);
  real.clearTimeout(handle);
}) as typeof clearTimeout;
globalThis.clearInterval = ((handle: Handle | undefined) => {
  if (handle !== undefined) pending.delete(handle);
  real.clearInterval(handle);
}) as typeof clearInterval;

afterEach(runTeardowns);

// A timeout due within a moment (a library's own short delay after the last test) is let run; what is
// still pending after that, or repeats, outlived the tests.
const SETTLE_MS = 100;

afterAll(async () => {
  if (vi.isFakeTimers()) {
    vi.useRealTimers();
    throw new Error("A test left fake timers on: restore them in its teardown.");
  }
  // Waited for until they have run, however loaded the machine is (within reason).
  const soon = [...pending]
    .filter(([, t]) => t.due !== null && t.due <= Date.now() + SETTLE_MS)
    .map(([handle]) => handle);
  const giveUp = Date.now() + 10_000;
  while (soon.some((handle) => pending.has(handle)) && Date.now() < giveUp)
    await new Promise((resolve) => real.setTimeout(resolve, 5));
  const left = [...pending.values()].map((t) => t.origin);
  for (const handle of pending.keys()) real.clearInterval(handle);
  pending.clear();
  if (left.length > 0) throw new Error(`${left.length} timers outlived the tests, started at:\n${left.join("\n")}`);
});
