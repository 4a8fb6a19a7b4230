// The import screen: progress while files are read or notes are made, and between the two the
// review where the user chooses where the notes go and settles titles that clash.
import { useEffect, useMemo, useState } from "react";
import { autoRenameTitles, findTitleConflicts, targetPath, type ImportItem, type Placement } from "../../library/importPlacement";
import { useStore } from "../../store";
import { translate, type StringKey, type StringParams } from "../../strings";
import { cancelReading, finishReview, useImportSession } from "./importSession";
import "./imports.css";

type T = (key: StringKey, params?: StringParams) => string;

function useTexts(): T {
  const language = useStore((s) => s.language);
  return (key, params) => translate(language, key, params);
}

// Escape closes the innermost layer: here it cancels, as the Cancel button does.
function useEscape(action: (() => void) | undefined): void {
  useEffect(() => {
    if (!action) return;
    const onKey = (e: KeyboardEvent) => { if (e.key === "Escape") { e.preventDefault(); action(); } };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [action]);
}

function ProgressView({ title, done, total, current, onCancel }: { title: string; done: number; total: number; current: string; onCancel?: () => void }) {
  const t = useTexts();
  useEscape(onCancel);
  return (
    <div className="dialog-backdrop">
      <div className="dialog import-dialog" role="dialog" aria-modal="true" aria-label={title} data-feature="import-progress">
        <h2 className="dialog-title">{title}</h2>
        {/* One file (a OneNote conversion, say) has no steps to count: the bar only shows that work goes on. */}
        <progress className="import-progress" max={Math.max(total, 1)} value={total > 1 ? done : undefined} />
        <p className="dialog-body" data-import-done={done} data-import-total={total}>
          {t("imports.progress.count", { done, total })}
          {current && <span className="import-current" dir="auto">{current}</span>}
        </p>
        {onCancel && (
          <div className="dialog-actions">
            <button className="button" data-action="cancel-import" onClick={onCancel}>{t("common.cancel")}</button>
          </div>
        )}
      </div>
    </div>
  );
}

type PlacementKind = Placement["kind"];
const cancelReview = () => finishReview(null);

function Review({ items: initial }: { items: ImportItem[] }) {
  const t = useTexts();
  const notebooks = useStore((s) => s.notebooks);
  const activeFolderId = useStore((s) => s.activeFolderId);
  const activeNotebookId = useStore((s) => s.activeNotebookId);
  const sections = useMemo(() => notebooks.flatMap((nb) => nb.folders.map((f) => ({ id: f.id, label: `${nb.name} / ${f.name}` }))), [notebooks]);
  const nested = initial.some((i) => (i.folders?.length ?? 0) > 0) || new Set(initial.map((i) => i.onenoteSection ?? "")).size > 1;
  const firstSource = initial.find((i) => i.onenoteSection)?.onenoteSection || initial.find((i) => i.folders?.length)?.folders?.[0] || t("imports.defaultSection");
  const [kind, setKind] = useState<PlacementKind>(nested ? "perFolder" : activeFolderId ? "existing" : "newSection");
  const [folderId, setFolderId] = useState(activeFolderId && sections.some((s) => s.id === activeFolderId) ? activeFolderId : sections[0]?.id ?? "");
  const [notebookId, setNotebookId] = useState(notebooks.some((nb) => nb.id === activeNotebookId) ? activeNotebookId! : notebooks[0]?.id ?? "");
  const [sectionName, setSectionName] = useState(firstSource);
  const [looseName, setLooseName] = useState(t("imports.defaultSection"));
  const [items, setItems] = useState(initial.map((item) => ({ item, included: true })));
  const [duplicates, setDuplicates] = useState(false);

  const placement: Placement = kind === "existing" ? { kind, folderId }
    : kind === "newSection" ? { kind, notebookId, name: sectionName.trim() || t("imports.defaultSection") }
      : { kind, notebookId, looseName: looseName.trim() || t("imports.defaultSection") };
  const chosen = items.filter((i) => i.included).map((i) => i.item);
  const existing = kind === "existing" ? notebooks.flatMap((nb) => nb.folders).find((f) => f.id === folderId)?.notes ?? [] : [];
  const conflictIndices = new Set(findTitleConflicts(chosen, placement, existing));
  const chosenIndex = new Map(items.filter((i) => i.included).map((i, n) => [i, n]));
  const conflicts = duplicates ? 0 : conflictIndices.size;
  const ready = chosen.length > 0 && conflicts === 0 && (kind === "existing" ? !!folderId : !!notebookId);

  const renameAll = () => {
    const renamed = autoRenameTitles(chosen, placement, existing);
    let n = 0;
    setItems(items.map((i) => (i.included ? { ...i, item: renamed[n++] } : i)));
  };
  const setTitle = (index: number, title: string) => setItems(items.map((i, n) => (n === index ? { ...i, item: { ...i.item, title } } : i)));
  const toggle = (index: number) => setItems(items.map((i, n) => (n === index ? { ...i, included: !i.included } : i)));
  useEscape(cancelReview);
  const where = (item: ImportItem) => (kind === "perFolder" ? targetPath(item, placement).join(" / ") : "");

  return (
    <div className="dialog-backdrop">
      <div className="dialog import-dialog wide" role="dialog" aria-modal="true" aria-label={t("imports.review.title")} data-feature="import-review">
        <h2 className="dialog-title">{t("imports.review.title")}</h2>
        <fieldset className="import-placement">
          <legend className="field-label">{t("imports.placement")}</legend>
          <label className="import-option">
            <input type="radio" name="placement" value="existing" checked={kind === "existing"} disabled={!sections.length} onChange={() => setKind("existing")} />
            <span>{t("imports.placement.existing")}</span>
            <select className="select" data-field="import-section" value={folderId} disabled={kind !== "existing"} onChange={(e) => setFolderId(e.target.value)}>
              {sections.map((s) => <option key={s.id} value={s.id}>{s.label}</option>)}
            </select>
          </label>
          <label className="import-option">
            <input type="radio" name="placement" value="newSection" checked={kind === "newSection"} disabled={!notebooks.length} onChange={() => setKind("newSection")} />
            <span>{t("imports.placement.newSection")}</span>
            <input className="text-input" dir="auto" data-field="import-section-name" value={sectionName} disabled={kind !== "newSection"} onChange={(e) => setSectionName(e.target.value)} />
          </label>
          <label className="import-option">
            <input type="radio" name="placement" value="perFolder" checked={kind === "perFolder"} disabled={!notebooks.length} onChange={() => setKind("perFolder")} />
            <span>{t("imports.placement.perFolder")}</span>
            <input className="text-input" dir="auto" data-field="import-loose-name" aria-label={t("imports.placement.looseName")} title={t("imports.placement.looseName")}
              value={looseName} disabled={kind !== "perFolder"} onChange={(e) => setLooseName(e.target.value)} />
          </label>
          {kind !== "existing" && (
            <label className="import-option">
              <span>{t("imports.placement.notebook")}</span>
              <select className="select" data-field="import-notebook" value={notebookId} onChange={(e) => setNotebookId(e.target.value)}>
                {notebooks.map((nb) => <option key={nb.id} value={nb.id}>{nb.name}</option>)}
              </select>
            </label>
          )}
        </fieldset>
        <div className="import-list" role="list">
          {items.map((entry, index) => {
            const n = chosenIndex.get(entry);
            const clash = !duplicates && n !== undefined && conflictIndices.has(n);
            return (
              <div key={index} role="listitem" className={clash ? "import-row conflict" : "import-row"} data-import-row={index}>
                <input type="checkbox" checked={entry.included} aria-label={t("imports.include")} onChange={() => toggle(index)} />
                <input className="text-input" dir="auto" value={entry.item.title} disabled={!entry.included} aria-invalid={clash}
                  onChange={(e) => setTitle(index, e.target.value)} />
                {where(entry.item) && <span className="import-where" dir="auto">{where(entry.item)}</span>}
              </div>
            );
          })}
        </div>
        {conflictIndices.size > 0 && (
          <div className="import-conflicts" data-conflicts={conflicts}>
            <span>{t("imports.conflicts", { count: conflictIndices.size })}</span>
            <button className="button small" data-action="rename-conflicts" onClick={renameAll}>{t("imports.renameAll")}</button>
            <label className="import-option"><input type="checkbox" checked={duplicates} onChange={() => setDuplicates(!duplicates)} />{t("imports.allowDuplicates")}</label>
          </div>
        )}
        <div className="dialog-actions">
          <button className="button" onClick={cancelReview}>{t("common.cancel")}</button>
          <button className="button primary" data-action="confirm-import" disabled={!ready}
            onClick={() => finishReview({ items: chosen, placement })}>{t("imports.confirm", { count: chosen.length })}</button>
        </div>
      </div>
    </div>
  );
}

export function ImportDialog() {
  const phase = useImportSession((s) => s.phase);
  const t = useTexts();
  if (phase.kind === "reading") {
    return <ProgressView title={t("imports.reading")} {...phase.progress} onCancel={cancelReading} />;
  }
  if (phase.kind === "creating") return <ProgressView title={t("imports.creating")} {...phase.progress} />;
  if (phase.kind === "review") return <Review items={phase.items} />;
  return null;
}
