// @vitest-environment happy-dom
import { act } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { mountRoot } from "../../../test/mountRoot";
import { testLibrary } from "../../../test/testLibrary";
import { ImportDialog } from "./ImportDialog";
import { useImportSession, type ImportPhase } from "./importSession";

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

  it("says in the review what will not come in: pages and sections that could not be read, files passed over", () => {
    useImportSession.setState({
      phase: { kind: "review", items: [{ title: "Rome", content: "<p>x</p>", onenoteSection: "Trips" }] },
      failures: [
        {
          name: "Trips.one › Trips",
          error: "page 2 of the section could not be read",
          reason: "lostPage",
          params: { place: 2 },
          page: true,
        },
      ],
      skipped: [{ name: "photo.jpg", reason: "type" }],
    });
    const { host, root } = mountRoot();
    act(() => root.render(<ImportDialog />));
    const list = host.querySelector(".import-not-imported");
    expect(list?.querySelector("summary")?.textContent).toBe("Not imported (2)");
    expect(Array.from(list?.querySelectorAll("li") ?? []).map((li) => li.textContent)).toEqual([
      "Trips.one › Trips: page 2 of the section could not be read; the section file is damaged",
      "photo.jpg (not a supported type)",
    ]);
    act(() => useImportSession.setState({ phase: { kind: "idle" }, failures: [], skipped: [] }));
  });

  it("keeps one backdrop from the reading through the review to the notes made", () => {
    const { host, root } = mountRoot();
    act(() =>
      useImportSession.setState({ phase: { kind: "reading", progress: { done: 0, total: 1, current: "a.one" } } }),
    );
    act(() => root.render(<ImportDialog />));
    const backdrop = host.querySelector(".dialog-backdrop");
    const phases: [ImportPhase, string][] = [
      [{ kind: "review", items: [{ title: "Plan", content: "", onenoteSection: "Work" }] }, "import-review"],
      [{ kind: "creating", progress: { done: 0, total: 1, current: "Plan" } }, "import-progress"],
    ];
    for (const [phase, feature] of phases) {
      act(() => useImportSession.setState({ phase }));
      expect(host.querySelector(`.dialog-backdrop > [data-feature="${feature}"]`)?.parentElement).toBe(backdrop);
    }
    act(() => useImportSession.setState({ phase: { kind: "idle" } }));
    expect(host.querySelector(".dialog-backdrop")).toBeNull();
  });
});
