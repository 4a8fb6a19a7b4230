// The review panel: the AI's suggestions for the open note, each applied as a change over the note
// or skipped. It floats where the user put it, at the size they gave it; pinned, it stays open and
// follows the note shown, else it closes when another note is shown.
import { useEffect, useRef, type PointerEvent as ReactPointerEvent } from "react";
import { useStore } from "../../../store";
import { findNote } from "../../../library/tree";
import { useT } from "../../../shared/i18n";
import { toast } from "../../../shared/overlays";
import type { StringKey } from "../../../strings";
import { reviewOf } from "./noteReview";
import { applySuggestion, closeReviewPanel, showReview, skipThis, useReviewPanel } from "./reviews";
import "./edits.css";

const DEFAULT_SIZE = { width: 340, height: 420 };
const MIN_SIZE = { width: 240, height: 200 };

interface Point {
  x: number;
  y: number;
}

const isPoint = (v: unknown): v is Point =>
  typeof v === "object" && v !== null && Number.isFinite((v as Point).x) && Number.isFinite((v as Point).y);
const sizeOf = (v: unknown) => {
  const s = v as { width?: unknown; height?: unknown } | null;
  return s && typeof s.width === "number" && typeof s.height === "number"
    ? { width: Math.max(MIN_SIZE.width, s.width), height: Math.max(MIN_SIZE.height, s.height) }
    : DEFAULT_SIZE;
};

// Kept inside the window, whatever size the window has now. Until the user moves it, it stands at
// the window's inline start, over the navigation: the note and its changes stay in view.
function placed(position: Point | null, size: { width: number; height: number }) {
  const rtl = document.documentElement.dir === "rtl";
  const x = position ? position.x : rtl ? window.innerWidth - size.width - 16 : 16;
  const y = position ? position.y : 64;
  return {
    left: Math.max(0, Math.min(x, window.innerWidth - 120)),
    top: Math.max(0, Math.min(y, window.innerHeight - 40)),
  };
}

export function ReviewPanel({ activeNoteId }: { activeNoteId: string | null }) {
  const t = useT();
  const { noteId, loading, failure } = useReviewPanel();
  const panel = useStore((s) => s.reviewPanel);
  const review = useStore((s) => (noteId ? reviewOf(s.noteReviews[noteId]) : null));
  const title = useStore((s) => (noteId ? (findNote(s.notebooks, noteId)?.note.title ?? "") : ""));
  const box = useRef<HTMLDivElement>(null);
  const drag = useRef<{ dx: number; dy: number } | null>(null);

  // Another note shown: a pinned panel follows it, an unpinned one closes.
  useEffect(() => {
    const { noteId: shown } = useReviewPanel.getState();
    if (shown === null || shown === activeNoteId) return;
    if (panel.pinned && activeNoteId) showReview(activeNoteId);
    else closeReviewPanel();
  }, [activeNoteId, panel.pinned]);

  if (!noteId) return null;
  const size = sizeOf(panel.size);
  const position = isPoint(panel.position) ? panel.position : null;
  const update = (patch: Partial<typeof panel>) =>
    useStore.getState().update({ reviewPanel: { ...useStore.getState().reviewPanel, ...patch } });

  const onPointerDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    if ((e.target as HTMLElement).closest("button")) return;
    const rect = box.current!.getBoundingClientRect();
    drag.current = { dx: e.clientX - rect.left, dy: e.clientY - rect.top };
    e.currentTarget.setPointerCapture(e.pointerId);
    e.preventDefault();
  };
  const onPointerMove = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (!drag.current || !box.current) return;
    box.current.style.left = `${e.clientX - drag.current.dx}px`;
    box.current.style.top = `${e.clientY - drag.current.dy}px`;
  };
  const onPointerUp = () => {
    if (!drag.current || !box.current) return;
    drag.current = null;
    const rect = box.current.getBoundingClientRect();
    update({ position: { x: Math.round(rect.left), y: Math.round(rect.top) } });
  };
  // The size the user dragged the corner to is kept when the pointer lets go inside the panel.
  const keepSize = () => {
    if (!box.current) return;
    const width = Math.round(box.current.offsetWidth);
    const height = Math.round(box.current.offsetHeight);
    if (width !== size.width || height !== size.height) update({ size: { width, height } });
  };

  const items = review?.items ?? [];
  return (
    <div
      ref={box}
      className="ai-review-panel"
      role="dialog"
      aria-label={t("aiReviewTitle")}
      data-note-id={noteId}
      data-pinned={panel.pinned ? "true" : "false"}
      style={{ ...placed(position, size), width: size.width, height: size.height }}
      onPointerUp={keepSize}
    >
      <div
        className="ai-review-head"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
      >
        <strong>{t("aiReviewTitle")}</strong>
        <span className="ai-review-note">{title}</span>
        <button
          type="button"
          data-action="review-pin"
          aria-pressed={panel.pinned}
          onClick={() => update({ pinned: !panel.pinned })}
        >
          {t(panel.pinned ? "aiReviewUnpin" : "aiReviewPin")}
        </button>
        <button type="button" data-action="review-close" aria-label={t("close")} onClick={closeReviewPanel}>
          ×
        </button>
      </div>
      <div className="ai-review-body">
        {loading && <p className="ai-review-loading">{t("aiReviewLoading")}</p>}
        {failure && (
          <p className="ai-failure" role="alert">
            {t(failure.key as StringKey, { status: failure.status ?? "" })}
          </p>
        )}
        {!loading && !failure && items.length === 0 && <p className="ai-review-empty">{t("aiReviewEmpty")}</p>}
        <ul className="ai-review-items">
          {items.map((item) => (
            <li key={item.id} data-suggestion={item.id} data-status={item.status}>
              <p className="ai-review-quote" dir="auto">
                {item.quote}
              </p>
              <p className="ai-review-proposed" dir="auto">
                {item.proposed}
              </p>
              {item.reason && (
                <p className="ai-review-reason" dir="auto">
                  {item.reason}
                </p>
              )}
              <div className="ai-review-item-actions">
                <button
                  type="button"
                  data-action="suggestion-apply"
                  disabled={item.status === "applied"}
                  onClick={() => {
                    if (!applySuggestion(noteId, item.id, (quote) => t("aiReviewApplied", { quote })))
                      toast(t("aiEditStale"), { tone: "warning" });
                  }}
                >
                  {t(item.status === "applied" ? "aiReviewAppliedMark" : "aiReviewApply")}
                </button>
                <button type="button" data-action="suggestion-skip" onClick={() => skipThis(noteId, item.id)}>
                  {t("aiReviewSkip")}
                </button>
              </div>
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}
