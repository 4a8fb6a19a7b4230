// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { ownCopyOf, offerNoteCopy } from "./noteCopies";
import { writeHtml } from "../host/clipboard";

vi.mock("../host/clipboard", () => ({ writeHtml: vi.fn(async () => undefined) }));

// A copy event whose data the editor has written.
function copied(html: string, text: string): ClipboardEvent {
  const data = new Map([
    ["text/html", html],
    ["text/plain", text],
  ]);
  return { clipboardData: { getData: (type: string) => data.get(type) ?? "" } } as unknown as ClipboardEvent;
}

describe("a copy of a note's text", () => {
  const html = '<h2>Plan</h2><p>first <strong>bold</strong> words</p><div data-pemro-tasks="{}"></div>';

  it("goes to the desktop's clipboard as the note wrote it, after the web view's own", async () => {
    offerNoteCopy(copied(html, "Plan\nfirst bold words"));
    expect(writeHtml).not.toHaveBeenCalled();
    await vi.waitFor(() => expect(writeHtml).toHaveBeenCalledWith(html, "Plan\nfirst bold words", []));
  });

  it.each([
    [
      "restyled, its spaces made fixed",
      '<h2 style="color: rgb(0, 0, 0)">Plan</h2><p style="color: rgb(0, 0, 0)">first\u00a0<strong>bold</strong>\u00a0words</p>',
      true,
    ],
    ["with other words", "<h2>Plan</h2><p>first bold word</p>", false],
    ["empty", "", false],
  ])("is pasted back in place of its HTML as the web view hands it over %s", (_name, pasted, own) => {
    offerNoteCopy(copied(html, "Plan\nfirst bold words"));
    expect(ownCopyOf(pasted)).toEqual(own ? { html, text: "Plan\nfirst bold words", own: true } : null);
  });
});
