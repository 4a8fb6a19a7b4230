// @vitest-environment happy-dom
import { act } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { flushMainStore, useStore } from "../../store";
import type { Notebook } from "../../store/types";
import { NavColumn } from "./NavColumn";
import { mountRoot } from "../../../test/mountRoot";

// Four notebooks of 30 sections; the second is collapsed, so the tree has 4 + 90 rows.
const notebooks: Notebook[] = Array.from({ length: 4 }, (_, b) => ({
  id: `nb-${b}`,
  name: `Notebook ${b}`,
  createdAt: 1,
  updatedAt: 1,
  folders: Array.from({ length: 30 }, (_, s) => ({ id: `s-${b}-${s}`, name: `Section ${s}`, notes: [] })),
}));
const ROW = 28;

let host: HTMLElement;
let root: Root;
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
  ({ host, root } = mountRoot());
});
afterEach(() => {
  flushMainStore();
  vi.useRealTimers();
});

// The rows of the tree in order, each named by its section or, for a notebook's own row, its notebook.
const treeRows = () =>
  [...host.querySelectorAll<HTMLElement>(".notebook .tree-row")].map(
    (row) => row.dataset.sectionId ?? row.closest<HTMLElement>(".notebook")!.dataset.notebookId,
  );
const keptSpace = () =>
  [...host.querySelectorAll<HTMLElement>(".tree-rows-later")].reduce((sum, el) => sum + parseFloat(el.style.height), 0);

it.each([
  ["the shown notes' texts are read", { shownNotesRead: true }],
  ["a start that reads no texts marks them all read", { noteContentsHydrated: true }],
])("draws the rows that fit in the window first, keeping the others' place, then every row once %s", (_name, read) => {
  act(() =>
    useStore.getState().update({
      notebooks,
      collapsedFolders: new Set(["nb-1"]),
      appScale: 100,
      shownNotesRead: false,
      noteContentsHydrated: false,
    }),
  );
  act(() => root.render(<NavColumn />));
  const all = notebooks.flatMap((nb) => [nb.id, ...(nb.id === "nb-1" ? [] : nb.folders.map((f) => f.id))]);
  const first = treeRows();
  expect(first.length).toBeGreaterThanOrEqual(Math.ceil(window.innerHeight / ROW));
  expect(first.length).toBeLessThan(all.length);
  // The rows drawn are the tree's first, and the others take the space they will fill.
  expect(first).toEqual(all.slice(0, first.length));
  expect(keptSpace()).toBe((all.length - first.length) * ROW);

  // The rest waits for the texts, and follows in the frame after them.
  act(() => vi.advanceTimersByTime(1000));
  expect(treeRows()).toEqual(first);
  act(() => useStore.getState().update(read));
  act(() => vi.advanceTimersByTime(250));
  expect(treeRows()).toEqual(all);
  expect(host.querySelectorAll(".tree-rows-later")).toHaveLength(0);
});
