import { afterEach, describe, expect, it, vi } from "vitest";
import { currentNotices, noticeStore, raiseNotice } from "./notices";

afterEach(() => {
  noticeStore.setState({ notices: [] });
  vi.restoreAllMocks();
});

describe("notices", () => {
  const cases: [string, string, string][] = [
    [
      "a failure with its error number",
      "Failed to write temporary note file: Operation not permitted (os error 1)",
      "Failed to write temporary note file: Operation not permitted",
    ],
    ["a text without one", "Disk full, try again", "Disk full, try again"],
    [
      "two numbers",
      "Could not rename a: No such file or directory (os error 2); b (os error 20)",
      "Could not rename a: No such file or directory; b",
    ],
  ];
  it.each(cases)("shows %s without the system's number and logs it whole", (_name, text, expected) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    raiseNotice({ kind: "error", title: "noticeSaveFailedTitle", params: { error: text, count: 2 }, detail: text });
    const [notice] = currentNotices();
    expect([notice.params?.error, notice.detail, notice.params?.count]).toEqual([expected, expected, 2]);
    expect(warn.mock.calls.length).toBe(text === expected ? 0 : 1);
  });
});
