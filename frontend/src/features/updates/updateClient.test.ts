import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createUpdateClient, releaseNoteLines, START_CHECK_DELAY_MS, type UpdateClient } from "./updateClient";
import { createCommands } from "../../host/commands";

const UPDATE = { version: "0.2.0", currentVersion: "0.1.2", notes: "• Faster", notesAr: "• أسرع", canInstall: true };
let resolveCheck: ((value: unknown) => void) | null;
let rejectCheck: ((error: unknown) => void) | null;
let invoke: ReturnType<typeof vi.fn>;
let client: UpdateClient;
let inShell: boolean;

beforeEach(() => {
  vi.useFakeTimers();
  inShell = true;
  invoke = vi.fn((command: string) => {
    if (command === "check_app_update") {
      return new Promise((resolve, reject) => {
        resolveCheck = resolve;
        rejectCheck = reject;
      });
    }
    return Promise.reject("Download request failed with status: 404 Not Found");
  });
  client = createUpdateClient(createCommands(invoke as never), () => inShell);
});
afterEach(() => vi.useRealTimers());

const checks = () => invoke.mock.calls.filter(([c]) => c === "check_app_update").length;

describe("update check", () => {
  it("runs once 8 s after start and, when it fails, shows no prompt", async () => {
    client.scheduleStartCheck();
    await vi.advanceTimersByTimeAsync(START_CHECK_DELAY_MS - 1);
    expect(checks()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(checks()).toBe(1);
    expect(client.view.getState().status).toBe("checking");
    rejectCheck!("could not reach the update endpoint");
    await vi.advanceTimersByTimeAsync(60_000);
    expect(client.view.getState()).toMatchObject({ status: "failed", promptOpen: false });
    expect(checks()).toBe(1);
  });

  it("opens the prompt on its own only for an update, and keeps the answer", async () => {
    const quiet = client.checkQuietly();
    resolveCheck!(null);
    await quiet;
    expect(client.view.getState()).toMatchObject({ status: "upToDate", promptOpen: false });
    const again = client.checkQuietly();
    resolveCheck!(UPDATE);
    await again;
    expect(client.view.getState()).toMatchObject({ status: "available", promptOpen: true, info: UPDATE });
  });

  it("shares a pending check and opens the prompt at once when asked from the menu", async () => {
    const first = client.checkQuietly();
    const second = client.checkWithPrompt();
    expect(client.view.getState()).toMatchObject({ status: "checking", promptOpen: true });
    resolveCheck!(null);
    await Promise.all([first, second]);
    expect(checks()).toBe(1);
    expect(client.view.getState()).toMatchObject({ status: "upToDate", promptOpen: true });
  });

  it("asks nothing outside the shell", async () => {
    inShell = false;
    await client.checkWithPrompt();
    expect(invoke).not.toHaveBeenCalled();
    expect(client.view.getState().status).toBe("idle");
  });

  it("lets the user try a failed install again and keeps the prompt open while installing", async () => {
    const install = client.install();
    expect(client.view.getState().installing).toBe(true);
    client.closePrompt();
    await install;
    expect(client.view.getState()).toMatchObject({ installing: false, installFailure: "failed" });
    const retry = client.install();
    expect(client.view.getState().installFailure).toBe(null);
    await retry;
    expect(invoke.mock.calls.filter(([c]) => c === "install_app_update").length).toBe(2);
  });

  it.each([
    ["the password prompt cancelled", "the system did not allow the update to be installed", "refused"],
    ["the package refused", "the package manager could not install the update (exit status 100)", "failed"],
    ["the download failed", "Download request failed with status: 404 Not Found", "failed"],
    ["the network failed", "the update could not be downloaded: Connection reset by peer", "failed"],
    ["changed bytes", "the update's signature does not match its content", "signature"],
    ["another key", "the update was signed with another key than the configured one", "signature"],
    ["a broken signature", "the update's signature is not a minisign signature", "signature"],
    ["a changed trusted comment", "the update's trusted comment does not match its signature", "signature"],
  ])("tells %s apart", async (_, answer, failure) => {
    invoke.mockImplementation(() => Promise.reject(answer));
    await client.install();
    expect(client.view.getState().installFailure).toBe(failure);
  });
});

describe("release notes", () => {
  it.each([
    ["bullets, blank lines and spaces", { notes: "• First\n\n- Second \n", notesAr: null }, "en", ["First", "Second"]],
    ["Arabic notes in Arabic", { notes: "- One", notesAr: "- واحد\r\n• اثنان" }, "ar", ["واحد", "اثنان"]],
    ["English notes in English", { notes: "- One", notesAr: "- واحد" }, "en", ["One"]],
    ["English when the Arabic ones are empty", { notes: "One", notesAr: "" }, "ar", ["One"]],
    ["nothing without notes", { notes: null, notesAr: null }, "en", []],
    ["a hyphen inside a line stays", { notes: "- Re-done sync", notesAr: null }, "en", ["Re-done sync"]],
  ] as const)("%s", (_name, info, language, lines) => {
    expect(releaseNoteLines(info, language)).toEqual(lines);
  });
});
