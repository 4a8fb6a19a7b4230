// The hub's three flows as dialogs. Every change of a flow is written to its draft at once, so that a
// restart finds each flow at the step it was left on; the set-up left open comes back by itself.
import { useEffect, useMemo, useRef, useState } from "react";
import { create } from "zustand";
import { useT, type Translate } from "../../../shared/i18n";
import { toast } from "../../../shared/overlays";
import { useStore } from "../../../store";
import type { StringKey } from "../../../strings";
import { answerHtml } from "../answerHtml";
import {
  RESEARCH_STAGES,
  RESEARCH_STEPS,
  SETUP_STEPS,
  dropGoalPlanDraft,
  dropResearchDraft,
  dropSetupDraft,
  loadGoalPlanDraft,
  loadResearchDraft,
  loadSetupDraft,
  newGoalPlanDraft,
  newResearchDraft,
  newSetupDraft,
  saveGoalPlanDraft,
  saveResearchDraft,
  saveSetupDraft,
  type GoalPlanDraft,
  type ResearchDraft,
  type SetupDraft,
} from "./hubDrafts";
import {
  SETUP_QUESTIONS,
  approveResearch,
  cancelHubRequest,
  finishSetup,
  goalNotebookOf,
  goalNotebooks,
  keepGoalPlan,
  makeGoalPlan,
  outlineResearch,
  swapExpert,
  writeNextResearchNote,
  type Failure,
} from "./hubFlows";
import "./hub.css";
import { cutText } from "../../../blockeditor/cutText";

export type HubFlow = "setup" | "research" | "goal";

export const useHubFlow = create<{ open: HubFlow | null }>()(() => ({ open: null }));

/** Opens a flow at its draft; with `profile`, the set-up edits that profile notebook (a draft of another starts over). */
export function openHubFlow(flow: HubFlow, profile?: { id: string; name: string }): void {
  if (flow === "setup") {
    const now = Date.now();
    const stored = loadSetupDraft();
    const fresh = profile
      ? { ...newSetupDraft(now), mode: "edit" as const, profileId: profile.id, profileName: profile.name }
      : newSetupDraft(now);
    const draft = stored && (profile ? stored.profileId === profile.id : stored.mode === "new") ? stored : fresh;
    saveSetupDraft({ ...draft, open: true, savedAt: now });
  }
  useHubFlow.setState({ open: flow });
}

type OpenNote = (noteId: string) => void;

function FlowDialog(props: {
  flow: HubFlow;
  title: string;
  step?: { at: number; total: number };
  onClose: () => void;
  children: React.ReactNode;
}) {
  const t = useT();
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    box.current?.querySelector<HTMLElement>("input, textarea, button.primary")?.focus();
  }, [props.step?.at]);
  // Escape closes the dialog wherever the focus is (a disabled button leaves it on the page), and
  // closing stops the request the flow waits for.
  const onClose = useRef(props.onClose);
  onClose.current = props.onClose;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented) return;
      e.preventDefault();
      onClose.current();
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      cancelHubRequest();
    };
  }, []);
  return (
    <div className="dialog-backdrop hub-backdrop">
      <div
        ref={box}
        className="dialog hub-dialog"
        role="dialog"
        aria-modal="true"
        aria-label={props.title}
        data-hub-flow={props.flow}
        data-hub-step={props.step?.at}
      >
        <div className="hub-head">
          <h2 className="dialog-title">{props.title}</h2>
          {props.step && (
            <span className="hub-step">{t("hubStepOf", { step: props.step.at + 1, total: props.step.total })}</span>
          )}
          <button
            type="button"
            className="icon-button small hub-dismiss"
            data-action="hub-dismiss"
            aria-label={t("hubClose")}
            title={t("hubClose")}
            onClick={props.onClose}
          >
            ×
          </button>
        </div>
        {props.children}
      </div>
    </div>
  );
}

function Failed({ failure, t }: { failure: Failure | null; t: Translate }) {
  if (!failure) return null;
  return (
    <p className="recap-failure hub-failure" role="alert">
      {t(failure.key, { status: failure.status ?? "" })}
    </p>
  );
}

function TextField(props: {
  label: string;
  value: string;
  multiline?: boolean;
  field: string;
  onChange: (v: string) => void;
}) {
  return (
    <label className="field">
      <span className="field-label">{props.label}</span>
      {props.multiline ? (
        <textarea
          className="input hub-text"
          rows={4}
          data-hub-field={props.field}
          dir="auto"
          value={props.value}
          onChange={(e) => props.onChange(e.target.value)}
        />
      ) : (
        <input
          className="input"
          data-hub-field={props.field}
          dir="auto"
          value={props.value}
          onChange={(e) => props.onChange(e.target.value)}
        />
      )}
    </label>
  );
}

// Back and Next through a flow's questions; the last step ends with `finish` instead of Next.
function Steps(props: { t: Translate; at: number; last: number; go: (step: number) => void; finish: React.ReactNode }) {
  return (
    <div className="dialog-actions">
      {props.at > 0 && (
        <button className="button" data-action="hub-back" onClick={() => props.go(props.at - 1)}>
          {props.t("hubBack")}
        </button>
      )}
      {props.at === props.last ? (
        props.finish
      ) : (
        <button className="button primary" data-action="hub-next" onClick={() => props.go(props.at + 1)}>
          {props.t("hubNext")}
        </button>
      )}
    </div>
  );
}

// ---- profile set-up ----

function SetupFlow({ openNote }: { openNote: OpenNote }) {
  const t = useT();
  const [draft, setDraft] = useState<SetupDraft>(() => loadSetupDraft() ?? newSetupDraft(Date.now()));
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<Failure | null>(null);
  const change = (next: SetupDraft) => {
    const kept = { ...next, reachedStep: Math.max(next.reachedStep, next.step), savedAt: Date.now() };
    setDraft(kept);
    saveSetupDraft(kept);
  };
  const close = () => {
    saveSetupDraft({ ...draft, open: false, savedAt: Date.now() });
    useHubFlow.setState({ open: null });
  };
  const make = async () => {
    setBusy(true);
    setFailure(null);
    const made = await finishSetup(draft, t);
    setBusy(false);
    if (!made.ok) return setFailure(made.failure);
    dropSetupDraft();
    useHubFlow.setState({ open: null });
    toast(t("hubProfileMade"));
    const notebook = useStore.getState().notebooks.find((nb) => nb.id === made.value);
    if (notebook?.profileNotes) openNote(notebook.profileNotes.profile);
  };
  const go = (step: number) => change({ ...draft, step });
  const question = SETUP_QUESTIONS[draft.step - 1];
  return (
    <FlowDialog
      flow="setup"
      title={t(draft.mode === "edit" ? "hubEditProfile" : "hubSetup")}
      step={{ at: draft.step, total: SETUP_STEPS + 1 }}
      onClose={close}
    >
      {draft.step === 0 && (
        <TextField
          label={t("hubProfileName")}
          field="profileName"
          value={draft.profileName}
          onChange={(profileName) => change({ ...draft, profileName })}
        />
      )}
      {question && (
        <TextField
          multiline
          label={t(question.label)}
          field={question.key}
          value={draft.answers[question.key] ?? ""}
          onChange={(v) => change({ ...draft, answers: { ...draft.answers, [question.key]: v } })}
        />
      )}
      {draft.step === SETUP_STEPS && (
        <>
          <p className="settings-note">{t("hubReview")}</p>
          <dl className="hub-review">
            <dt>{t("hubProfileName")}</dt>
            <dd dir="auto">{draft.profileName}</dd>
            {SETUP_QUESTIONS.map((q) => (
              <div key={q.key}>
                <dt>{t(q.label)}</dt>
                <dd dir="auto">{draft.answers[q.key] ?? ""}</dd>
              </div>
            ))}
          </dl>
        </>
      )}
      <Failed failure={failure} t={t} />
      <Steps
        t={t}
        at={draft.step}
        last={SETUP_STEPS}
        go={go}
        finish={
          <button className="button primary" data-action="hub-make-profile" disabled={busy} onClick={() => void make()}>
            {busy ? t("hubMaking") : t("hubMakeProfile")}
          </button>
        }
      />
    </FlowDialog>
  );
}

// ---- research ----

const STAGE_KEYS: Record<(typeof RESEARCH_STAGES)[number], StringKey> = {
  idea: "researchStageIdea",
  building: "researchStageBuilding",
  firstUsers: "researchStageFirstUsers",
  someMoney: "researchStageSomeMoney",
  growing: "researchStageGrowing",
  other: "researchStageOther",
};

const OPTION_KEYS: [
  keyof ResearchDraft["answers"] & ("onlyIfFit" | "preferArabic" | "recentOnly" | "softwareBuilders"),
  StringKey,
][] = [
  ["onlyIfFit", "researchOnlyIfFit"],
  ["preferArabic", "researchPreferArabic"],
  ["recentOnly", "researchRecentOnly"],
  ["softwareBuilders", "researchSoftwareBuilders"],
];

function ResearchQuestions(props: { draft: ResearchDraft; change: (d: ResearchDraft) => void; t: Translate }) {
  const { draft, change, t } = props;
  const answers = draft.answers;
  const set = (patch: Partial<ResearchDraft["answers"]>) => change({ ...draft, answers: { ...answers, ...patch } });
  switch (draft.step) {
    case 0:
      return (
        <TextField
          label={t("researchTopic")}
          field="topic"
          value={answers.topic}
          onChange={(v) => set({ topic: cutText(v, 300) })}
        />
      );
    case 1:
      return (
        <TextField
          multiline
          label={t("researchGoal")}
          field="goal"
          value={answers.goal}
          onChange={(v) => set({ goal: v })}
        />
      );
    case 2:
      return (
        <fieldset className="hub-choices">
          <legend className="field-label">{t("researchStage")}</legend>
          {RESEARCH_STAGES.map((stage) => (
            <label key={stage} className="check">
              <input
                type="radio"
                name="stage"
                data-stage={stage}
                checked={answers.stage === stage}
                onChange={() => set({ stage })}
              />
              <span className="row-label">{t(STAGE_KEYS[stage])}</span>
            </label>
          ))}
          {answers.stage === "other" && (
            <TextField
              label={t("researchStageOtherText")}
              field="stageOther"
              value={answers.stageOther}
              onChange={(v) => set({ stageOther: cutText(v, 200) })}
            />
          )}
        </fieldset>
      );
    case 3:
      return (
        <TextField
          multiline
          label={t("researchPeople")}
          field="people"
          value={answers.people.join("\n")}
          onChange={(v) =>
            set({
              people: v
                .split("\n")
                .slice(0, 10)
                .map((p) => cutText(p, 80)),
            })
          }
        />
      );
    case 4:
      return (
        <fieldset className="hub-choices">
          <legend className="field-label">{t("researchOptions")}</legend>
          {OPTION_KEYS.map(([key, label]) => (
            <label key={key} className="check">
              <input
                type="checkbox"
                data-option={key}
                checked={answers[key]}
                onChange={(e) => set({ [key]: e.target.checked })}
              />
              <span className="row-label">{t(label)}</span>
            </label>
          ))}
        </fieldset>
      );
    default:
      return (
        <TextField
          multiline
          label={t("researchExtra")}
          field="extra"
          value={answers.extra}
          onChange={(v) => set({ extra: v })}
        />
      );
  }
}

function ResearchFlow({ openNote }: { openNote: OpenNote }) {
  const t = useT();
  const [draft, setDraft] = useState<ResearchDraft>(() => loadResearchDraft() ?? newResearchDraft(Date.now()));
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<Failure | null>(null);
  const live = useRef(true);
  useEffect(() => () => void (live.current = false), []);
  const change = (next: ResearchDraft) => {
    const kept = { ...next, reachedStep: Math.max(next.reachedStep, next.step) };
    setDraft(kept);
    saveResearchDraft(kept);
  };
  const close = () => {
    if (draft.phase === "done") dropResearchDraft();
    useHubFlow.setState({ open: null });
  };
  const outline = async () => {
    setBusy(true);
    setFailure(null);
    const made = await outlineResearch(draft);
    setBusy(false);
    if (!live.current) return;
    if (made.ok) change(made.value);
    else setFailure(made.failure);
  };
  const swap = async (index: number) => {
    setBusy(true);
    setFailure(null);
    const swapped = await swapExpert(draft, index);
    setBusy(false);
    if (!live.current) return;
    if (swapped.ok) change(swapped.value);
    else setFailure(swapped.failure);
  };
  const approve = () => {
    const next = approveResearch(draft, t("researchNotebook"));
    if (next) change(next);
    else setFailure({ key: "hubNotMade" });
  };
  // Writing goes on by itself, one note at a time, also after a restart in the middle.
  useEffect(() => {
    if (draft.phase !== "writing" || busy || failure) return;
    setBusy(true);
    void writeNextResearchNote(draft).then((next) => {
      if (!live.current) return;
      setBusy(false);
      if (next.ok) change(next.value);
      else setFailure(next.failure);
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [draft.phase, draft.written.length, failure]);
  const brief = useMemo(() => answerHtml(draft.brief), [draft.brief]);
  const go = (step: number) => change({ ...draft, step });
  const questions = draft.phase === "questions";
  return (
    <FlowDialog
      flow="research"
      title={t("hubResearch")}
      step={questions ? { at: draft.step, total: RESEARCH_STEPS + 1 } : undefined}
      onClose={close}
    >
      <div className="hub-phase" data-research-phase={draft.phase}>
        {questions && <ResearchQuestions draft={draft} change={change} t={t} />}
        {draft.phase !== "questions" && (
          <>
            <h3 className="hub-subtitle">{t("researchApproveTitle")}</h3>
            {/* Written by the text converter from the escaped outline; see answerHtml. */}
            <div className="hub-brief ai-answer-body" dangerouslySetInnerHTML={{ __html: brief }} />
            <h3 className="hub-subtitle">{t("researchExperts")}</h3>
            <ol className="hub-experts">
              {draft.experts.map((e, i) => {
                const written = draft.written.find((w) => w.index === i);
                return (
                  <li key={i} data-expert={i} data-written={written ? "true" : "false"}>
                    <span dir="auto">
                      {e.name} · {e.focus}
                    </span>
                    {written && (
                      <button className="link-button" onClick={() => openNote(written.noteId)}>
                        {t("researchWritten")}
                      </button>
                    )}
                    {draft.phase === "approve" && (
                      <button
                        className="link-button"
                        data-action="research-swap"
                        disabled={busy || draft.swapsUsed >= 2}
                        onClick={() => void swap(i)}
                      >
                        {t("researchSwap")}
                      </button>
                    )}
                  </li>
                );
              })}
            </ol>
          </>
        )}
        {draft.phase === "writing" && !failure && (
          <p className="empty-hint" data-research-writing>
            {t("researchWriting", {
              done: Math.min(draft.written.length + 1, draft.experts.length),
              total: draft.experts.length,
            })}
          </p>
        )}
        {draft.phase === "done" && <p className="settings-note">{t("researchDone")}</p>}
      </div>
      <Failed failure={failure} t={t} />
      {questions && (
        <Steps
          t={t}
          at={draft.step}
          last={RESEARCH_STEPS}
          go={go}
          finish={
            <button
              className="button primary"
              data-action="research-outline"
              disabled={busy || !draft.answers.topic.trim()}
              onClick={() => void outline()}
            >
              {busy ? t("hubMaking") : t("researchOutline")}
            </button>
          }
        />
      )}
      {draft.phase === "approve" && (
        <div className="dialog-actions">
          <button
            className="button"
            data-action="research-redo"
            onClick={() => change({ ...draft, phase: "questions", step: 0 })}
          >
            {t("researchRedo")}
          </button>
          <button className="button primary" data-action="research-approve" onClick={approve}>
            {t("researchApprove")}
          </button>
        </div>
      )}
      {draft.phase === "writing" && !failure && (
        <div className="dialog-actions">
          <button className="button" data-action="hub-cancel" onClick={close}>
            {t("cancel")}
          </button>
        </div>
      )}
      {(draft.phase === "done" || failure) && (
        <div className="dialog-actions">
          {failure && draft.phase === "writing" && (
            <button className="button" data-action="hub-retry" onClick={() => setFailure(null)}>
              {t("hubTryAgain")}
            </button>
          )}
          <button className="button primary" data-action="hub-close" onClick={close}>
            {t("hubClose")}
          </button>
        </div>
      )}
    </FlowDialog>
  );
}

// ---- goal plan ----

function GoalFlow({ openNote }: { openNote: OpenNote }) {
  const t = useT();
  const [draft, setDraft] = useState<GoalPlanDraft>(() => {
    const stored = loadGoalPlanDraft();
    if (stored) return stored;
    const s = useStore.getState();
    return {
      ...newGoalPlanDraft(`goal-${Date.now().toString(36)}`, Date.now()),
      notebookId: s.activeNotebookId ?? "",
      folderId: s.activeFolderId ?? "",
    };
  });
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<Failure | null>(null);
  const change = (next: GoalPlanDraft) => {
    setDraft(next);
    saveGoalPlanDraft(next);
  };
  const close = () => useHubFlow.setState({ open: null });
  // The note goes where the dialog says, chosen among the user's own notebooks.
  const allNotebooks = useStore((s) => s.notebooks);
  const notebooks = useMemo(() => goalNotebooks(allNotebooks), [allNotebooks]);
  const target = goalNotebookOf(draft, notebooks);
  const plan = async () => {
    setBusy(true);
    setFailure(null);
    const asking = draft.question && !draft.clarified ? { ...draft, clarified: true } : draft;
    const made = await makeGoalPlan(asking);
    setBusy(false);
    if (made.ok) change(made.value);
    else setFailure(made.failure);
  };
  const keep = async () => {
    setBusy(true);
    const kept = await keepGoalPlan(draft, t);
    setBusy(false);
    if (!kept.ok) return setFailure(kept.failure);
    dropGoalPlanDraft();
    close();
    toast(t("goalKept"));
    openNote(kept.value);
  };
  const field = (
    key: "request" | "timeframe" | "constraints" | "answer",
    label: StringKey,
    max: number,
    multiline = true,
  ) => (
    <TextField
      multiline={multiline}
      label={t(label)}
      field={key}
      value={draft[key]}
      onChange={(v) => change({ ...draft, [key]: cutText(v, max) })}
    />
  );
  return (
    <FlowDialog flow="goal" title={t("hubGoalPlan")} onClose={close}>
      <div
        className="hub-phase"
        data-goal-phase={draft.plan ? "plan" : draft.question && !draft.clarified ? "question" : "request"}
      >
        {!draft.plan && (
          <>
            {field("request", "goalRequest", 6_000)}
            {field("timeframe", "goalTimeframeAsk", 200, false)}
            {field("constraints", "goalConstraints", 2_000)}
          </>
        )}
        {!draft.plan && draft.question && (
          <>
            <p className="hub-question" dir="auto">
              <strong>{t("goalQuestion")}:</strong> {draft.question}
            </p>
            {field("answer", "goalAnswer", 3_000)}
          </>
        )}
        {draft.plan && (
          <div className="hub-plan" dir="auto">
            <h3 className="hub-subtitle">{draft.plan.title}</h3>
            <p>{draft.plan.outcome}</p>
            <ol>
              {draft.plan.steps.map((s, i) => (
                <li key={i}>{s}</li>
              ))}
            </ol>
          </div>
        )}
        {draft.plan && target && (
          <label className="field">
            <span className="field-label">{t("goalKeepIn")}</span>
            <select
              className="select"
              data-hub-field="notebook"
              value={target.id}
              onChange={(e) => change({ ...draft, notebookId: e.target.value, folderId: "" })}
            >
              {notebooks.map((nb) => (
                <option key={nb.id} value={nb.id}>
                  {nb.name}
                </option>
              ))}
            </select>
          </label>
        )}
      </div>
      <Failed failure={failure} t={t} />
      <div className="dialog-actions">
        <button className="button" data-action="hub-close" onClick={close}>
          {t("hubClose")}
        </button>
        {draft.plan ? (
          <button className="button primary" data-action="goal-keep" disabled={busy} onClick={() => void keep()}>
            {t("goalKeep")}
          </button>
        ) : (
          <button
            className="button primary"
            data-action="goal-plan"
            disabled={busy || !draft.request.trim()}
            onClick={() => void plan()}
          >
            {busy ? t("hubMaking") : t("goalMakePlan")}
          </button>
        )}
      </div>
    </FlowDialog>
  );
}

/** The open flow's dialog; a set-up left open before a restart opens again. */
export function HubHost({ openNote }: { openNote: OpenNote }) {
  const open = useHubFlow((s) => s.open);
  useEffect(() => {
    if (loadSetupDraft()?.open) useHubFlow.setState({ open: "setup" });
  }, []);
  if (open === "setup") return <SetupFlow openNote={openNote} />;
  if (open === "research") return <ResearchFlow openNote={openNote} />;
  if (open === "goal") return <GoalFlow openNote={openNote} />;
  return null;
}
