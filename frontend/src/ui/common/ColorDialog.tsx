import { useEffect, useRef, useState } from "react";
import { isHexColor, NOTEBOOK_PALETTE } from "../../library";
import { useOverlays } from "../../shared/overlays";
import { useT } from "../../shared/i18n";

interface Props {
  title: string;
  initial: string;
  onDone: (color: string | null) => void;
}

// A palette of swatches (arrow keys move, Enter applies) and a field for any #rrggbb colour.
function ColorDialog({ title, initial, onDone }: Props) {
  const t = useT();
  const [value, setValue] = useState(initial.toLowerCase());
  const [custom, setCustom] = useState(NOTEBOOK_PALETTE.includes(initial.toLowerCase()) ? "" : initial);
  const grid = useRef<HTMLDivElement>(null);
  const valid = isHexColor(value);

  useEffect(() => {
    (
      grid.current?.querySelector<HTMLElement>('[aria-checked="true"]') ??
      grid.current?.querySelector<HTMLElement>("button")
    )?.focus();
    // Escape closes the dialog wherever the focus went.
    const escape = (e: KeyboardEvent) => {
      if (e.key === "Escape" && !e.defaultPrevented) {
        e.preventDefault();
        onDone(null);
      }
    };
    window.addEventListener("keydown", escape);
    return () => window.removeEventListener("keydown", escape);
  }, [onDone]);

  const onGridKey = (e: React.KeyboardEvent) => {
    const index = NOTEBOOK_PALETTE.indexOf(value);
    const rtl = document.documentElement.dir === "rtl";
    const step = { ArrowRight: rtl ? -1 : 1, ArrowLeft: rtl ? 1 : -1, ArrowDown: 6, ArrowUp: -6 }[e.key];
    if (step === undefined) return;
    e.preventDefault();
    const next = NOTEBOOK_PALETTE[(Math.max(0, index) + step + NOTEBOOK_PALETTE.length) % NOTEBOOK_PALETTE.length];
    setValue(next);
    setCustom("");
    grid.current?.querySelector<HTMLElement>(`[data-color="${next}"]`)?.focus();
  };

  const apply = () => {
    if (valid) onDone(value.toLowerCase());
  };
  return (
    <div className="dialog-backdrop" onMouseDown={() => onDone(null)}>
      <div
        className="dialog color-dialog"
        role="dialog"
        aria-modal="true"
        aria-label={title}
        onMouseDown={(e) => e.stopPropagation()}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            apply();
          }
        }}
      >
        <h2 className="dialog-title" dir="auto">
          {title}
        </h2>
        <div className="swatches" role="radiogroup" aria-label={title} ref={grid} onKeyDown={onGridKey}>
          {NOTEBOOK_PALETTE.map((color) => (
            <button
              key={color}
              role="radio"
              aria-checked={color === value}
              aria-label={color}
              title={color}
              data-color={color}
              tabIndex={
                color === value || (!NOTEBOOK_PALETTE.includes(value) && color === NOTEBOOK_PALETTE[0]) ? 0 : -1
              }
              className={color === value ? "swatch on" : "swatch"}
              style={{ background: color }}
              onClick={() => {
                setValue(color);
                setCustom("");
              }}
              onDoubleClick={() => onDone(color)}
            />
          ))}
        </div>
        <label className="field">
          <span className="field-label">{t("customColour")}</span>
          <span className="custom-colour">
            <span className="swatch preview" style={{ background: valid ? value : "transparent" }} />
            <input
              className="text-input"
              dir="ltr"
              value={custom}
              placeholder="#5c8fc9"
              data-custom-colour
              spellCheck={false}
              onChange={(e) => {
                const text = e.target.value.trim();
                setCustom(e.target.value);
                setValue(text.startsWith("#") ? text : `#${text}`);
              }}
            />
          </span>
        </label>
        <p className="field-error" aria-live="polite">
          {custom && !valid ? t("colourInvalid") : "\u00a0"}
        </p>
        <div className="dialog-actions">
          <button className="button" onClick={() => onDone(null)}>
            {t("cancel")}
          </button>
          <button className="button primary" disabled={!valid} data-action="apply-colour" onClick={apply}>
            {t("apply")}
          </button>
        </div>
      </div>
    </div>
  );
}

// Asks for a colour; answers it as #rrggbb in lower case, or null when cancelled.
export function chooseColor(title: string, initial: string): Promise<string | null> {
  return new Promise((resolve) => {
    const done = (color: string | null) => {
      useOverlays.getState().setPanel(null);
      resolve(color);
    };
    useOverlays.getState().setPanel(<ColorDialog title={title} initial={initial} onDone={done} />);
  });
}
