// A line comparison of two texts (longest common subsequence), for versions of a note.
type DiffLine = { kind: "same" | "added" | "removed"; text: string };

export function lineDiff(before: string[], after: string[]): DiffLine[] {
  const n = before.length;
  const m = after.length;
  // Common prefix and suffix first: versions usually differ in a few places.
  let start = 0;
  while (start < n && start < m && before[start] === after[start]) start++;
  let end = 0;
  while (end < n - start && end < m - start && before[n - 1 - end] === after[m - 1 - end]) end++;
  const a = before.slice(start, n - end);
  const b = after.slice(start, m - end);
  const table: Uint32Array[] = Array.from({ length: a.length + 1 }, () => new Uint32Array(b.length + 1));
  for (let i = a.length - 1; i >= 0; i--)
    for (let j = b.length - 1; j >= 0; j--)
      table[i][j] = a[i] === b[j] ? table[i + 1][j + 1] + 1 : Math.max(table[i + 1][j], table[i][j + 1]);
  const middle: DiffLine[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    if (a[i] === b[j]) {
      middle.push({ kind: "same", text: a[i] });
      i++;
      j++;
    } else if (table[i + 1][j] >= table[i][j + 1]) middle.push({ kind: "removed", text: a[i++] });
    else middle.push({ kind: "added", text: b[j++] });
  }
  while (i < a.length) middle.push({ kind: "removed", text: a[i++] });
  while (j < b.length) middle.push({ kind: "added", text: b[j++] });
  return [
    ...before.slice(0, start).map((text) => ({ kind: "same" as const, text })),
    ...middle,
    ...before.slice(n - end).map((text) => ({ kind: "same" as const, text })),
  ];
}
