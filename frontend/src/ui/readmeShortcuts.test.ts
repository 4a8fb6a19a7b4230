// @vitest-environment happy-dom
// The README's table of keyboard shortcuts is made from the shortcut catalogue: every shortcut that
// has keys by default and does something, with its name as the settings show it. The test fails when
// the two differ; `UPDATE_README=1 npx vitest run src/ui/readmeShortcuts.test.ts` writes the table.
import { readFileSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { keysText, SHORTCUTS } from "../library/shortcutCatalogue";
import { shortcutActionKey, shortcutActionsEn } from "../strings/actionNames.en";
import { ACTIONS } from "./shortcutActions";

const README = resolve(__dirname, "../../../README.md");
const START = "<!-- shortcut table: made from frontend/src/library/shortcuts.ts -->";
const END = "<!-- end of shortcut table -->";

function shortcutTable(): string {
  const cell = (text: string) => text.replace(/\|/g, "\\|");
  const rows = SHORTCUTS.filter((s) => ACTIONS[s.id] && (s.keys.length || s.keys2.length)).map((s) => {
    const keys = [s.keys, s.keys2].filter((k) => k.length).map((k) => `\`${keysText(k)}\``);
    return `| ${cell(keys.join(" or "))} | ${cell(shortcutActionsEn[shortcutActionKey(s.id)])} |`;
  });
  return ["| Keys | What they do |", "| --- | --- |", ...rows].join("\n");
}

describe("the README's keyboard shortcuts", () => {
  it("are the catalogue's", () => {
    const readme = readFileSync(README, "utf8");
    const start = readme.indexOf(START);
    const end = readme.indexOf(END);
    expect(start >= 0 && end > start, "the README has no shortcut table markers").toBe(true);
    const written = readme.slice(start + START.length, end).trim();
    if (process.env.UPDATE_README && written !== shortcutTable()) {
      writeFileSync(README, `${readme.slice(0, start + START.length)}\n${shortcutTable()}\n${readme.slice(end)}`);
      return;
    }
    expect(written).toBe(shortcutTable());
  });
});
