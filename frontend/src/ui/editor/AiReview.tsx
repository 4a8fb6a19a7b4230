// The review of AI changes in the open note: the changes drawn over the note's editor, and a bar
// with their count, the moves between them and the decisions on all of them, with the legend
// shown the first time.
import { useEffect, useReducer } from "react";
import { useStore } from "../../store";
import { findNote } from "../../library/tree";
import { currentT, useT, type Translate } from "../../shared/i18n";
import type { StringKey } from "../../strings";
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

/**
 * True when the keyboard is in the note under review or in the review's own bar or panel: the review
 * keys act only there, so Ctrl+Enter in the chat input or a dialog keeps its own meaning.
 */
export function reviewHasFocus(noteId: string): boolean {
  const focused = document.activeElement;
  if (!focused || focused === document.body) return false;
  return (
    focused.closest(`.editor-frame[data-note-id="${CSS.escape(noteId)}"], .ai-review-bar, .ai-review-panel`) !== null
  );
}

function startReview(): () => void {
  const stop = startAiEdits({
    editorOf: openEditorOf,
    labels: () => {
      const t = currentT();
      return { accept: t("aiChangeAccept"), reject: t("aiChangeReject"), removed: t("aiChangeRemoved") };
    },
    dropsLinks: (count) => currentT()("aiChangeDropsLinks", { count }),
    failed: (key) => toast(currentT()(key), { tone: "warning" }),
  });
  // A note opened later shows its open changes too.
  const stopEditors = onOpenEditorsChange(editorsChanged);
  return () => {
    stopEditors();
    stop();
  };
}

// The bar's buttons that move between the changes and decide on all of them, each titled with its key.
type BarButton = { action: string; keys: string; label: StringKey; run(noteId: string): void };
const MOVES: BarButton[] = [
  { action: "ai-change-prev", keys: "Ctrl+[", label: "aiChangePrevious", run: (noteId) => goToChange(noteId, -1) },
  { action: "ai-change-next", keys: "Ctrl+]", label: "aiChangeNext", run: (noteId) => goToChange(noteId, 1) },
];
const DECIDE_ALL: BarButton[] = [
  {
    action: "ai-accept-all",
    keys: "Ctrl+Enter",
    label: "aiChangesAcceptAll",
    run: (noteId) => void decideChanges(noteId, "accept"),
  },
  {
    action: "ai-reject-all",
    keys: "Ctrl+Shift+Backspace",
    label: "aiChangesRejectAll",
    run: (noteId) => void decideChanges(noteId, "reject"),
  },
];

function barButtons(buttons: BarButton[], noteId: string, t: Translate) {
  return buttons.map(({ action, keys, label, run }) => (
    <button key={action} type="button" data-action={action} title={keys} onClick={() => run(noteId)}>
      {t(label)}
    </button>
  ));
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
      <div className="ai-review-foot">
        <div className="ai-review-bar" role="toolbar" aria-label={t("aiLegendTitle")}>
          {!seenLegend && (
            <div className="ai-review-legend" role="note">
              <strong>{t("aiLegendTitle")}</strong>
              <p>{t("aiLegendText")}</p>
              <p>{t("aiLegendKeys")}</p>
              <button
                type="button"
                data-action="ai-legend-done"
                onClick={() => update({ hasSeenAiReviewLegend: true })}
              >
                {t("aiLegendDone")}
              </button>
            </div>
          )}
          <span className="ai-review-count">{t("aiChangesCount", { count })}</span>
          {barButtons(MOVES, noteId, t)}
          <label className="ai-review-details">
            <input
              type="checkbox"
              checked={details}
              onChange={(e) => update({ showAiChangeDetails: e.target.checked })}
            />
            {t("aiChangeDetails")}
          </label>
          {barButtons(DECIDE_ALL, noteId, t)}
        </div>
      </div>
    </>
  );
}
