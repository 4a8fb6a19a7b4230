import { describe, expect, it } from "vitest";
import { createFakeHost } from "../../test/fakeHost";
import { createNoteStorage } from "../host/noteStorage";
import { MAIN_STORE_KEY } from "../store/localKeys";
import { installMemoryStorage } from "../store/memoryStorage";
import { readFirstStartFiles } from "./firstStartFiles";

describe("files read ahead of the first start", () => {
  it.each([
    { stored: true, fail: null, expected: null },
    { stored: false, fail: null, expected: { library: "{library}", settings: "{settings}" } },
    { stored: false, fail: "read_library_index", expected: { library: null, settings: "{settings}" } },
    { stored: false, fail: "read_settings_file", expected: { library: "{library}", settings: null } },
    // Without the shell's channel a call throws before it is made.
    { stored: false, fail: "channel", expected: { library: null, settings: null } },
  ])("a stored library $stored, failing $fail: $expected", async ({ stored, fail, expected }) => {
    const local = installMemoryStorage();
    if (stored) local.setItem(MAIN_STORE_KEY, "{}");
    const host = createFakeHost();
    const texts = { read_library_index: "{library}", read_settings_file: "{settings}" };
    for (const [command, text] of Object.entries(texts)) {
      if (command === fail) host.failNext(command, "Permission denied (os error 13)");
      else host.answerNext(command, () => text);
    }
    const noChannel = () => {
      throw new Error("The Tovrin shell is not available in this page.");
    };
    const files = readFirstStartFiles(createNoteStorage(fail === "channel" ? noChannel : host.invoke));
    if (!files) {
      expect(expected).toBeNull();
      expect(host.calls).toEqual([]);
      return;
    }
    // Both are asked for at once; a failed read answers nothing rather than rejecting.
    if (fail !== "channel")
      expect(host.calls.map((c) => c.command)).toEqual(["read_library_index", "read_settings_file"]);
    expect({ library: await files.library, settings: await files.settings }).toEqual(expected);
  });
});
