import { describe, expect, it } from "vitest";
import { previewText } from "./sortNotes";

describe("the note list's preview text", () => {
  it.each([
    ["blocks apart", "<h1>Plan</h1><p>a &amp; b</p><ul><li>x</li></ul>", 140, "Plan a & b x"],
    [
      "table cells and cell lines apart",
      "<table><tbody><tr><td>Rank</td><td>United<br>Kingdom</td></tr><tr><td>6</td></tr></tbody></table>",
      140,
      "Rank United Kingdom 6",
    ],
    ["cut with an ellipsis", `<p>${"w".repeat(20)}</p>`, 10, `${"w".repeat(9)}…`],
  ])("keeps %s", (_name, html, max, text) => {
    expect(previewText(html, max)).toBe(text);
  });
});
