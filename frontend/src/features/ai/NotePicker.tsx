// Choosing notes for a chat to read: a filter over the library's titles and a checked list.
import { useMemo, useState } from "react";
import { useStore } from "../../store";
import { useT } from "../../shared/i18n";

// A long library lists its first matches; the filter finds the rest.
const SHOWN = 200;

export function NotePicker({ chosen, onDone }: { chosen: string[]; onDone: (noteIds: string[] | null) => void }) {
  const t = useT();
  const notebooks = useStore((s) => s.notebooks);
  const [filter, setFilter] = useState("");
  const [picked, setPicked] = useState<string[]>([]);
  const rows = useMemo(() => {
    const needle = filter.trim().toLocaleLowerCase();
    const all = notebooks.flatMap((nb) =>
      nb.folders.flatMap((f) =>
        f.notes.map((n) => ({
          id: n.id,
          title: n.title,
          where: `${nb.name} / ${f.name}`,
          excluded: n.includeInAiContext === false,
        })),
      ),
    );
    return all
      .filter((r) => !chosen.includes(r.id) && (!needle || r.title.toLocaleLowerCase().includes(needle)))
      .slice(0, SHOWN);
  }, [notebooks, filter, chosen]);
  return (
    <div
      className="ai-picker"
      role="dialog"
      aria-label={t("aiPickNotes")}
      onKeyDown={(e) => e.key === "Escape" && onDone(null)}
    >
      <input
        className="ai-picker-filter"
        autoFocus
        value={filter}
        placeholder={t("aiPickFilter")}
        aria-label={t("aiPickFilter")}
        onChange={(e) => setFilter(e.target.value)}
      />
      <ul className="ai-picker-list">
        {rows.map((r) => (
          <li key={r.id} className={r.excluded ? "left-out" : ""} title={r.excluded ? t("aiExcludedNote") : undefined}>
            <label>
              <input
                type="checkbox"
                data-note-id={r.id}
                checked={picked.includes(r.id)}
                onChange={(e) => setPicked(e.target.checked ? [...picked, r.id] : picked.filter((id) => id !== r.id))}
              />
              <span className="ai-picker-title" dir="auto">
                {r.title}
              </span>
              <span className="ai-picker-where" dir="auto">
                {r.where}
              </span>
            </label>
          </li>
        ))}
      </ul>
      <div className="ai-picker-actions">
        <button type="button" onClick={() => onDone(null)}>
          {t("cancel")}
        </button>
        <button
          type="button"
          className="primary"
          data-action="add-picked"
          disabled={!picked.length}
          onClick={() => onDone(picked)}
        >
          {t("aiAddPicked")}
        </button>
      </div>
    </div>
  );
}
