// A React root for a test that draws in a DOM: a fresh element of the page, taken down with its
// root after the test, once the file's own `afterEach` has run (so that should not change what is
// drawn). Its file runs under happy-dom (`// @vitest-environment happy-dom`).
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { onTeardown } from "./testTeardown";

// React checks its updates are wrapped in `act` only where this is set.
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export function mountRoot(): { host: HTMLElement; root: Root } {
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  onTeardown(() => {
    act(() => root.unmount());
    host.remove();
  });
  return { host, root };
}
