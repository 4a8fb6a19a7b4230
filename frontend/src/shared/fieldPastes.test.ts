// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";

const readText = vi.fn<() => Promise<string>>();
vi.mock("../host/clipboard", async (actual) => ({
  ...(await actual<typeof import("../host/clipboard")>()),
  readText: () => readText(),
}));
const { wireFieldPastes } = await import("./fieldPastes");

// A paste of what the web view read: `plain` as its text/plain.
function paste(field: HTMLInputElement, plain: string): void {
  const event = new Event("paste", { bubbles: true, cancelable: true });
  Object.defineProperty(event, "clipboardData", {
    value: { getData: (t: string) => (t === "text/plain" ? plain : "") },
  });
  field.dispatchEvent(event);
}

afterEach(() => {
  document.body.innerHTML = "";
  vi.restoreAllMocks();
});

describe("a text field's paste the shell reads", () => {
  it.each([
    ["UTF-8 the web view read as Latin-1", "cafÃ©", "café", ["café"]],
    // An owner that answers its own target only: the web view hands nothing, the shell reads it.
    ["nothing from the web view, a text from the shell", "", "café", ["café"]],
    // Inserting an empty text would delete the selection.
    ["nothing from either", "", "", []],
  ])("%s", async (_name, handed, read, inserted) => {
    const field = document.createElement("input");
    document.body.append(field);
    field.focus();
    readText.mockResolvedValue(read);
    const insert = vi.fn(() => true);
    document.execCommand = insert;
    const stop = wireFieldPastes(document);
    paste(field, handed);
    await vi.waitFor(() => expect(readText).toHaveBeenCalled());
    await Promise.resolve();
    stop();
    expect(insert.mock.calls.map((c: unknown[]) => c[2])).toEqual(inserted);
  });
});
