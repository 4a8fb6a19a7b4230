import { afterEach, describe, expect, it } from "vitest";
import { invoke, keysKept, listen, textReadAt, typingInto } from "./bridge";

describe("bridge", () => {
  afterEach(() => {
    delete (globalThis as { window?: unknown }).window;
  });

  it("rejects clearly when the page runs outside the shell", () => {
    (globalThis as { window?: unknown }).window = {};
    expect(() => invoke("data_folder")).toThrow("The Tovrin shell is not available in this page.");
  });

  it("hands commands and listeners to the shell's bridge", async () => {
    const calls: unknown[] = [];
    (globalThis as { window?: unknown }).window = {
      __TOVRIN__: {
        invoke: (command: string, args: unknown) => {
          calls.push([command, args]);
          return Promise.resolve("ok");
        },
        listen: (event: string) => {
          calls.push(["listen", event]);
          return () => undefined;
        },
        convertFileSrc: (path: string) => path,
      },
    };
    await expect(invoke("save_note", { path: "/n.md" })).resolves.toBe("ok");
    listen("reminder-toast-clicked", () => undefined);
    expect(calls).toEqual([
      ["save_note", { path: "/n.md" }],
      ["listen", "reminder-toast-clicked"],
    ]);
  });

  it("tells the shell where the keys after a kept save go: the caret of the text's last read, or of a move since", async () => {
    const kept: unknown[] = [];
    (globalThis as { window?: unknown }).window = {
      __TOVRIN__: {
        typing: {
          taken: () => 6,
          into: () => Promise.resolve(null),
          kept: (through: number, target: string) => {
            kept.push([through, target]);
            return Promise.resolve(null);
          },
        },
      },
    };
    // Keys 3 typed on line 1; a click on line 5 and a change there with no key between; then key 4.
    textReadAt("n/1", 3, () => ({ line: 1, offset: 3 }));
    textReadAt("n/1", 3, () => ({ line: 5, offset: 0 }));
    textReadAt("n/1", 4, () => ({ line: 5, offset: 1 }));
    await keysKept("n/1", 3);
    await keysKept("n/1", 4);
    await keysKept("other", 2);
    // Key 6 typed on line 2, then lines 8 to 9 selected with no key since; the title's place is not the text's.
    textReadAt("n/1", 6, () => ({ line: 2, offset: 4 }));
    typingInto("n/1", { line: 8, offset: 2, end: { line: 9, offset: 1 } });
    typingInto("n/1", { title: { start: 0, end: 0 } });
    await keysKept("n/1", 6);
    expect(kept).toEqual([
      [3, "n%2F1/body/5/0"],
      [4, "n%2F1/body/5/1"],
      [2, "other"],
      [6, "n%2F1/body/8/2/9/1"],
    ]);
  });
});
