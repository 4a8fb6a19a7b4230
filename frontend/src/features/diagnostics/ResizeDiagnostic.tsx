// The resize-diagnostic layout: the window without its chrome, without its panels, or the note
// alone, so that someone can see which part makes resizing slow. While it is on, each resize logs
// how long the window took to draw again, and a badge says how to leave it.
import { useEffect, useState } from "react";
import { useT } from "../../shared/i18n";
import { LOCAL_KEYS, readLocal, writeLocal } from "../../store/localKeys";
import {
  isResizeDiagnosticKey,
  nextResizeMode,
  RESIZE_DIAGNOSTIC_KEYS,
  type ResizeDiagnosticMode,
} from "./diagnostics";
import "./diagnostics.css";

export function ResizeDiagnostic() {
  const t = useT();
  const [mode, setMode] = useState<ResizeDiagnosticMode>(() => readLocal(LOCAL_KEYS.resizeDiagnosticMode));

  useEffect(() => {
    const root = document.documentElement;
    if (mode === "off") delete root.dataset.resizeDiagnostic;
    else root.dataset.resizeDiagnostic = mode;
  }, [mode]);

  useEffect(() => {
    const cycle = (e: KeyboardEvent) => {
      if (!isResizeDiagnosticKey(e)) return;
      e.preventDefault();
      e.stopPropagation();
      setMode((now) => {
        const next = nextResizeMode(now);
        writeLocal(LOCAL_KEYS.resizeDiagnosticMode, next);
        return next;
      });
    };
    window.addEventListener("keydown", cycle, true);
    return () => window.removeEventListener("keydown", cycle, true);
  }, []);

  useEffect(() => {
    if (mode === "off") return;
    let frame = 0;
    const resized = () => {
      const start = performance.now();
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() =>
        console.info(
          `[resizeDiagnostic] ${mode}: ${window.innerWidth}×${window.innerHeight} drawn after ` +
            `${Math.round(performance.now() - start)} ms`,
        ),
      );
    };
    window.addEventListener("resize", resized);
    return () => {
      window.removeEventListener("resize", resized);
      cancelAnimationFrame(frame);
    };
  }, [mode]);

  if (mode === "off") return null;
  return (
    <div className="resize-diagnostic-badge" role="status" data-mode={mode}>
      {t("resizeDiagnosticBadge", { mode: t(MODE_LABELS[mode]), keys: RESIZE_DIAGNOSTIC_KEYS })}
    </div>
  );
}

const MODE_LABELS = {
  "no-chrome": "resizeDiagnosticNoChrome",
  "no-panels": "resizeDiagnosticNoPanels",
  minimal: "resizeDiagnosticMinimal",
} as const;
