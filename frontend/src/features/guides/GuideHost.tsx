// What a guide shows: a ring around the control a step points at with its text beside it, and the
// OneNote import guide's page of advice. Escape or the close button ends a guide; the keyboard
// goes back where it was.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { useT } from "../../shared/i18n";
import { dismissOnenoteGuide, useGuides } from "./guides";
import { DialogFrame } from "../../shared/DialogFrame";
import "./guides.css";

interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

const RING = 4;
const BUBBLE_WIDTH = 300;
const MARGIN = 12;

// Follows the control's place on the screen while the step shows (the window may be resized).
function useTargetBox(selector: string | null): Box | null {
  const [box, setBox] = useState<Box | null>(null);
  useEffect(() => {
    if (!selector) return setBox(null);
    let frame = 0;
    let last = "";
    const measure = () => {
      const element = document.querySelector(selector);
      const r = element?.getBoundingClientRect();
      const next = r ? { left: r.left, top: r.top, width: r.width, height: r.height } : null;
      const key = JSON.stringify(next);
      if (key !== last) {
        last = key;
        setBox(next);
      }
      frame = requestAnimationFrame(measure);
    };
    measure();
    return () => cancelAnimationFrame(frame);
  }, [selector]);
  return box;
}

// Beside the control: after it in reading order when there is room, else before it, else below.
function bubblePlace(box: Box, rtl: boolean): { left: number; top: number } {
  const width = window.innerWidth;
  const after = rtl ? box.left - MARGIN - BUBBLE_WIDTH : box.left + box.width + MARGIN;
  const before = rtl ? box.left + box.width + MARGIN : box.left - MARGIN - BUBBLE_WIDTH;
  const fits = (x: number) => x >= MARGIN && x + BUBBLE_WIDTH <= width - MARGIN;
  const left = fits(after)
    ? after
    : fits(before)
      ? before
      : Math.max(MARGIN, Math.min(width - BUBBLE_WIDTH - MARGIN, box.left));
  const beside = fits(after) || fits(before);
  const top = beside ? Math.max(MARGIN, Math.min(window.innerHeight - 200, box.top)) : box.top + box.height + MARGIN;
  return { left, top };
}

function StepBubble() {
  const t = useT();
  const running = useGuides((s) => s.running);
  const step = running ? running.steps[running.index] : null;
  const box = useTargetBox(step?.target ?? null);
  const button = useRef<HTMLButtonElement>(null);
  const before = useRef<HTMLElement | null>(null);
  useLayoutEffect(() => {
    if (running && !before.current && document.activeElement instanceof HTMLElement)
      before.current = document.activeElement;
  }, [running]);
  const onScreen = box !== null;
  useEffect(() => {
    if (step && onScreen) button.current?.focus({ preventScroll: true });
  }, [step, onScreen]);
  if (!running || !step || !box) return null;
  const last = running.index === running.steps.length - 1;
  const end = () => {
    flushSync(() => useGuides.getState().stop());
    if (before.current?.isConnected) before.current.focus();
    before.current = null;
  };
  const rtl = document.documentElement.dir === "rtl";
  const place = bubblePlace(box, rtl);
  return (
    <div className="guide-layer" data-guide={running.id} data-step={running.index}>
      <div
        className="guide-ring"
        style={{
          left: box.left - RING,
          top: box.top - RING,
          width: box.width + RING * 2,
          height: box.height + RING * 2,
        }}
      />
      <div
        className="guide-bubble"
        role="dialog"
        aria-label={t(step.title)}
        style={{ left: place.left, top: place.top, width: BUBBLE_WIDTH }}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.preventDefault();
            end();
          }
        }}
      >
        <div className="guide-head">
          <h2 className="guide-title">{t(step.title)}</h2>
          <button className="icon-button" data-action="close-guide" aria-label={t("guideClose")} onClick={end}>
            ×
          </button>
        </div>
        <p className="guide-body">{t(step.body)}</p>
        <div className="guide-foot">
          {running.steps.length > 1 && (
            <span className="guide-count">
              {t("guideStepOf", { step: running.index + 1, total: running.steps.length })}
            </span>
          )}
          <span className="toolbar-spacer" />
          <button
            ref={button}
            className="button primary"
            data-action={last ? "guide-done" : "guide-next"}
            onClick={() => (last ? end() : useGuides.getState().next())}
          >
            {last ? t("guideDone") : t("guideNext")}
          </button>
        </div>
      </div>
    </div>
  );
}

function OnenoteGuide() {
  const t = useT();
  const onenote = useGuides((s) => s.onenote);
  const [dontShow, setDontShow] = useState(false);
  const go = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (onenote) {
      setDontShow(false);
      go.current?.focus();
    }
  }, [onenote]);
  if (!onenote) return null;
  const close = (proceed: boolean) => {
    if (dontShow) dismissOnenoteGuide();
    flushSync(() => useGuides.getState().closeOnenote());
    if (proceed) onenote.proceed?.();
  };
  return (
    <DialogFrame
      title={t("onenoteGuideTitle")}
      className="onenote-guide"
      onClose={() => close(false)}
      escapeCloses
      buttons={
        <>
          <span className="toolbar-spacer" />
          <button className="button" data-action="close-onenote-guide" onClick={() => close(false)}>
            {t(onenote.proceed ? "cancel" : "close")}
          </button>
          {onenote.proceed && (
            <button
              ref={go}
              className="button primary"
              data-action="onenote-guide-continue"
              onClick={() => close(true)}
            >
              {t("onenoteGuideContinue")}
            </button>
          )}
        </>
      }
    >
      <p className="dialog-body">{t("onenoteGuideIntro")}</p>
      <ol className="onenote-guide-steps">
        <li>{t("onenoteGuideStep1")}</li>
        <li>{t("onenoteGuideStep2")}</li>
        <li>{t("onenoteGuideStep3")}</li>
      </ol>
      <label className="mark-option">
        <input
          type="checkbox"
          data-option="dont-show-onenote-guide"
          checked={dontShow}
          onChange={(e) => setDontShow(e.target.checked)}
        />
        {t("onenoteGuideDontShow")}
      </label>
    </DialogFrame>
  );
}

/** The guide on the screen, if any. */
export function GuideHost() {
  return (
    <>
      <StepBubble />
      <OnenoteGuide />
    </>
  );
}
