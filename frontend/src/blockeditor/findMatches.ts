// Finding in a note: matches are searched inside each text run (a match never spans two runs).
export interface Match {
  run: number;
  start: number;
  end: number;
}

export function findMatches(runs: string[], query: string, matchCase: boolean): Match[] {
  if (!query) return [];
  const needle = matchCase ? query : query.toLocaleLowerCase();
  const matches: Match[] = [];
  runs.forEach((text, run) => {
    const haystack = matchCase ? text : text.toLocaleLowerCase();
    // Lower-casing can change lengths (İ); then fall back to exact positions only.
    if (haystack.length !== text.length) return;
    for (let at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.length)) {
      matches.push({ run, start: at, end: at + needle.length });
    }
  });
  return matches;
}

// The runs with every match replaced; matches are applied from the end so offsets stay valid.
export function replaceMatches(runs: string[], matches: Match[], replacement: string): string[] {
  const result = [...runs];
  for (const match of [...matches].sort((a, b) => b.run - a.run || b.start - a.start)) {
    const text = result[match.run];
    result[match.run] = text.slice(0, match.start) + replacement + text.slice(match.end);
  }
  return result;
}
