import { describe, expect, it } from "vitest";
import { lineLinksIn } from "../../blockeditor/lineLinks";
import { keptLineText, lineLinkRecord } from "./copyLineLink";

describe("a copied line link", () => {
  it("is written as the editor follows it, and keeps the line's text", () => {
    const record = lineLinkRecord("n-1", "Trip plan", 3, "  pack   the bags ", 42);
    expect(record).toEqual({
      address: "[Trip plan#3]",
      href: "pemro://note/n-1#line-3",
      noteTitle: "Trip plan",
      line: 3,
      lineText: "pack the bags",
      copiedAt: 42,
    });
    expect(lineLinksIn(`see ${record.address}`)).toEqual([{ from: 4, to: 17, title: "Trip plan", line: 3 }]);
  });

  it("cuts a long line's text at 120 characters", () => {
    const text = keptLineText("x".repeat(300));
    expect(text).toHaveLength(120);
    expect(text.endsWith("…")).toBe(true);
  });
});
