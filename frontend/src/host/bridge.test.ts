import { afterEach, describe, expect, it } from "vitest";
import { invoke, listen } from "./bridge";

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
});
