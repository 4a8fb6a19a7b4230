import { describe, expect, it } from "vitest";
import { translate } from "../../strings";
import { feedbackMail, pageAddress } from "./helpLinks";

const t = (key: Parameters<typeof translate>[1], params?: Record<string, string | number>) =>
  translate("en", key, params);
const facts = { version: "0.1.2", platform: "Linux x86_64", memoryGb: 16 };

describe("the product's pages", () => {
  it.each([
    ["https://tovrin.app/privacy", "https://tovrin.app/privacy"],
    ["http://tovrin.app/privacy", null],
    ["javascript:alert(1)", null],
    ["https://", null],
    ["", null],
    [42, null],
    [undefined, null],
  ])("%s is opened as %s", (address, opened) => {
    expect(pageAddress("privacy", { privacy: address })).toBe(opened);
  });
});

describe("the feedback mail", () => {
  it("carries a prepared subject and the version and system in its body", () => {
    const mail = feedbackMail("feedback@tovrin.app", facts, t)!;
    expect(mail.startsWith("mailto:feedback@tovrin.app?subject=")).toBe(true);
    const query = new URLSearchParams(mail.slice(mail.indexOf("?") + 1));
    expect([...query.keys()]).toEqual(["subject", "body"]);
    expect(query.get("subject")).toBe("Tovrin 0.1.2 feedback");
    expect(query.get("body")).toBe(
      "Write your feedback here.\r\n\r\n\r\n—\r\nTovrin 0.1.2 on Linux x86_64, 16 GB of memory",
    );
  });

  it("keeps every text in its field: nothing adds a recipient or a header", () => {
    const mail = feedbackMail(
      "feedback@tovrin.app",
      { version: "1&cc=x@evil.example", platform: "Linux\r\nBcc: y@evil.example?#", memoryGb: null },
      t,
    )!;
    const query = new URLSearchParams(mail.slice(mail.indexOf("?") + 1));
    expect([...query.keys()]).toEqual(["subject", "body"]);
    expect(mail).not.toMatch(/[\s#]|@evil/);
    expect(mail.split("&")).toHaveLength(2);
    expect(query.get("body")).toContain("Tovrin 1&cc=x@evil.example on Linux\r\nBcc: y@evil.example?#");
  });

  it.each([["feedback@tovrin.app?cc=x@y.z"], ["a b@tovrin.app"], ["feedback@tovrin.app\r\nBcc: x"], [""], [null]])(
    "is not written to %j",
    (address) => {
      expect(feedbackMail(address, facts, t)).toBeNull();
    },
  );
});
