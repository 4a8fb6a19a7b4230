// The import screen: progress while files are read or notes are made, and between the two the
// review where the user chooses where the notes go and settles titles that clash.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from "react";
import {
  autoRenameTitles,
  findTitleConflicts,
  importName,
  targetPath,
  type ImportItem,
  type Placement,
} from "../../library/importPlacement";
import { useStore } from "../../store";
import { translate, type StringKey, type StringParams } from "../../strings";
import { cancelReading, finishReview, notImportedLines, useImportSession } from "./importSession";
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
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        action();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [action]);
}

// A modal dialog (over the import's backdrop) used from the keyboard: it takes the focus when it opens (the first of the
// `initial` selectors that finds an element, else the dialog itself), and Enter outside buttons and lists presses `onConfirm`.
function Modal({
  label,
  feature,
  wide,
  initial,
  onConfirm,
  children,
}: {
  label: string;
  feature: string;
  wide?: boolean;
  initial: string[];
  onConfirm?: () => void;
  children: ReactNode;
}) {
  const ref = useRef<HTMLDivElement>(null);
  // Only on opening: later changes inside must not pull the focus back.
  const opening = useRef(initial);
  useEffect(() => {
    const box = ref.current;
    if (!box) return;
    const first = opening.current.map((selector) => box.querySelector<HTMLElement>(selector)).find(Boolean);
    (first ?? box).focus();
  }, []);
  // Tab is kept inside by the app's one modal focus trap.
  const onKeyDown = (e: ReactKeyboardEvent<HTMLDivElement>) => {
    if (
      e.key === "Enter" &&
      onConfirm &&
      !(e.target instanceof HTMLButtonElement || e.target instanceof HTMLSelectElement)
    ) {
      e.preventDefault();
      onConfirm();
    }
  };
  return (
    <div
      ref={ref}
      className={wide ? "dialog import-dialog wide" : "dialog import-dialog"}
      role="dialog"
      aria-modal="true"
      aria-label={label}
      data-feature={feature}
      tabIndex={-1}
      onKeyDown={onKeyDown}
    >
      {children}
    </div>
  );
}

function ProgressView({
  title,
  done,
  total,
  current,
  onCancel,
}: {
  title: string;
  done: number;
  total: number;
  current: string;
  onCancel?: () => void;
}) {
  const t = useTexts();
  useEscape(onCancel);
  const counted = total > 1;
  return (
    <Modal label={title} feature="import-progress" initial={['[data-action="cancel-import"]']}>
      <h2 className="dialog-title">{title}</h2>
      {/* One file (a OneNote conversion, say) has no steps to count: the bar only shows that work goes on. */}
      <progress
        className="import-progress"
        role="progressbar"
        aria-label={title}
        max={Math.max(total, 1)}
        value={counted ? done : undefined}
        aria-valuemin={0}
        aria-valuemax={Math.max(total, 1)}
        aria-valuenow={counted ? done : undefined}
        aria-valuetext={counted ? t("importsProgressCount", { done, total }) : undefined}
      />
      <p className="dialog-body" aria-live="polite" data-import-done={done} data-import-total={total}>
        {t("importsProgressCount", { done, total })}
        {current && (
          <span className="import-current" dir="auto">
            {current}
          </span>
        )}
      </p>
      {onCancel && (
        <div className="dialog-actions">
          <button className="button" data-action="cancel-import" onClick={onCancel}>
            {t("commonCancel")}
          </button>
        </div>
      )}
    </Modal>
  );
}

type PlacementKind = Placement["kind"];
const cancelReview = () => finishReview(null);

function Review({ items: initial }: { items: ImportItem[] }) {
  const t = useTexts();
  const notebooks = useStore((s) => s.notebooks);
  const activeFolderId = useStore((s) => s.activeFolderId);
  const activeNotebookId = useStore((s) => s.activeNotebookId);
  const sections = useMemo(
    () => notebooks.flatMap((nb) => nb.folders.map((f) => ({ id: f.id, label: `${nb.name} / ${f.name}` }))),
    [notebooks],
  );
  const nested =
    initial.some((i) => (i.folders?.length ?? 0) > 0 || (i.onenoteGroups?.length ?? 0) > 0) ||
    new Set(initial.map((i) => i.onenoteSection ?? "")).size > 1;
  const firstSource =
    initial.find((i) => i.onenoteSection)?.onenoteSection ||
    initial.find((i) => i.folders?.length)?.folders?.[0] ||
    t("importsDefaultSection");
  // With no notebook at all, the notes go into a new one named after what is imported.
  const noNotebook = notebooks.length === 0;
  const [newNotebook, setNewNotebook] = useState(() => importName(initial) ?? t("importsDefaultNotebook"));
  const [kind, setKind] = useState<PlacementKind>(
    nested ? "perFolder" : activeFolderId && sections.length ? "existing" : "newSection",
  );
  const [folderId, setFolderId] = useState(
    activeFolderId && sections.some((s) => s.id === activeFolderId) ? activeFolderId : (sections[0]?.id ?? ""),
  );
  const [notebookId, setNotebookId] = useState(
    notebooks.some((nb) => nb.id === activeNotebookId) ? activeNotebookId! : (notebooks[0]?.id ?? ""),
  );
  const [sectionName, setSectionName] = useState(firstSource);
  const [looseName, setLooseName] = useState(t("importsDefaultSection"));
  const inNew = noNotebook ? { newNotebook: newNotebook.trim() || t("importsDefaultNotebook") } : {};
  const placement: Placement =
    kind === "existing"
      ? { kind, folderId }
      : kind === "newSection"
        ? { kind, notebookId, name: sectionName.trim() || t("importsDefaultSection"), ...inNew }
        : { kind, notebookId, looseName: looseName.trim() || t("importsDefaultSection"), ...inNew };
  const existing =
    kind === "existing" ? (notebooks.flatMap((nb) => nb.folders).find((f) => f.id === folderId)?.notes ?? []) : [];
  // Titles that clash where the review first places them (two pages of a section of one title)
  // start renamed as the rename rule renames them; the user may still change them or the place.
  const [items, setItems] = useState(() =>
    (findTitleConflicts(initial, placement, existing).length
      ? autoRenameTitles(initial, placement, existing)
      : initial
    ).map((item) => ({ item, included: true })),
  );
  const [duplicates, setDuplicates] = useState(false);
  const failures = useImportSession((s) => s.failures);
  const skipped = useImportSession((s) => s.skipped);
  const language = useStore((s) => s.language);
  const notImported = useMemo(() => notImportedLines(failures, skipped, language), [failures, skipped, language]);
  const chosen = items.filter((i) => i.included).map((i) => i.item);
  const conflictIndices = new Set(findTitleConflicts(chosen, placement, existing));
  const chosenIndex = new Map(items.filter((i) => i.included).map((i, n) => [i, n]));
  const conflicts = duplicates ? 0 : conflictIndices.size;
  const ready = chosen.length > 0 && conflicts === 0 && (kind === "existing" ? !!folderId : !!notebookId || noNotebook);

  const renameAll = () => {
    const renamed = autoRenameTitles(chosen, placement, existing);
    let n = 0;
    setItems(items.map((i) => (i.included ? { ...i, item: renamed[n++] } : i)));
  };
  const setTitle = (index: number, title: string) =>
    setItems(items.map((i, n) => (n === index ? { ...i, item: { ...i.item, title } } : i)));
  const toggle = (index: number) => setItems(items.map((i, n) => (n === index ? { ...i, included: !i.included } : i)));
  useEscape(cancelReview);
  const where = (item: ImportItem) => (kind === "perFolder" ? targetPath(item, placement).join(" / ") : "");
  const confirm = () => {
    if (ready) finishReview({ items: chosen, picked: items.flatMap((i, n) => (i.included ? [n] : [])), placement });
  };

  return (
    <Modal
      label={t("importsReviewTitle")}
      feature="import-review"
      wide
      onConfirm={confirm}
      initial={[
        '[data-action="confirm-import"]:not(:disabled)',
        ".import-row.conflict .text-input",
        'input[name="placement"]:checked',
      ]}
    >
      <h2 className="dialog-title">{t("importsReviewTitle")}</h2>
      <fieldset className="import-placement">
        <legend className="field-label">{t("importsPlacement")}</legend>
        <label className="import-option">
          <input
            type="radio"
            name="placement"
            value="existing"
            checked={kind === "existing"}
            disabled={!sections.length}
            onChange={() => setKind("existing")}
          />
          <span>{t("importsPlacementExisting")}</span>
          <select
            className="select"
            data-field="import-section"
            value={folderId}
            disabled={kind !== "existing"}
            onChange={(e) => setFolderId(e.target.value)}
          >
            {sections.map((s) => (
              <option key={s.id} value={s.id}>
                {s.label}
              </option>
            ))}
          </select>
        </label>
        <label className="import-option">
          <input
            type="radio"
            name="placement"
            value="newSection"
            checked={kind === "newSection"}
            onChange={() => setKind("newSection")}
          />
          <span>{t("importsPlacementNewSection")}</span>
          <input
            className="text-input"
            dir="auto"
            data-field="import-section-name"
            value={sectionName}
            disabled={kind !== "newSection"}
            onChange={(e) => setSectionName(e.target.value)}
          />
        </label>
        <label className="import-option">
          <input
            type="radio"
            name="placement"
            value="perFolder"
            checked={kind === "perFolder"}
            onChange={() => setKind("perFolder")}
          />
          <span>{t("importsPlacementPerFolder")}</span>
          <input
            className="text-input"
            dir="auto"
            data-field="import-loose-name"
            aria-label={t("importsPlacementLooseName")}
            title={t("importsPlacementLooseName")}
            value={looseName}
            disabled={kind !== "perFolder"}
            onChange={(e) => setLooseName(e.target.value)}
          />
        </label>
        {kind !== "existing" && noNotebook && (
          <>
            <label className="import-option">
              <span>{t("importsPlacementNewNotebook")}</span>
              <input
                className="text-input"
                dir="auto"
                data-field="import-new-notebook"
                aria-describedby="import-new-notebook-hint"
                value={newNotebook}
                onChange={(e) => setNewNotebook(e.target.value)}
              />
            </label>
            <p className="import-hint" id="import-new-notebook-hint" data-hint="new-notebook">
              {t("importsNewNotebookHint")}
            </p>
          </>
        )}
        {kind !== "existing" && !noNotebook && (
          <label className="import-option">
            <span>{t("importsPlacementNotebook")}</span>
            <select
              className="select"
              data-field="import-notebook"
              value={notebookId}
              onChange={(e) => setNotebookId(e.target.value)}
            >
              {notebooks.map((nb) => (
                <option key={nb.id} value={nb.id}>
                  {nb.name}
                </option>
              ))}
            </select>
          </label>
        )}
      </fieldset>
      <div className="import-list" role="list">
        {items.map((entry, index) => {
          const n = chosenIndex.get(entry);
          const clash = !duplicates && n !== undefined && conflictIndices.has(n);
          return (
            <div
              key={index}
              role="listitem"
              className={clash ? "import-row conflict" : "import-row"}
              data-import-row={index}
              data-page-level={entry.item.pageLevel}
            >
              <input
                type="checkbox"
                checked={entry.included}
                aria-label={`${t("importsInclude")}: ${entry.item.title}`}
                onChange={() => toggle(index)}
              />
              <input
                className="text-input"
                dir="auto"
                value={entry.item.title}
                disabled={!entry.included}
                aria-invalid={clash}
                aria-label={t("importsNoteTitle")}
                onChange={(e) => setTitle(index, e.target.value)}
              />
              {where(entry.item) && (
                <span className="import-where" dir="auto">
                  {where(entry.item)}
                </span>
              )}
            </div>
          );
        })}
      </div>
      {notImported.length > 0 && (
        <details className="import-not-imported" data-not-imported={notImported.length} open>
          <summary>{`${t("importsReviewNotImported")} (${notImported.length})`}</summary>
          <ul>
            {notImported.map((line, n) => (
              <li key={n}>{line}</li>
            ))}
          </ul>
        </details>
      )}
      {conflictIndices.size > 0 && (
        <div className="import-conflicts" data-conflicts={conflicts}>
          <span>{t("importsConflicts", { count: conflictIndices.size })}</span>
          <button type="button" className="button small" data-action="rename-conflicts" onClick={renameAll}>
            {t("importsRenameAll")}
          </button>
          <label className="import-option">
            <input type="checkbox" checked={duplicates} onChange={() => setDuplicates(!duplicates)} />
            {t("importsAllowDuplicates")}
          </label>
        </div>
      )}
      <div className="dialog-actions">
        <button type="button" className="button" data-action="cancel-review" onClick={cancelReview}>
          {t("commonCancel")}
        </button>
        <button
          type="button"
          className="button primary"
          data-action="confirm-import"
          disabled={!ready}
          onClick={confirm}
        >
          {t("importsConfirm", { count: chosen.length })}
        </button>
      </div>
    </Modal>
  );
}

export function ImportDialog() {
  const phase = useImportSession((s) => s.phase);
  const t = useTexts();
  if (phase.kind === "idle") return null;
  // One backdrop from the reading to the last note made: when the review follows the progress only
  // the dialog is drawn again, where a backdrop taken out and put back would redraw the whole window.
  // While files are read it blocks clicks at once but shows itself only once the reading lasts: a
  // short reading then draws nothing before its review.
  return (
    <div className={phase.kind === "reading" ? "dialog-backdrop import-reading" : "dialog-backdrop"}>
      {phase.kind === "reading" ? (
        <ProgressView title={t("importsReading")} {...phase.progress} onCancel={cancelReading} />
      ) : phase.kind === "creating" ? (
        <ProgressView title={t("importsCreating")} {...phase.progress} />
      ) : (
        <Review items={phase.items} />
      )}
    </div>
  );
}
