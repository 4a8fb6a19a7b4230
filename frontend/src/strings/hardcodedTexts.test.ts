import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";
import { en } from "./en";
import { findHardcodedTexts } from "../../test/hardcodedTexts";

const SOURCE_ROOT = join(__dirname, "..");
const SCANNED = ["ui", "features", "blockeditor"];
// Not the interface: the editor's development page.
const EXCEPTIONS = new Set(["blockeditor/BlockEditorSandbox.ts"]);

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) && !name.endsWith(".d.ts") ? [path] : [];
  });
}

describe("interface texts come from the string tables", () => {
  it.each([
    ["JSX text", "x.tsx", "const a = <button>Pause</button>;", ["Pause"]],
    ["title attribute", "x.tsx", 'const a = <span title="Time taken" />;', ["Time taken"]],
    ["aria-label in braces", "x.tsx", "const a = <b aria-label={`Close ${n}`} />;", ["Close …"]],
    ["placeholder property", "x.ts", 'input.placeholder = "Minutes";', ["Minutes"]],
    ["textContent of a conditional", "x.ts", 'b.textContent = paused ? "Resume" : "Pause";', ["Resume"]],
    ["setAttribute", "x.ts", 'el.setAttribute("aria-label", "Remove");', ["Remove"]],
    ["toast text", "x.ts", 'toast("Saved");', ["Saved"]],
    [
      "a file's own helper",
      "x.ts",
      'function button(label: string, title: string, cls: string) {}\nbutton("+ Row", "Add a row", "be-row");',
      ["+ Row", "Add a row"],
    ],
    ["Arabic text", "x.tsx", "const a = <p>مهمة</p>;", ["مهمة"]],
    ["translated text", "x.tsx", 'const a = <button title={t("close")}>{t("close")}</button>;', []],
    ["symbols and numbers", "x.tsx", 'const a = <b title="×">⏱ 12 · ✓</b>;', []],
    ["a table key a component translates", "x.tsx", 'const a = <Placement label="quickNotesPlacement" />;', []],
    ["colour code and shortcut", "x.tsx", 'const a = <i placeholder="#5c8fc9" title={`${t("find")} (Ctrl+F)`} />;', []],
    ["class names and keys", "x.ts", 'el.className = "be-row"; if (event.key === "Enter") go();', []],
    ["helper parameter not named as a text", "x.ts", 'function add(cls: string) {}\nadd("be-row");', []],
  ])("%s", (_name, file, source, expected) => {
    expect(findHardcodedTexts(file, source, new Set(Object.keys(en))).map((f) => f.text)).toEqual(expected);
  });

  it("holds for every source of the page", () => {
    const keys = new Set(Object.keys(en));
    const found: string[] = [];
    for (const dir of SCANNED) {
      for (const path of sources(join(SOURCE_ROOT, dir))) {
        const name = relative(SOURCE_ROOT, path).split("\\").join("/");
        if (EXCEPTIONS.has(name)) continue;
        for (const hit of findHardcodedTexts(name, readFileSync(path, "utf8"), keys))
          found.push(`${name}:${hit.line}: ${hit.text}`);
      }
    }
    expect(found).toEqual([]);
  });
});
