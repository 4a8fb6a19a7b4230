// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it } from "vitest";
import { mountRoot } from "../../../test/mountRoot";
import { useOverlays } from "../../shared/overlays";
import { OverlayHost } from "./OverlayHost";

describe("the menu", () => {
  it("runs the chosen item and closes, keeping its backdrop, which lets clicks through once closed", () => {
    const chosen: string[] = [];
    const { host, root } = mountRoot();
    act(() => root.render(<OverlayHost />));
    const backdrop = host.querySelector(".menu-backdrop");
    expect(backdrop?.hasAttribute("data-open")).toBe(false);
    act(() =>
      useOverlays.getState().openMenu(10, 10, [
        { label: "One", action: () => chosen.push("one") },
        { label: "Two", action: () => chosen.push("two") },
      ]),
    );
    expect(host.querySelector(".menu-backdrop")).toBe(backdrop);
    expect(backdrop?.hasAttribute("data-open")).toBe(true);
    act(() => host.querySelectorAll<HTMLButtonElement>(".menu-item")[1].click());
    expect(chosen).toEqual(["two"]);
    expect(host.querySelector(".menu")).toBeNull();
    expect(host.querySelector(".menu-backdrop")).toBe(backdrop);
    expect(backdrop?.hasAttribute("data-open")).toBe(false);
  });
});
