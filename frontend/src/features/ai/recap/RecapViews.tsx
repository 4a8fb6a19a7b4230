// Recaps on Home: a note's recap asked for from its resume card, and the recap of yesterday's notes,
// each shown with the lines it came from; a line opens its note there.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useStore } from "../../../store";
import { useT, type Translate } from "../../../shared/i18n";
import type { StringKey } from "../../../strings";
import { answerHtml, linkAddresses } from "../answerHtml";
import { currentConnection } from "../gate";
import type { Evidence, RecapSession } from "./recapRules";
import { commitRecap, openRecap, unsavedRecap } from "./recapSessions";
import { prepareDailyRecap, recapNote } from "./recapRun";
import "./recap.css";

type OpenAt = (noteId: string, blockId: number | undefined) => void;

const CHANGE_KEYS: Record<Evidence["change"], StringKey> = {
  added: "recapAdded",
  changed: "recapChanged",
  removed: "recapRemoved",
  kept: "recapKept",
};

function RecapAnswer({ text }: { text: string }) {
  const body = useRef<HTMLDivElement>(null);
  const html = useMemo(() => answerHtml(text), [text]);
  useLayoutEffect(() => {
    if (body.current) linkAddresses(body.current);
  }, [html]);
  // Written by the text converter from an escaped answer; see answerHtml.
  return <div ref={body} className="recap-answer ai-answer-body" dangerouslySetInnerHTML={{ __html: html }} />;
}

function RecapLines({ session, t, openAt }: { session: RecapSession; t: Translate; openAt: OpenAt }) {
  const titles = useStore((s) => s.notebooks);
  const many = new Set(session.evidence.map((e) => e.noteId)).size > 1;
  const titleOf = (noteId: string) =>
    titles.flatMap((nb) => nb.folders.flatMap((f) => f.notes)).find((n) => n.id === noteId)?.title ?? "";
  if (!session.evidence.length) return null;
  return (
    <details className="recap-from" open>
      <summary>{t("recapFrom")}</summary>
      <ol className="recap-lines">
        {session.evidence.map((e, i) => (
          <li key={i} data-recap-line={e.line} data-change={e.change} data-note-id={e.noteId}>
            <button
              className="link-button recap-line-at"
              disabled={e.change === "removed"}
              onClick={() => openAt(e.noteId, e.blockId)}
            >
              {many ? `${titleOf(e.noteId)} · ` : ""}
              {t("recapLine", { line: e.line })} · {t(CHANGE_KEYS[e.change])}
            </button>
            <span className={e.change === "removed" ? "recap-line-text removed" : "recap-line-text"} dir="auto">
              {e.text}
            </span>
          </li>
        ))}
      </ol>
      {!session.coverage.complete && (
        <p className="settings-note">
          {t("recapPartial", { shown: session.coverage.shown, total: session.coverage.lines })}
        </p>
      )}
    </details>
  );
}

type RunState =
  | { kind: "working"; answer: string }
  | { kind: "done"; session: RecapSession; kept: boolean }
  | { kind: "failed"; message: { key: StringKey; status?: number } };

/** The recap of one note, made when the user asks on its resume card. */
export function NoteRecap({ noteId, title, openAt }: { noteId: string; title: string; openAt: OpenAt }) {
  const t = useT();
  const [run, setRun] = useState<RunState | null>(null);
  const controller = useRef<AbortController | null>(null);
  useEffect(() => () => controller.current?.abort(), []);
  const start = async () => {
    controller.current?.abort();
    const mine = new AbortController();
    controller.current = mine;
    setRun({ kind: "working", answer: "" });
    const outcome = await recapNote(noteId, (answer) => setRun({ kind: "working", answer }), mine.signal);
    if (mine.signal.aborted) return;
    setRun(outcome.kind === "stopped" ? null : outcome);
  };
  const retry = async (session: RecapSession) => {
    const kept = await commitRecap(unsavedRecap(session.runId) ?? session);
    setRun({ kind: "done", session, kept });
  };
  if (!run)
    return (
      <button className="button small recap-ask" data-action="recap-note" data-note-id={noteId} onClick={start}>
        {t("recapAsk")}
      </button>
    );
  const state = run.kind === "working" ? "working" : run.kind;
  return (
    <section className="recap" data-recap-note={noteId} data-recap-state={state} aria-live="polite">
      <div className="recap-head">
        <h3 dir="auto">{t("recapTitle", { title })}</h3>
        <button
          className="icon-button small"
          aria-label={t("recapClose")}
          title={t("recapClose")}
          onClick={() => {
            controller.current?.abort();
            setRun(null);
          }}
        >
          ×
        </button>
      </div>
      {run.kind === "working" &&
        (run.answer ? <RecapAnswer text={run.answer} /> : <p className="empty-hint">{t("recapWorking")}</p>)}
      {run.kind === "failed" && (
        <p className="recap-failure" role="alert">
          {t(run.message.key, { status: run.message.status ?? "" })}
        </p>
      )}
      {run.kind === "done" && (
        <>
          <RecapAnswer text={run.session.answer} />
          <RecapLines session={run.session} t={t} openAt={openAt} />
          {!run.kept && (
            <p className="recap-failure" role="alert">
              {t("recapNotKept")}{" "}
              <button className="link-button" data-action="recap-retry" onClick={() => void retry(run.session)}>
                {t("recapRetry")}
              </button>
            </p>
          )}
        </>
      )}
    </section>
  );
}

/** The offer to recap yesterday's notes each day; shown until the user answers, when a service is set. */
function DailyOffer() {
  const t = useT();
  const answer = (consent: "granted" | "declined") => {
    const s = useStore.getState();
    const resolved = currentConnection();
    s.update({
      continueWork: {
        ...s.continueWork,
        dailyConsent: consent,
        dailyConsentAccount: resolved.ok ? resolved.connection.mode : null,
        dailyNotice: false,
      },
    });
    if (consent === "granted") void prepareDailyRecap();
  };
  return (
    <section className="recap daily-offer" data-daily="offer">
      <p>{t("dailyOffer")}</p>
      <div className="dialog-actions">
        <button className="button" data-action="daily-decline" onClick={() => answer("declined")}>
          {t("dailyDecline")}
        </button>
        <button className="button primary" data-action="daily-accept" onClick={() => answer("granted")}>
          {t("dailyAccept")}
        </button>
      </div>
    </section>
  );
}

/** Yesterday's recap on Home: prepared once a day when Home opens, read on request (which marks it opened). */
export function DailyRecap({ openAt }: { openAt: OpenAt }) {
  const t = useT();
  const work = useStore((s) => s.continueWork);
  const [shown, setShown] = useState<RecapSession | null>(null);
  useEffect(() => {
    void prepareDailyRecap();
  }, []);
  const prepared = work.dailyPrepared;
  useEffect(() => setShown(null), [prepared?.runId]);
  const offer = work.dailyConsent === null && work.dailyNotice && currentConnection().ok;
  if (offer) return <DailyOffer />;
  if (!prepared || prepared.runId === work.dailyDismissedRunId) return null;
  const dismiss = () => {
    const s = useStore.getState();
    s.update({ continueWork: { ...s.continueWork, dailyDismissedRunId: prepared.runId } });
  };
  return (
    <section className="recap daily-recap" data-daily="prepared" data-run-id={prepared.runId}>
      <div className="recap-head">
        <h3>{t("dailyTitle")}</h3>
        <button className="button small" data-action="daily-dismiss" onClick={dismiss}>
          {t("dailyDismiss")}
        </button>
      </div>
      {shown ? (
        <>
          <RecapAnswer text={shown.answer} />
          <RecapLines session={shown} t={t} openAt={openAt} />
        </>
      ) : (
        <button
          className="button small"
          data-action="daily-read"
          onClick={() => void openRecap(prepared.runId).then(setShown)}
        >
          {t("dailyRead")}
        </button>
      )}
    </section>
  );
}

/** The settings' switch for the daily recap. */
export function DailyRecapSetting() {
  const t = useT();
  const consent = useStore((s) => s.continueWork.dailyConsent);
  return (
    <label className="check daily-setting">
      <input
        type="checkbox"
        className="switch"
        data-setting="daily-recap"
        checked={consent === "granted"}
        onChange={(e) => {
          const s = useStore.getState();
          s.update({
            continueWork: {
              ...s.continueWork,
              dailyConsent: e.target.checked ? "granted" : "declined",
              dailyNotice: false,
            },
          });
        }}
      />
      <span className="row-label">{t("dailySetting")}</span>
    </label>
  );
}
