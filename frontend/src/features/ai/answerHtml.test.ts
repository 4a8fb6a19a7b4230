// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { answerHtml, linkAddresses } from "./answerHtml";

function shown(markdown: string): HTMLElement {
  const root = document.createElement("div");
  root.innerHTML = answerHtml(markdown);
  linkAddresses(root);
  return root;
}

describe("an answer shown in the chat", () => {
  it.each([
    ["a script element", "<script>window.hit = 1</script>"],
    ["an image with a handler", '<img src=x onerror="window.hit = 1">'],
    ["a link with script", '<a href="javascript:window.hit=1">go</a>'],
    ["markup in a list item", "- <b onclick='x'>bold</b>"],
    ["markup in a code fence", "```\n<iframe src=//evil></iframe>\n```"],
  ])("keeps %s as text", (_name, markdown) => {
    const root = shown(markdown);
    expect(root.querySelector("script, img, iframe, b, [onclick], [onerror], a[href^='javascript']")).toBeNull();
    expect(root.textContent).toContain(markdown.replace(/^- |```\n|\n```$/g, "").trim());
  });

  it.each([
    ["a web address in text", "See https://example.org/a?b=1.", ["https://example.org/a?b=1"]],
    [
      "two addresses, neither in code",
      "http://a.test/x and `https://b.test/y` and https://c.test/z",
      ["http://a.test/x", "https://c.test/z"],
    ],
    ["no other scheme", "file:///etc/passwd javascript:alert(1) mailto:a@b.c", []],
  ])("links %s", (_name, markdown, links) => {
    const root = shown(markdown);
    expect([...root.querySelectorAll("a")].map((a) => a.getAttribute("href"))).toEqual(links);
  });

  it("shows Markdown as structure", () => {
    const root = shown("# Title\n\n1. one\n2. **two**\n\n> quoted");
    expect(root.querySelector("h1")?.textContent).toBe("Title");
    expect([...root.querySelectorAll("ol li")].map((li) => li.textContent)).toEqual(["one", "two"]);
    expect(root.querySelector("strong")?.textContent).toBe("two");
    expect(root.querySelector("blockquote")?.textContent).toBe("quoted");
  });
});
