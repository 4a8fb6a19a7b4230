// The reminder form's fields, and how a request from a line, a task or a quick note meets the
// unfinished new reminder the user may have left in the form.
import type { ReminderDraftSource } from "../../store/reminderKeys";
import type { ComposeRequest } from "./reminders";

export interface FormState {
  title: string;
  description: string;
  date: string;
  time: string;
  source: ReminderDraftSource | null;
}

export const EMPTY_FORM: FormState = { title: "", description: "", date: "", time: "", source: null };

export function formOfCompose(compose: ComposeRequest): FormState {
  return { ...EMPTY_FORM, title: compose.title, source: compose.source };
}

const samePlace = (a: ReminderDraftSource, b: ReminderDraftSource) =>
  a.type === b.type && a.id === b.id && a.sourceBlockId === b.sourceBlockId && a.sourceTaskId === b.sourceTaskId;

// A title is the user's own unless it is the one a request filled in: the line's text (kept cut short in
// the source, so a long one is matched by its start), or a quick note's title.
function ownTitle(form: FormState): boolean {
  const title = form.title.trim();
  const s = form.source;
  if (!title || !s) return title !== "";
  if (title === s.title) return false;
  const line = s.sourceLineText ?? "";
  return !(title === line || (line.length >= 120 && title.startsWith(line)));
}

/** What the user put into the form themselves, beyond what a request filled in. */
function typedInto(form: FormState): boolean {
  return form.description.trim() !== "" || form.date !== "" || form.time !== "" || ownTitle(form);
}

/** The form a request opens on over the unfinished reminder `draft`, and the request left waiting for the
 * user's word: the request's own form when nothing typed would be lost, the draft itself when it is already
 * about that place, else the draft with the request waiting. */
export function composeOver(
  draft: FormState,
  compose: ComposeRequest,
): { form: FormState; waiting: ComposeRequest | null } {
  if (draft.source && samePlace(draft.source, compose.source)) return { form: draft, waiting: null };
  if (typedInto(draft)) return { form: draft, waiting: compose };
  return { form: formOfCompose(compose), waiting: null };
}
