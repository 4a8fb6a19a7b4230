// An import's files read one after another: each candidate produces its notes, progress is
// reported per file, a failing file is listed with its reason while the others go on, and a
// cancel stops before the next file (nothing has been created at that point).
import type { ImportItem } from "../../library/importPlacement";
import { isOneNote, ONENOTE_FAILURE } from "./importFiles";

export interface Candidate {
  id: string;
  name: string;
  // "/"-separated folder path inside the import; empty for single files.
  folder: string;
  size?: number;
  kind?: "onenote";
  produce(): Promise<ImportItem[]>;
}

export interface Progress {
  done: number;
  total: number;
  current: string;
}

export interface Failure {
  name: string;
  error: string;
}

export interface ReadOutcome {
  items: ImportItem[];
  failures: Failure[];
  cancelled: boolean;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

// A OneNote file that cannot be read gets the one explanation that helps (export it from
// OneNote), whatever the converter said; any other file keeps its own reason.
export function failureText(name: string, error: unknown): string {
  return isOneNote(name) ? ONENOTE_FAILURE : errorText(error);
}

export async function readCandidates(
  candidates: Candidate[],
  onProgress: (progress: Progress) => void,
  isCancelled: () => boolean = () => false,
): Promise<ReadOutcome> {
  const outcome: ReadOutcome = { items: [], failures: [], cancelled: false };
  for (let index = 0; index < candidates.length; index++) {
    if (isCancelled()) {
      outcome.cancelled = true;
      break;
    }
    const candidate = candidates[index];
    onProgress({ done: index, total: candidates.length, current: candidate.name });
    try {
      outcome.items.push(...(await candidate.produce()));
    } catch (error) {
      outcome.failures.push({ name: candidate.name, error: failureText(candidate.name, error) });
    }
  }
  if (!outcome.cancelled) onProgress({ done: candidates.length, total: candidates.length, current: "" });
  return outcome;
}
