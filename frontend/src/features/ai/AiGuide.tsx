// The AI guide: for each note, whether the AI may read it at all, and whether it takes the note as
// instructions or as reference, in the chat, in edits or in both.
import { useLayoutEffect, useMemo, useRef, useState } from "react";
import { LOCAL_KEYS, readLocal, writeLocal } from "../../store/localKeys";
import { useStore } from "../../store";
import { mapNote } from "../../library/tree";
import type { NoteAiConfig } from "../../store/types";
import { useT } from "../../shared/i18n";
import type { StringKey } from "../../strings";

// A long library lists its first matches; the filter finds the rest.
const SHOWN = 100;

// Each note's two choices, what the AI takes it as and where, then its two instruction texts.
const CHOICES = [
  {
    field: "role",
    label: "aiGuideRole",
    options: [
      ["rules", "aiRoleRules"],
      ["context", "aiRoleContext"],
    ],
  },
  {
    field: "scope",
    label: "aiGuideScope",
    options: [
      ["both", "aiScopeBoth"],
      ["chat", "aiScopeChat"],
      ["edit", "aiScopeEdit"],
    ],
  },
] as const satisfies readonly {
  field: keyof NoteAiConfig;
  label: StringKey;
  options: readonly (readonly [string, StringKey])[];
}[];

const TEXTS = [
  { field: "aiInstructions", label: "aiGuideInstructions" },
  { field: "selfInstructions", label: "aiGuideSelfInstructions" },
] as const satisfies readonly { field: keyof NoteAiConfig; label: StringKey }[];

const EMPTY: NoteAiConfig = { role: "context", scope: "both", aiInstructions: "", selfInstructions: "" };

function setConfig(noteId: string, change: Partial<NoteAiConfig>): void {
  const s = useStore.getState();
  const current = s.noteAiConfigs[noteId] ?? EMPTY;
  s.update({ noteAiConfigs: { ...s.noteAiConfigs, [noteId]: { ...current, ...change } } });
}

function setIncluded(noteId: string, included: boolean): void {
  const s = useStore.getState();
  s.update({ notebooks: mapNote(s.notebooks, noteId, (n) => ({ ...n, includeInAiContext: included })) });
}

export function AiGuide() {
  const t = useT();
  const notebooks = useStore((s) => s.notebooks);
  const configs = useStore((s) => s.noteAiConfigs);
  const [filter, setFilter] = useState("");
  const [openId, setOpenId] = useState<string | null>(null);
  // The list opens where it was last scrolled to.
  const list = useRef<HTMLUListElement>(null);
  useLayoutEffect(() => {
    if (list.current) list.current.scrollTop = readLocal(LOCAL_KEYS.aiGuideScrollTop);
  }, []);
  const rows = useMemo(() => {
    const needle = filter.trim().toLocaleLowerCase();
    return notebooks
      .flatMap((nb) => nb.folders.flatMap((f) => f.notes.map((note) => ({ note, where: `${nb.name} / ${f.name}` }))))
      .filter((r) => !needle || r.note.title.toLocaleLowerCase().includes(needle))
      .slice(0, SHOWN);
  }, [notebooks, filter]);
  return (
    <div className="ai-guide" data-feature="ai-guide">
      <h3 className="settings-subheading">{t("aiGuide")}</h3>
      <p className="settings-note">{t("aiGuideText")}</p>
      <input
        className="text-input ai-guide-filter"
        value={filter}
        placeholder={t("aiPickFilter")}
        aria-label={t("aiPickFilter")}
        onChange={(e) => setFilter(e.target.value)}
      />
      {rows.length === 0 && <p className="settings-note">{t("aiGuideEmpty")}</p>}
      <ul
        className="ai-guide-list"
        ref={list}
        onScroll={(e) => writeLocal(LOCAL_KEYS.aiGuideScrollTop, Math.round(e.currentTarget.scrollTop))}
      >
        {rows.map(({ note, where }) => {
          const config = configs[note.id] ?? EMPTY;
          const included = note.includeInAiContext !== false;
          return (
            <li key={note.id} data-note-id={note.id} className={included ? "" : "left-out"}>
              <div className="ai-guide-row">
                <input
                  type="checkbox"
                  className="switch"
                  role="switch"
                  checked={included}
                  aria-label={t("aiGuideInclude")}
                  title={t("aiGuideInclude")}
                  data-action="include-in-ai"
                  onChange={(e) => setIncluded(note.id, e.target.checked)}
                />
                <button
                  type="button"
                  className="ai-guide-title"
                  aria-expanded={openId === note.id}
                  onClick={() => setOpenId(openId === note.id ? null : note.id)}
                >
                  <span dir="auto">{note.title}</span>
                  <span className="ai-picker-where" dir="auto">
                    {where}
                  </span>
                </button>
                {CHOICES.map(({ field, label, options }) => (
                  <select
                    key={field}
                    className="select"
                    value={config[field]}
                    aria-label={t(label)}
                    data-guide={field}
                    disabled={!included}
                    onChange={(e) => setConfig(note.id, { [field]: e.target.value })}
                  >
                    {options.map(([value, text]) => (
                      <option key={value} value={value}>
                        {t(text)}
                      </option>
                    ))}
                  </select>
                ))}
              </div>
              {openId === note.id && (
                <div className="ai-guide-details">
                  {TEXTS.map(({ field, label }) => (
                    <label key={field}>
                      <span>{t(label)}</span>
                      <textarea
                        className="text-input"
                        rows={2}
                        value={config[field]}
                        data-guide={field}
                        onChange={(e) => setConfig(note.id, { [field]: e.target.value })}
                      />
                    </label>
                  ))}
                </div>
              )}
            </li>
          );
        })}
      </ul>
    </div>
  );
}
