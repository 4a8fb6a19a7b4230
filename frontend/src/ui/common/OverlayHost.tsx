import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { useOverlays, type PromptRequest } from "../../shared/overlays";
import { dismissNotice, noticeStore } from "../../host/notices";
import { useT } from "../../shared/i18n";
import { SpellInput } from "../../features/spelling/SpellInput";

function ContextMenu() {
  const menu = useOverlays((s) => s.menu);
  const close = useOverlays((s) => s.closeMenu);
  const ref = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);

  useLayoutEffect(() => {
    if (!menu || !ref.current) return setPosition(null);
    // Keep the menu inside the window, opening leftwards or upwards near an edge.
    const box = ref.current.getBoundingClientRect();
    const left = Math.max(4, Math.min(menu.x, window.innerWidth - box.width - 4));
    const top = Math.max(4, Math.min(menu.y, window.innerHeight - box.height - 4));
    setPosition({ left, top });
  }, [menu]);

  // The keys work the menu while it is open; closed, they go back to where they were (the note).
  useEffect(() => {
    if (!menu) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    return () => {
      const now = document.activeElement;
      // The menu as it stands when it closes.
      // eslint-disable-next-line react-hooks/exhaustive-deps
      if (opener?.isConnected && (!now || now === document.body || ref.current?.contains(now))) opener.focus();
    };
  }, [menu]);

  // A hidden menu cannot take the focus, so it is given once the menu is placed and shown.
  useEffect(() => {
    const menu = ref.current;
    if (position && menu)
      (
        menu.querySelector<HTMLButtonElement>("button[data-focused]:not(:disabled)") ??
        menu.querySelector<HTMLButtonElement>("button:not(:disabled)")
      )?.focus();
  }, [position]);

  // The backdrop stays in the page, letting every click through, while no menu is open: taking a
  // positioned box out of the page redraws the whole window, which, drawn without a GPU, holds the
  // page (and the answer to the command the chosen item just sent) for tens of milliseconds.
  if (!menu) return <div className="menu-backdrop" />;
  const move = (event: React.KeyboardEvent) => {
    const buttons = [...(ref.current?.querySelectorAll<HTMLButtonElement>("button:not(:disabled)") ?? [])];
    const index = buttons.indexOf(document.activeElement as HTMLButtonElement);
    if (event.key === "ArrowDown") buttons[(index + 1) % buttons.length]?.focus();
    else if (event.key === "ArrowUp") buttons[(index - 1 + buttons.length) % buttons.length]?.focus();
    else return;
    event.preventDefault();
  };
  return (
    <div
      className="menu-backdrop"
      data-open=""
      onMouseDown={close}
      onContextMenu={(e) => {
        e.preventDefault();
        close();
      }}
    >
      <div
        className="menu"
        role="menu"
        ref={ref}
        onKeyDown={move}
        onMouseDown={(e) => e.stopPropagation()}
        style={
          position
            ? { marginLeft: position.left, marginTop: position.top }
            : { marginLeft: menu.x, marginTop: menu.y, visibility: "hidden" }
        }
      >
        {menu.items.map((item, index) =>
          item.separator ? (
            <div key={index} className="menu-separator" role="separator" />
          ) : (
            <button
              key={index}
              role="menuitem"
              className={item.danger ? "menu-item danger" : "menu-item"}
              disabled={item.disabled}
              data-focused={item.focused ? "" : undefined}
              onClick={() => {
                close();
                item.action?.();
              }}
            >
              <span>
                {item.swatch && <span className="menu-swatch" style={{ background: item.swatch }} aria-hidden="true" />}
                {item.label}
              </span>
              {item.shortcut && <kbd>{item.shortcut}</kbd>}
            </button>
          ),
        )}
      </div>
    </div>
  );
}

function Prompt() {
  const prompt = useOverlays((s) => s.prompt);
  return prompt ? <PromptDialog key={prompt.id} prompt={prompt} /> : null;
}

function PromptDialog({ prompt }: { prompt: PromptRequest }) {
  const finish = useOverlays((s) => s.closePrompt);
  const t = useT();
  const [value, setValue] = useState(prompt.initial ?? prompt.choices?.[0]?.value ?? "");
  const input = useRef<HTMLInputElement>(null);
  const dialog = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (input.current) {
      input.current.focus();
      input.current.select();
    } else {
      dialog.current?.querySelector<HTMLElement>(".choice.selected, .dialog-actions .primary")?.focus();
    }
  }, []);

  const submit = () => {
    if (prompt.input && !value.trim()) return;
    finish(prompt.input || prompt.choices ? value : "ok");
  };
  return (
    <div className="dialog-backdrop" onMouseDown={() => finish(null)}>
      <div
        className="dialog"
        role="dialog"
        aria-modal="true"
        aria-label={prompt.title}
        ref={dialog}
        onMouseDown={(e) => e.stopPropagation()}
        onKeyDown={(e) => {
          // Enter on the dialog's own buttons presses that button: on Cancel it must not confirm.
          const onAction = (e.target as HTMLElement).closest?.(".dialog-actions button");
          if (e.key === "Enter" && !e.defaultPrevented && !onAction) {
            e.preventDefault();
            submit();
          }
        }}
      >
        <h2 className="dialog-title">{prompt.title}</h2>
        {prompt.body && <p className="dialog-body">{prompt.body}</p>}
        {prompt.input && (
          <label className="field">
            {prompt.label && <span className="field-label">{prompt.label}</span>}
            <SpellInput
              ref={input}
              className="text-input"
              value={value}
              dir="auto"
              onChange={(e) => setValue(e.target.value)}
              onReplace={setValue}
            />
          </label>
        )}
        {prompt.choices && (
          <div className="choices" role="listbox">
            {prompt.choices.map((choice) => (
              <button
                key={choice.value}
                role="option"
                aria-selected={choice.value === value}
                className={choice.value === value ? "choice selected" : "choice"}
                style={{ paddingInlineStart: 12 + (choice.depth ?? 0) * 16 }}
                onClick={() => setValue(choice.value)}
                onDoubleClick={() => finish(choice.value)}
              >
                {choice.label}
              </button>
            ))}
          </div>
        )}
        <div className="dialog-actions">
          <button className="button" onClick={() => finish(null)}>
            {t("cancel")}
          </button>
          <button className={prompt.danger ? "button primary danger" : "button primary"} onClick={submit}>
            {prompt.confirmLabel ?? t("ok")}
          </button>
        </div>
      </div>
    </div>
  );
}

function Toasts() {
  const toasts = useOverlays((s) => s.toasts);
  const dismiss = useOverlays((s) => s.dismissToast);
  const t = useT();
  return (
    <div className="toasts" role="status" aria-live="polite">
      {toasts.map((item) => (
        <div key={item.id} className={`toast ${item.tone}`}>
          <span className="toast-text">{item.text}</span>
          {item.actionLabel && (
            <button
              className="button small"
              onClick={() => {
                dismiss(item.id);
                item.action?.();
              }}
            >
              {item.actionLabel}
            </button>
          )}
          <button className="icon-button small" aria-label={t("dismiss")} onClick={() => dismiss(item.id)}>
            ×
          </button>
        </div>
      ))}
      <Notices />
    </div>
  );
}

// Notices of the data layer and the features, in the interface language; errors stay until dismissed.
function Notices() {
  const notices = useStore(noticeStore, (s) => s.notices);
  const t = useT();
  useEffect(() => {
    const timers = notices
      .filter((n) => n.kind !== "error")
      .map((n) =>
        window.setTimeout(() => dismissNotice(n.id), Math.max(0, (n.durationMs ?? 8000) - (Date.now() - n.raisedAt))),
      );
    return () => timers.forEach((timer) => window.clearTimeout(timer));
  }, [notices]);
  return (
    <>
      {notices.map((n) => (
        <div key={n.id} className={`toast ${n.kind}`} data-notice={n.title}>
          <span className="toast-text">
            <strong>{t(n.title, n.params)}</strong>
            {n.text && (
              <span className="toast-detail">
                {[t(n.text, n.params), n.more && t(n.more.text, n.more.params)].filter(Boolean).join(" ")}
              </span>
            )}
            {n.detail && <span className="toast-detail toast-lines">{n.detail}</span>}
          </span>
          {n.action && (
            <button
              className="button small"
              data-notice-action=""
              onClick={() => {
                dismissNotice(n.id);
                n.action?.run();
              }}
            >
              {t(n.action.label)}
            </button>
          )}
          <button className="icon-button small" aria-label={t("dismiss")} onClick={() => dismissNotice(n.id)}>
            ×
          </button>
        </div>
      ))}
    </>
  );
}

export function OverlayHost() {
  const panel = useOverlays((s) => s.panel);
  return (
    <>
      {panel}
      <Prompt />
      <ContextMenu />
      <Toasts />
    </>
  );
}
