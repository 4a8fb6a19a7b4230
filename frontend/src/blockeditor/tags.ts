// Line tags: ids checked, the old speech names folded into "weird", duplicates dropped, at most 12.
const TAG_ID = /^[A-Za-z0-9][A-Za-z0-9_-]{0,63}$/;

export function normaliseTags(tags: Iterable<string>): string[] {
  const out: string[] = [];
  for (const raw of tags) {
    let tag = raw;
    if (!TAG_ID.test(tag)) continue;
    if (tag === "speech" || tag === "speech-bubble") tag = "weird";
    if (out.includes(tag)) continue;
    out.push(tag);
    if (out.length === 12) break;
  }
  return out;
}
