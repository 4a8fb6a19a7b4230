// @vitest-environment happy-dom
import { act } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { mountRoot } from "../../../test/mountRoot";
import { testLibrary } from "../../../test/testLibrary";
import { ImportDialog } from "./ImportDialog";
import { useImportSession } from "./importSession";

describe("the import review", () => {
  beforeEach(() => {
    testLibrary().store.getState().update({ notebooks: [] });
  });

  it("opens with the pages of one section that share a title renamed, so Import can be pressed at once", () => {
    const page = (title: string) => ({ title, content: "<p>x</p>", onenoteSection: "Work" });
    useImportSession.setState({
      phase: { kind: "review", items: [page("Plan"), page("Plan"), page("Notes")] },
    });
    const { host, root } = mountRoot();
    act(() => root.render(<ImportDialog />));
    const titles = Array.from(host.querySelectorAll<HTMLInputElement>(".import-row .text-input")).map((i) => i.value);
    expect(titles).toEqual(["Plan", "Plan (2)", "Notes"]);
    expect(host.querySelector(".import-conflicts")).toBeNull();
    expect(host.querySelector<HTMLButtonElement>('[data-action="confirm-import"]')?.disabled).toBe(false);
    act(() => useImportSession.setState({ phase: { kind: "idle" } }));
  });
});
