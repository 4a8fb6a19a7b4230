// The chat's side of AI edits: the buttons that ask for an edit of the open note (its selected
// lines when some are selected), and under an answer that proposed one, where its changes stand.
import { useStore } from "../../../store";
import type { AiMessage, EditHunk } from "../../../store/conversations";
import { findNote } from "../../../library/tree";
import { useT, type Translate } from "../../../shared/i18n";
import { toast } from "../../../shared/overlays";
import type { StringKey } from "../../../strings";
import { changeKey } from "./review";
import { decideChanges, dismissChanges, editorOfNote, requestEdit, staleChangeKeys } from "./edits";
import { requestReview } from "./reviews";
import type { EditTask } from "./proposedEdit";
import "./edits.css";

const ASKED: Record<EditTask, StringKey> = {
  rewrite: "aiEditAskedRewrite",
  shorten: "aiEditAskedShorten",
  fixSpelling: "aiEditAskedFixSpelling",
  own: "aiEditAskedOwn",
};
const BUTTONS: [EditTask, StringKey][] = [
  ["rewrite", "aiEditRewrite"],
  ["shorten", "aiEditShorten"],
  ["fixSpelling", "aiEditFixSpelling"],
  ["own", "aiEditOwn"],
];

/** The note of the active tab, when it is a note. */
function useActiveNote(): string | null {
  return useStore((s) => {
    const tab = s.editorTabs.find((t) => t.id === s.activeTabId);
    return tab && findNote(s.notebooks, tab.noteId) ? tab.noteId : null;
  });
}

function askEdit(
  noteId: string,
  task: EditTask,
  words: { text: string; quoted: readonly string[] },
  t: Translate,
): Promise<void> {
  const range = editorOfNote(noteId)?.selectedBlockRange() ?? null;
  return requestEdit(noteId, task, words, range, {
    asked: (what, title, own) => {
      const asked = t(ASKED[what], { title, words: own });
      return range ? t("aiEditAskedLines", { asked, from: range.from + 1, to: range.to }) : asked;
    },
    proposed: (count) => t("aiEditProposed", { count }),
    none: t("aiEditNoChanges"),
  });
}

export function EditActions({
  draft,
  quoted,
  busy,
  onAsked,
}: {
  draft: string;
  /** The notes quoted into the draft. */
  quoted: readonly string[];
  busy: boolean;
  onAsked: () => void;
}) {
  const t = useT();
  const noteId = useActiveNote();
  if (!noteId) return null;
  return (
    <div className="ai-edit-actions" role="group">
      {BUTTONS.map(([task, label]) => (
        <button
          key={task}
          type="button"
          data-action={`ai-edit-${task}`}
          disabled={busy || (task === "own" && !draft.trim())}
          onClick={() => {
            if (!editorOfNote(noteId)) return toast(t("aiEditNoNote"));
            void askEdit(noteId, task, task === "own" ? { text: draft, quoted } : { text: "", quoted: [] }, t);
            if (task === "own") onAsked();
          }}
        >
          {t(label)}
        </button>
      ))}
      <button
        type="button"
        data-action="ai-review-note"
        disabled={busy}
        onClick={() => (editorOfNote(noteId) ? void requestReview(noteId) : toast(t("aiEditNoNote")))}
      >
        {t("aiReviewNote")}
      </button>
    </div>
  );
}

export function EditCard({ message, openNote }: { message: AiMessage; openNote: (noteId: string) => void }) {
  const t = useT();
  const edit = message.proposedEdit;
  // Drawn again as the note's text changes: typing can make a change stale, undo and redo decide again.
  useStore((s) => (edit ? findNote(s.notebooks, edit.noteId)?.note.content : null));
  if (!edit) return null;
  const keyOf = (h: EditHunk) => changeKey(message.id, h.id);
  // Pending changes whose lines the open note no longer has are stale: not offered, but said and put away.
  const stale = new Set(staleChangeKeys(edit.noteId)?.filter((k) => edit.hunks.some((h) => keyOf(h) === k)) ?? []);
  const open = edit.hunks.filter((h) => h.status === "pending" && !h.detailsLost && !stale.has(keyOf(h)));
  const keys = open.map(keyOf);
  // Decided in the note: a note not open is opened, with its changes over it, to decide there.
  const act = (action: "accept" | "reject") => {
    if (editorOfNote(edit.noteId)) void decideChanges(edit.noteId, action, keys);
    else openNote(edit.noteId);
  };
  const count = (status: string) => edit.hunks.filter((h) => h.status === status).length;
  return (
    <div className="ai-edit-card" data-edit-of={edit.noteId}>
      <p className="ai-edit-status">
        {t("aiChangeStatus", {
          pending: count("pending") - stale.size,
          accepted: count("accepted"),
          rejected: count("rejected"),
        })}
      </p>
      {edit.hunks.some((h) => h.detailsLost) && <p className="ai-edit-lost">{t("aiChangeDetailsLost")}</p>}
      {stale.size > 0 && (
        <p className="ai-edit-stale">
          {t("aiChangesStale", { count: stale.size })}
          <button
            type="button"
            className="link-button"
            data-action="edit-dismiss-stale"
            onClick={() => dismissChanges([...stale])}
          >
            {t("aiChangesDismiss")}
          </button>
        </p>
      )}
      {open.length > 0 && (
        <div className="ai-message-actions">
          <button type="button" data-action="edit-accept-all" onClick={() => act("accept")}>
            {t("aiChangesAcceptAll")}
          </button>
          <button type="button" data-action="edit-reject-all" onClick={() => act("reject")}>
            {t("aiChangesRejectAll")}
          </button>
        </div>
      )}
    </div>
  );
}
