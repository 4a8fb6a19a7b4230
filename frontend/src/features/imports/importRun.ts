// An import's files read one after another: each candidate produces its notes, progress is
// reported per file, a failing file is listed with its reason while the others go on, and a
// cancel stops the file being read and the ones after it (nothing has been created at that point).
import type { Attachment, ForeignOptions } from "../../blockeditor/importConvert";
import { CANCELLED } from "../../blockeditor/importWalk";
import type { ImportItem } from "../../library/importPlacement";
import { isOneNote, ONENOTE_FAILURE, type ProduceRun } from "./importFiles";

/** An attachment a page carried that was not brought into the note. */
export interface SkippedAttachment extends Attachment {
  file: string;
  page: string;
}

export interface Candidate {
  id: string;
  name: string;
  // "/"-separated folder path inside the import; empty for single files.
  folder: string;
  size?: number;
  kind?: "onenote";
  produce(run: ProduceRun): Promise<ImportItem[]>;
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

interface ReadOutcome {
  items: ImportItem[];
  failures: Failure[];
  attachments: SkippedAttachment[];
  cancelled: boolean;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

// A OneNote file that cannot be read gets the one explanation that helps (export it from
// OneNote), whatever the converter said; any other file keeps its own reason.
function failureText(name: string, error: unknown): string {
  return isOneNote(name) ? ONENOTE_FAILURE : errorText(error);
}

export async function readCandidates(
  candidates: Candidate[],
  onProgress: (progress: Progress) => void,
  isCancelled: () => boolean = () => false,
  options: ForeignOptions = {},
): Promise<ReadOutcome> {
  const outcome: ReadOutcome = { items: [], failures: [], attachments: [], cancelled: false };
  for (let index = 0; index < candidates.length; index++) {
    if (isCancelled()) {
      outcome.cancelled = true;
      break;
    }
    const candidate = candidates[index];
    onProgress({ done: index, total: candidates.length, current: candidate.name });
    const found: SkippedAttachment[] = [];
    const run: ProduceRun = {
      options,
      slicing: { isCancelled },
      attachment: (page, a) => found.push({ ...a, file: candidate.name, page }),
    };
    try {
      outcome.items.push(...(await candidate.produce(run)));
      outcome.attachments.push(...found);
    } catch (error) {
      if (error instanceof Error && error.message === CANCELLED) {
        outcome.cancelled = true;
        break;
      }
      outcome.failures.push({ name: candidate.name, error: failureText(candidate.name, error) });
    }
  }
  if (!outcome.cancelled) onProgress({ done: candidates.length, total: candidates.length, current: "" });
  return outcome;
}
