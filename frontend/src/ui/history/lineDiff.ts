// A line comparison of two texts (longest common subsequence), for versions of a note.
export type DiffLine = { kind: "same" | "added" | "removed"; text: string };

/** The line with its white space left out, for a comparison that ignores it. */
export const withoutWhiteSpace = (line: string): string => line.replace(/\s+/g, "");

/**
 * The lines of `before` and `after` compared by `key` (the line itself unless given); lines that
 * match show as the current text (`after`) has them.
 */
export function lineDiff(before: string[], after: string[], key: (line: string) => string = (l) => l): DiffLine[] {
  const keysBefore = before.map(key);
  const keysAfter = after.map(key);
  const n = before.length;
  const m = after.length;
  // Common prefix and suffix first: versions usually differ in a few places.
  let start = 0;
  while (start < n && start < m && keysBefore[start] === keysAfter[start]) start++;
  let end = 0;
  while (end < n - start && end < m - start && keysBefore[n - 1 - end] === keysAfter[m - 1 - end]) end++;
  const a = keysBefore.slice(start, n - end);
  const b = keysAfter.slice(start, m - end);
  const table: Uint32Array[] = Array.from({ length: a.length + 1 }, () => new Uint32Array(b.length + 1));
  for (let i = a.length - 1; i >= 0; i--)
    for (let j = b.length - 1; j >= 0; j--)
      table[i][j] = a[i] === b[j] ? table[i + 1][j + 1] + 1 : Math.max(table[i + 1][j], table[i][j + 1]);
  const middle: DiffLine[] = [];
  const old = (i: number) => before[start + i];
  const now = (j: number) => after[start + j];
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    if (a[i] === b[j]) {
      middle.push({ kind: "same", text: now(j) });
      i++;
      j++;
    } else if (table[i + 1][j] >= table[i][j + 1]) middle.push({ kind: "removed", text: old(i++) });
    else middle.push({ kind: "added", text: now(j++) });
  }
  while (i < a.length) middle.push({ kind: "removed", text: old(i++) });
  while (j < b.length) middle.push({ kind: "added", text: now(j++) });
  return [
    ...after.slice(0, start).map((text) => ({ kind: "same" as const, text })),
    ...middle,
    ...after.slice(m - end).map((text) => ({ kind: "same" as const, text })),
  ];
}

/** Where the changes are, for the overview ruler: each run of changed lines as a share of the whole. */
export function changeRuns(
  diff: DiffLine[],
): { line: number; top: number; height: number; kind: "added" | "removed" | "both" }[] {
  const runs: { line: number; top: number; height: number; kind: "added" | "removed" | "both" }[] = [];
  const total = diff.length || 1;
  let i = 0;
  while (i < diff.length) {
    if (diff[i].kind === "same") {
      i++;
      continue;
    }
    const first = i;
    const kinds = new Set<string>();
    while (i < diff.length && diff[i].kind !== "same") kinds.add(diff[i++].kind);
    runs.push({
      line: first,
      top: first / total,
      height: (i - first) / total,
      kind: kinds.size > 1 ? "both" : (diff[first].kind as "added" | "removed"),
    });
  }
  return runs;
}
