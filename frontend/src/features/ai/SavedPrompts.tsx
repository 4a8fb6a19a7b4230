// Prompts the user keeps for reuse: picked into the input, saved from it.
import { useState } from "react";
import { useStore } from "../../store";
import { useT } from "../../shared/i18n";
import { cutText } from "../../blockeditor/cutText";

const TITLE_LENGTH = 40;

export function SavedPrompts({ draft, onPick }: { draft: string; onPick: (text: string) => void }) {
  const t = useT();
  const prompts = useStore((s) => s.savedPrompts);
  const [open, setOpen] = useState(false);
  const save = () => {
    const text = draft.trim();
    if (!text || prompts.some((p) => p.text === text)) return;
    const now = Date.now();
    const prompt = {
      id: `prompt-${now.toString(36)}`,
      title: cutText(text.replace(/\s+/g, " "), TITLE_LENGTH),
      text,
      createdAt: now,
      updatedAt: now,
    };
    useStore.getState().update({ savedPrompts: [...prompts, prompt] });
  };
  return (
    <div className="ai-prompts">
      <button type="button" data-action="saved-prompts" aria-expanded={open} onClick={() => setOpen(!open)}>
        {t("aiSavedPrompts")}
      </button>
      {open && (
        <div className="ai-prompts-menu" role="menu" onKeyDown={(e) => e.key === "Escape" && setOpen(false)}>
          {prompts.length === 0 && <p className="ai-empty">{t("aiNoSavedPrompts")}</p>}
          {prompts.map((p) => (
            <div key={p.id} className="ai-prompt">
              <button
                type="button"
                role="menuitem"
                dir="auto"
                onClick={() => {
                  onPick(p.text);
                  setOpen(false);
                }}
              >
                {p.title}
              </button>
              <button
                type="button"
                aria-label={t("aiRemovePrompt", { title: p.title })}
                title={t("aiRemovePrompt", { title: p.title })}
                onClick={() => useStore.getState().update({ savedPrompts: prompts.filter((x) => x.id !== p.id) })}
              >
                ×
              </button>
            </div>
          ))}
          {draft.trim() && (
            <button type="button" role="menuitem" className="ai-prompt-save" data-action="save-prompt" onClick={save}>
              {t("aiSavePrompt")}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
