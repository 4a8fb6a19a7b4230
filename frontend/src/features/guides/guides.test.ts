import { beforeEach, describe, expect, it, vi } from "vitest";
import { installMemoryStorage, MemoryStorage } from "../../store/memoryStorage";
import { GUIDES, onenoteGuideFirst, presentSteps, showOnenoteGuideAgain, shownThisSession, useGuides } from "./guides";
import { guideOfLink } from "../../blockeditor/linkSchemes";

let local: MemoryStorage;
let session: MemoryStorage;
beforeEach(() => {
  local = installMemoryStorage();
  session = new MemoryStorage();
  Object.defineProperty(globalThis, "sessionStorage", { value: session, configurable: true, writable: true });
  useGuides.setState({ running: null, onenote: null });
});

describe("guides", () => {
  it.each([
    ["pemro://guide/tour", "tour"],
    ["pemro://guide/step_1/", "step_1"],
    ["pemro://guide/", null],
    ["pemro://guide/a b", null],
    ["pemro://note/x/block/3", null],
    ["https://example.com/pemro://guide/tour", null],
  ])("the link %s starts %s", (href, id) => {
    expect(guideOfLink(href)).toBe(id);
  });

  it("pass over the steps whose controls are not on the screen, and mark the guide shown", () => {
    const steps = presentSteps(GUIDES.tour, (selector) => !selector.includes("explorer"));
    expect(steps.map((s) => s.title)).toEqual(["guideSectionsTitle", "guideSearchTitle", "guideQuickNotesTitle"]);
    useGuides.getState().start("tour", steps);
    expect(session.getItem("pemro.guideShownThisSession.tour")).toBe("1");
    useGuides.getState().next();
    useGuides.getState().next();
    expect(useGuides.getState().running?.index).toBe(2);
    useGuides.getState().next();
    expect(useGuides.getState().running).toBeNull();
  });

  it("show the OneNote import guide once a session, and not at all once turned off, until asked for", () => {
    const proceed = vi.fn();
    expect(onenoteGuideFirst(proceed)).toBe(true);
    expect(useGuides.getState().onenote?.proceed).toBe(proceed);
    expect(shownThisSession("onenote-import")).toBe(true);
    // Later in the same session the import goes straight on.
    expect(onenoteGuideFirst(proceed)).toBe(false);
    // A new session, with the guide turned off.
    session.clear();
    local.setItem("pemro.onenoteImportGuideDismissed", "1");
    expect(onenoteGuideFirst(proceed)).toBe(false);
    // Asking to see it again takes the switch away and shows it.
    useGuides.setState({ onenote: null });
    showOnenoteGuideAgain(null);
    expect(local.getItem("pemro.onenoteImportGuideDismissed")).toBeNull();
    expect(useGuides.getState().onenote).toEqual({ proceed: null });
  });
});
