// The review of AI changes in the open note: the changes drawn over the note's editor, and a bar
// with their count, the moves between them and the decisions on all of them, with the legend
// shown the first time.
import { useEffect, useReducer } from "react";
import { useStore } from "../../store";
import { findNote } from "../../library/tree";
import { currentT, useT } from "../../shared/i18n";
import { toast } from "../../shared/overlays";
import {
  decideChanges,
  goToChange,
  openChangeCount,
  editorsChanged,
  startAiEdits,
} from "../../features/ai/edits/edits";
import { ReviewPanel } from "../../features/ai/edits/ReviewPanel";
import { onOpenEditorsChange, openEditorOf } from "./openEditors";

function startReview(): () => void {
  const stop = startAiEdits({
    editorOf: openEditorOf,
    labels: () => {
      const t = currentT();
      return { accept: t("aiChangeAccept"), reject: t("aiChangeReject"), removed: t("aiChangeRemoved") };
    },
    failed: (key) => toast(currentT()(key), { tone: "warning" }),
  });
  // A note opened later shows its open changes too.
  const stopEditors = onOpenEditorsChange(editorsChanged);
  return () => {
    stopEditors();
    stop();
  };
}

export function AiReview() {
  const t = useT();
  useEffect(() => startReview(), []);
  const noteId = useStore((s) => {
    const tab = s.editorTabs.find((x) => x.id === s.activeTabId);
    return tab && findNote(s.notebooks, tab.noteId) ? tab.noteId : null;
  });
  // Redrawn when the decisions or the note's text change, or an editor opens.
  useStore((s) => s.conversations);
  useStore((s) => (noteId ? findNote(s.notebooks, noteId)?.note.content : null));
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => onOpenEditorsChange(redraw), []);
  const seenLegend = useStore((s) => s.hasSeenAiReviewLegend);
  const details = useStore((s) => s.showAiChangeDetails);
  const count = noteId ? openChangeCount(noteId) : 0;
  const panel = <ReviewPanel activeNoteId={noteId} />;
  if (!noteId || count === 0) return panel;
  const update = useStore.getState().update;
  return (
    <>
      {panel}
      <div className="ai-review-bar" role="toolbar" aria-label={t("aiLegendTitle")}>
        {!seenLegend && (
          <div className="ai-review-legend" role="note">
            <strong>{t("aiLegendTitle")}</strong>
            <p>{t("aiLegendText")}</p>
            <p>{t("aiLegendKeys")}</p>
            <button type="button" data-action="ai-legend-done" onClick={() => update({ hasSeenAiReviewLegend: true })}>
              {t("aiLegendDone")}
            </button>
          </div>
        )}
        <span className="ai-review-count">{t("aiChangesCount", { count })}</span>
        <button type="button" data-action="ai-change-prev" title="Ctrl+[" onClick={() => goToChange(noteId, -1)}>
          {t("aiChangePrevious")}
        </button>
        <button type="button" data-action="ai-change-next" title="Ctrl+]" onClick={() => goToChange(noteId, 1)}>
          {t("aiChangeNext")}
        </button>
        <label className="ai-review-details">
          <input
            type="checkbox"
            checked={details}
            onChange={(e) => update({ showAiChangeDetails: e.target.checked })}
          />
          {t("aiChangeDetails")}
        </label>
        <button
          type="button"
          data-action="ai-accept-all"
          title="Ctrl+Enter"
          onClick={() => void decideChanges(noteId, "accept")}
        >
          {t("aiChangesAcceptAll")}
        </button>
        <button
          type="button"
          data-action="ai-reject-all"
          title="Ctrl+Shift+Backspace"
          onClick={() => void decideChanges(noteId, "reject")}
        >
          {t("aiChangesRejectAll")}
        </button>
      </div>
    </>
  );
}
