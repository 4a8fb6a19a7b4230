// What a person reads when a note's text could not be had for them: a file that could not be read
// is said in the interface's language; any other failure is the core's own text.
import { failureText } from "../../host/failures";
import { NoteTextUnavailable } from "../../library/noteTexts";
import { currentT } from "../../shared/i18n";

export function noteTextFailure(error: unknown): string {
  return error instanceof NoteTextUnavailable
    ? currentT()("noteTextUnreadable", { title: error.title || "…" })
    : failureText(error);
}
