import { useDateLook } from "../../shared/dates";
import { useEffect, useMemo, useRef, useState } from "react";
import { libraryContext } from "../../library/context";
import { loadNoteTexts, textHeld } from "../../library/noteTexts";
import { libraryActions } from "../state/store";
import { findNote } from "../../library/tree";
import { useStore } from "../../store";
import { useT } from "../../shared/i18n";
import { useView } from "../state/view";
import { ask, toast } from "../../shared/overlays";
import { visibleText, type VersionCopy } from "../../library/versions";
import { changeRuns, lineDiff, withoutWhiteSpace, type DiffLine } from "./lineDiff";
import { versionLabels } from "./versionLabels";
import { LOCAL_KEYS, readLocal, writeLocal } from "../../store/localKeys";
import { failureText } from "../../host/failures";

/** A strip beside the comparison with a mark for each run of changes; a mark scrolls to its lines. */
function OverviewRuler({ diff, list }: { diff: DiffLine[]; list: React.RefObject<HTMLDivElement | null> }) {
  const t = useT();
  return (
    <div className="diff-ruler" aria-label={t("compareRuler")}>
      {changeRuns(diff).map((run) => (
        <button
          key={run.line}
          className={`diff-ruler-mark ${run.kind}`}
          tabIndex={-1}
          aria-label={t("compareRulerMark", { line: run.line + 1 })}
          style={{ insetBlockStart: `${run.top * 100}%`, blockSize: `max(3px, ${run.height * 100}%)` }}
          onClick={() => list.current?.children[run.line]?.scrollIntoView({ block: "center" })}
        />
      ))}
    </div>
  );
}

function StoredCheck(props: { setting: string; label: string; checked: boolean; onChange(on: boolean): void }) {
  return (
    <label className="check">
      <input
        type="checkbox"
        data-setting={props.setting}
        checked={props.checked}
        onChange={(e) => props.onChange(e.target.checked)}
      />
      {props.label}
    </label>
  );
}

export default function NoteHistory({ noteId }: { noteId: string }) {
  const t = useT();
  const close = () => useView.getState().setHistoryNote(null);
  const note = useStore((s) => findNote(s.notebooks, noteId)?.note);
  const look = useDateLook();
  const [versions, setVersions] = useState<VersionCopy[] | null>(null);
  const [chosen, setChosen] = useState<string | null>(null);
  const [text, setText] = useState<string | null>(null);
  const [ignoreWhiteSpace, setIgnoreWhiteSpace] = useState(() => readLocal(LOCAL_KEYS.compareIgnoreWhiteSpace));
  const [ruler, setRuler] = useState(() => readLocal(LOCAL_KEYS.compareOverviewRuler));
  const lines = useRef<HTMLDivElement>(null);

  // The text the versions are compared with, when it is still in the note's file.
  useEffect(() => void loadNoteTexts(libraryContext(), [noteId]), [noteId]);
  const showVersions = () =>
    libraryActions.listVersions(noteId).then(
      (list) => {
        setVersions(list);
        setChosen(list[0]?.path ?? null);
      },
      () => setVersions([]),
    );
  useEffect(() => void showVersions(), [noteId]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    setText(null);
    if (chosen)
      void libraryContext()
        .storage.readNote(chosen)
        .then(setText, () => setText(""));
  }, [chosen]);

  const diff = useMemo(
    () =>
      text === null || !note || !textHeld(note)
        ? []
        : lineDiff(
            visibleText(text).split("\n"),
            visibleText(note.content).split("\n"),
            ignoreWhiteSpace ? withoutWhiteSpace : undefined,
          ),
    [text, note, ignoreWhiteSpace],
  );
  const labels = useMemo(() => {
    const list = versions ?? [];
    const named = versionLabels(
      list.map((v) => v.modifiedAt),
      look,
    );
    return new Map(list.map((v, i) => [v.path, named[i]]));
  }, [versions, look]);
  const added = diff.filter((d) => d.kind === "added").length;
  const removed = diff.filter((d) => d.kind === "removed").length;
  if (!note) return null;

  // The version's file goes after the user agrees; the list is then read again from the folder.
  const deleteVersion = async (version: VersionCopy) => {
    const ok = await ask({
      title: t("versionDeleteTitle"),
      body: t("versionDeleteBody", { date: labels.get(version.path) ?? "" }),
      confirmLabel: t("versionDelete"),
      danger: true,
    });
    if (!ok) return;
    try {
      await libraryActions.deleteVersion(noteId, version.path);
      toast(t("versionDeleted"));
    } catch (error) {
      console.error("Failed to delete a version copy:", error);
      toast(t("versionDeleteFailed"), { tone: "error" });
    }
    await showVersions();
  };
  const chosenVersion = versions?.find((v) => v.path === chosen);

  return (
    <div className="dialog-backdrop" onMouseDown={close}>
      <div
        className="dialog history"
        role="dialog"
        aria-modal="true"
        aria-label={t("historyTitle", { title: note.title })}
        onMouseDown={(e) => e.stopPropagation()}
      >
        <h2 className="dialog-title" dir="auto">
          {t("historyTitle", { title: note.title })}
        </h2>
        <div className="history-body">
          <div className="history-list" role="listbox">
            {versions === null && <div className="splash-mark small" />}
            {versions?.length === 0 && <p className="empty-hint">{t("historyEmpty", { key: "Ctrl+S" })}</p>}
            {versions?.map((v) => (
              <button
                key={v.path}
                role="option"
                aria-selected={v.path === chosen}
                className={v.path === chosen ? "history-item selected" : "history-item"}
                onClick={() => setChosen(v.path)}
                onKeyDown={(e) => {
                  if (e.key !== "Delete") return;
                  e.preventDefault();
                  setChosen(v.path);
                  void deleteVersion(v);
                }}
              >
                {labels.get(v.path)}
              </button>
            ))}
          </div>
          <div className="history-compare">
            {chosen && text !== null && (
              <>
                <div className="history-summary">
                  <span className="history-counts">
                    {added + removed === 0
                      ? t("historySameText")
                      : `${t("historyCompare")}: ${t("linesRemoved", { count: removed })}, ${t("linesAdded", { count: added })}`}
                  </span>
                  <StoredCheck
                    setting="compare-ignore-white-space"
                    label={t("compareIgnoreWhiteSpace")}
                    checked={ignoreWhiteSpace}
                    onChange={(on) => {
                      writeLocal(LOCAL_KEYS.compareIgnoreWhiteSpace, on);
                      setIgnoreWhiteSpace(on);
                    }}
                  />
                  <StoredCheck
                    setting="compare-ruler"
                    label={t("compareRuler")}
                    checked={ruler}
                    onChange={(on) => {
                      writeLocal(LOCAL_KEYS.compareOverviewRuler, on);
                      setRuler(on);
                    }}
                  />
                </div>
                <div className="diff-view">
                  <div className="diff" dir="auto" ref={lines}>
                    {diff.map((line, i) => (
                      <div key={i} className={`diff-line ${line.kind}`}>
                        <span className="diff-sign">
                          {line.kind === "added" ? "+" : line.kind === "removed" ? "−" : " "}
                        </span>
                        {line.text || "\u00a0"}
                      </div>
                    ))}
                  </div>
                  {ruler && <OverviewRuler diff={diff} list={lines} />}
                </div>
              </>
            )}
          </div>
        </div>
        <div className="dialog-actions">
          <button className="button" onClick={close}>
            {t("close")}
          </button>
          <button
            className="button danger"
            disabled={!chosenVersion}
            data-action="delete-version"
            onClick={() => chosenVersion && void deleteVersion(chosenVersion)}
          >
            {t("versionDelete")}
          </button>
          <button
            className="button primary"
            disabled={!chosen || text === null}
            data-action="restore-version"
            onClick={() => {
              if (chosen)
                void libraryActions.restoreVersion(noteId, chosen).then(
                  () => {
                    toast(t("historyRestored"));
                    close();
                  },
                  (e: unknown) => toast(failureText(e), { tone: "error" }),
                );
            }}
          >
            {t("historyRestore")}
          </button>
        </div>
      </div>
    </div>
  );
}
