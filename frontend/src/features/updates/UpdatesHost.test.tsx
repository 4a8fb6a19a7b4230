// @vitest-environment happy-dom
import { act } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { UpdatesHost } from "./UpdatesHost";
import { updateClient } from "./updates";
import { mountRoot } from "../../../test/mountRoot";

const RELEASE = { version: "0.2.0", currentVersion: "0.1.2", notes: "• Faster start", notesAr: null };

let host: HTMLElement;
let root: Root;

beforeEach(() => {
  // The check after start that the host schedules waits on a timer that never fires here.
  vi.useFakeTimers();
  window.__TOVRIN__ = {
    invoke: <T,>(command: string) =>
      command === "plugin:app|version" ? Promise.resolve("0.1.2" as T) : new Promise<T>(() => {}),
    listen: () => () => undefined,
    convertFileSrc: (path: string) => path,
  };
  updateClient.view.setState({
    status: "idle",
    info: null,
    promptOpen: false,
    installing: false,
    installFailure: null,
  });
  ({ host, root } = mountRoot());
});

afterEach(() => {
  vi.useRealTimers();
  delete window.__TOVRIN__;
});

describe("the update prompt", () => {
  it.each([
    [
      "a copy that can replace itself offers the install",
      true,
      ["update-later", "install-update"],
      "Tovrin restarts once the update is installed.",
    ],
    [
      "an installed copy points to the package manager and offers no install",
      false,
      ["update-close"],
      "Install the update with your system’s package manager, or download it from tovrin.app.",
    ],
  ])("%s", (_name, canInstall, actions, text) => {
    updateClient.view.setState({ status: "available", info: { ...RELEASE, canInstall }, promptOpen: true });
    act(() => root.render(<UpdatesHost />));
    const shown = host.querySelector<HTMLElement>('[data-feature="update-prompt"]')!;
    expect([...shown.querySelectorAll("[data-action]")].map((b) => b.getAttribute("data-action"))).toEqual(actions);
    expect(shown.textContent).toContain(text);
    expect(shown.textContent).toContain("You have version 0.1.2.");
    expect([...shown.querySelectorAll(".update-notes li")].map((li) => li.textContent)).toEqual(["Faster start"]);
  });

  it.each([
    [
      "a download that failed its signature check is not offered again",
      "signature" as const,
      ["update-close"],
      "Close",
    ],
    [
      "a download that failed on the way is offered again",
      "failed" as const,
      ["update-later", "install-update"],
      "Try again",
    ],
    [
      "an install the system refused is offered again",
      "refused" as const,
      ["update-later", "install-update"],
      "Try again",
    ],
  ])("%s", (_name, installFailure, actions, primary) => {
    updateClient.view.setState({
      status: "available",
      info: { ...RELEASE, canInstall: true },
      promptOpen: true,
      installFailure,
    });
    act(() => root.render(<UpdatesHost />));
    const shown = host.querySelector<HTMLElement>('[data-feature="update-prompt"]')!;
    expect([...shown.querySelectorAll("[data-action]")].map((b) => b.getAttribute("data-action"))).toEqual(actions);
    expect(shown.querySelector(".button.primary")?.textContent).toBe(primary);
    expect(shown.querySelector(".update-failed")?.textContent).not.toBe("");
  });
});
