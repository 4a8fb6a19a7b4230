// @vitest-environment happy-dom
import type React from "react";
import { describe, expect, it } from "vitest";
import { useOverlays, type MenuItem } from "../../shared/overlays";
import { bulletMenu } from "./bulletPresets";
import type { NoteEditorHandle } from "./editorSurface";

// The note's menu asked for on `target` inside an editable note, with the line's own items.
function menuOn(target: Element, lineItems: MenuItem[]): string[] {
  const event = { defaultPrevented: false, target, clientX: 10, clientY: 10, preventDefault: () => undefined };
  bulletMenu(event as unknown as React.MouseEvent, {} as NoteEditorHandle, lineItems);
  return (useOverlays.getState().menu?.items ?? []).map((item) => (item.separator ? "—" : item.label));
}

describe("the note's menu", () => {
  const editor = document.createElement("div");
  editor.setAttribute("contenteditable", "true");
  editor.innerHTML = '<p>a line</p><div class="be-image" data-src="asset://a.png"><img alt=""></div>';
  document.body.append(editor);
  const lineItem = { label: "Open picture", action: () => undefined };

  it("offers the bullet styles on a line of text", () => {
    const labels = menuOn(editor.querySelector("p")!, []);
    expect(labels.filter((l) => /bullet/i.test(l)).length).toBeGreaterThan(0);
  });

  it("offers the picture's own items and no bullet styles on a picture", () => {
    const labels = menuOn(editor.querySelector("img")!, [lineItem]);
    expect(labels.filter((l) => /bullet/i.test(l))).toEqual([]);
    expect(labels.at(-1)).toBe("Open picture");
  });
});
