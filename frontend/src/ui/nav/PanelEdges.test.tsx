// @vitest-environment happy-dom
import { act, useState } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, expect, it } from "vitest";
import { flushMainStore, useStore } from "../../store";
import { LOCAL_KEYS, readLocal } from "../../store/localKeys";
import type { Notebook } from "../../store/types";
import { NotebookPanel } from "./NotebookPanel";
import { PanelEdge } from "../../shared/PanelEdge";
import { mountRoot } from "../../../test/mountRoot";

let host: HTMLElement;
let root: Root;
beforeEach(() => {
  localStorage.clear();
  ({ host, root } = mountRoot());
});
afterEach(() => {
  flushMainStore();
});

let settled: number | null = null;
function Column() {
  const [width, setWidth] = useState(240);
  return (
    <PanelEdge
      edge={{ side: "start", min: 160, max: 480 }}
      width={width}
      label="edge"
      action="edge"
      onResize={setWidth}
      onSettle={(w) => (settled = w)}
    />
  );
}

const notebooks: Notebook[] = ["a", "b", "c", "d", "e", "f", "g"].map((id) => ({
  id,
  name: id,
  createdAt: 1,
  updatedAt: 1,
  folders: [],
}));

// A fast hand lets go before the page has drawn the last move: what is kept must be where the
// pointer ended, not what was on the screen.
it.each([
  {
    name: "the navigation column's edge",
    draw: () => root.render(<Column />),
    handle: '[data-action="edge"]',
    move: { clientX: 100 + 64 },
    kept: () => settled,
    want: 240 + 64,
  },
  {
    name: "the notebook panel's edge",
    draw: () => {
      useStore.getState().update({ notebooks });
      root.render(<NotebookPanel />);
    },
    handle: '[data-action="resize-notebook-panel"]',
    move: { clientY: 100 + 52 },
    kept: () => readLocal(LOCAL_KEYS.notebookPanelRows),
    want: 5 + 2,
  },
])("$name keeps where a drag let go before it was drawn", ({ draw, handle, move, kept, want }) => {
  act(draw);
  const edge = host.querySelector<HTMLElement>(handle)!;
  act(() => {
    edge.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, clientX: 100, clientY: 100 }));
  });
  // The move and the release come in one go, with no drawing between them (outside act, so React
  // draws later, as in the browser).
  const acting = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
  acting.IS_REACT_ACT_ENVIRONMENT = false;
  window.dispatchEvent(new PointerEvent("pointermove", { bubbles: true, clientX: 100, clientY: 100, ...move }));
  window.dispatchEvent(new PointerEvent("pointerup", { bubbles: true }));
  acting.IS_REACT_ACT_ENVIRONMENT = true;
  expect(kept()).toBe(want);
});
