// The command palette: one field over a list of the catalogue's actions and the notes by title.
// Up and Down choose, Enter runs, Escape goes back to where the keyboard was.
import { useEffect, useMemo, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { useT } from "../../shared/i18n";
import { moveHighlight, useOptionRow } from "../../shared/listKeys";
import { useStore } from "../../store";
import { noteItemId, paletteMatches, recentPaletteItems, usePalette, type PaletteItem } from "./palette";
import "./palette.css";

function notesOf(notebooks: ReturnType<typeof useStore.getState>["notebooks"], untitled: string): PaletteItem[] {
  return notebooks.flatMap((notebook) =>
    notebook.folders.flatMap((section) =>
      section.notes.map((note): PaletteItem => ({
        id: noteItemId(note.id),
        label: note.title || untitled,
        detail: `${notebook.name} / ${section.name}`,
        kind: "note",
      })),
    ),
  );
}

function Row({
  item,
  selected,
  onRun,
  onHover,
}: {
  item: PaletteItem;
  selected: boolean;
  onRun(): void;
  onHover(): void;
}) {
  const option = useOptionRow(selected, onRun, onHover);
  return (
    <div
      {...option}
      id={`palette-${item.id}`}
      className={selected ? "palette-item selected" : "palette-item"}
      data-item={item.id}
      data-kind={item.kind}
    >
      <span className="palette-label" dir="auto">
        {item.label}
      </span>
      {item.detail &&
        (item.kind === "action" ? (
          <kbd className="palette-keys" dir="ltr">
            {item.detail}
          </kbd>
        ) : (
          <span className="palette-place" dir="auto">
            {item.detail}
          </span>
        ))}
    </div>
  );
}

/** Carries out the item chosen (none: the palette was closed), given where the keyboard was before. */
type PaletteRun = (item: PaletteItem | null, before: HTMLElement | null) => void;

/**
 * The palette while it is open; `actions` are the catalogue's.
 */
function CommandPalette({ actions, run }: { actions: PaletteItem[]; run: PaletteRun }) {
  const t = useT();
  const notebooks = useStore((s) => s.notebooks);
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  // Where the keyboard was, to go back to when nothing is chosen.
  const [before] = useState(() => document.activeElement as HTMLElement | null);
  const recent = useMemo(recentPaletteItems, []);
  const untitled = t("untitled");
  const items = useMemo(() => [...actions, ...notesOf(notebooks, untitled)], [actions, notebooks, untitled]);
  const shown = useMemo(() => paletteMatches(items, query, recent), [items, query, recent]);

  useEffect(() => input.current?.focus(), []);
  useEffect(() => setSelected(0), [query]);

  // The palette goes first: while it is there, it keeps the keyboard in itself.
  const shut = () => flushSync(() => usePalette.getState().setOpen(false));
  const close = () => {
    shut();
    run(null, before);
  };
  const choose = (item: PaletteItem | undefined) => {
    if (!item) return;
    shut();
    run(item, before);
  };
  const onKey = (e: React.KeyboardEvent) => {
    if (moveHighlight(e, shown.length, setSelected)) return;
    if (e.key === "Enter") {
      e.preventDefault();
      choose(shown[selected]);
    } else if (e.key === "Escape") {
      e.preventDefault();
      close();
    }
  };

  return (
    <div className="dialog-backdrop palette-backdrop" onMouseDown={close}>
      <div
        className="dialog palette"
        role="dialog"
        aria-modal="true"
        aria-label={t("paletteTitle")}
        onMouseDown={(e) => e.stopPropagation()}
      >
        <input
          ref={input}
          className="text-input palette-input"
          dir="auto"
          value={query}
          placeholder={t("palettePlaceholder")}
          aria-label={t("paletteTitle")}
          role="combobox"
          aria-expanded={shown.length > 0}
          aria-controls="palette-items"
          aria-activedescendant={shown[selected] ? `palette-${shown[selected].id}` : undefined}
          onChange={(e) => setQuery(e.target.value)}
          onKeyDown={onKey}
        />
        <div className="palette-items" id="palette-items" role="listbox">
          {shown.map((item, i) => (
            <Row
              key={item.id}
              item={item}
              selected={i === selected}
              onRun={() => choose(item)}
              onHover={() => setSelected(i)}
            />
          ))}
          {shown.length === 0 && <div className="palette-empty">{t("paletteNothing")}</div>}
        </div>
      </div>
    </div>
  );
}

/** Shows the palette while it is open. */
export function CommandPaletteHost(props: { actions(): PaletteItem[]; run: PaletteRun }) {
  const open = usePalette((s) => s.open);
  const language = useStore((s) => s.language);
  // The labels and keys are read as it opens, so a key changed in settings shows at once.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const actions = useMemo(() => (open ? props.actions() : []), [open, language]);
  return open ? <CommandPalette actions={actions} run={props.run} /> : null;
}
