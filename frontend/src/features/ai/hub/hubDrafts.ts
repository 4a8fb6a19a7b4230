// The drafts of the hub's three flows (profile set-up, research, goal plan), kept at every step so that
// each flow goes on where it was after a restart. Each is read through one check that keeps only what is
// of the stored form; anything else starts the flow afresh.
import { isPlainObject } from "../../../store/localStore";
import { LOCAL_KEYS, readLocal, writeLocal, clearLocal } from "../../../store/localKeys";
import { cutText } from "../../../blockeditor/cutText";

const text = (v: unknown, max: number, fallback = ""): string => (typeof v === "string" ? cutText(v, max) : fallback);
const whole = (v: unknown, low: number, high: number, fallback: number): number =>
  Number.isInteger(v) ? Math.min(high, Math.max(low, v as number)) : fallback;
const time = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) && v >= 0 ? v : 0);

// ---- profile set-up ----

export const SETUP_STEPS = 4;
const DEFAULT_PROFILE_NAME = "My Tovrin";
const ANSWER_KEY = /^[A-Za-z0-9_.-]{1,64}$/;

export interface SetupDraft {
  version: 4;
  step: number;
  reachedStep: number;
  mode: "new" | "edit";
  profileId?: string;
  profileName: string;
  answers: Record<string, string>;
  open: boolean;
  savedAt: number;
}

export const newSetupDraft = (now: number): SetupDraft => ({
  version: 4,
  step: 0,
  reachedStep: 0,
  mode: "new",
  profileName: DEFAULT_PROFILE_NAME,
  answers: {},
  open: true,
  savedAt: now,
});

/** A stored set-up draft; version 3 is read as well (and written back as 4), any other starts at step 0. */
export function readSetupDraft(v: unknown): SetupDraft | null {
  if (!isPlainObject(v) || (v.version !== 4 && v.version !== 3)) return null;
  const step = whole(v.step, 0, SETUP_STEPS, 0);
  const answers: Record<string, string> = {};
  if (isPlainObject(v.answers))
    for (const [key, value] of Object.entries(v.answers))
      if (ANSWER_KEY.test(key) && typeof value === "string") answers[key] = value;
  const edit = v.mode === "edit" && typeof v.profileId === "string" && v.profileId !== "";
  const name = text(v.profileName, 200);
  return {
    version: 4,
    step,
    reachedStep: Math.max(step, whole(v.reachedStep, 0, SETUP_STEPS, step)),
    mode: edit ? "edit" : "new",
    ...(edit ? { profileId: v.profileId as string } : {}),
    profileName: name.trim() ? name : DEFAULT_PROFILE_NAME,
    answers,
    open: v.open === true,
    savedAt: time(v.savedAt),
  };
}

// ---- research ----

const RESEARCH_PHASES = ["questions", "approve", "writing", "done"] as const;
export const RESEARCH_STAGES = ["idea", "building", "firstUsers", "someMoney", "growing", "other"] as const;
export const RESEARCH_STEPS = 5;
export const MOST_RESEARCH_NOTES = 3;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

interface ResearchAnswers {
  topic: string;
  goal: string;
  stage: (typeof RESEARCH_STAGES)[number];
  stageOther: string;
  people: string[];
  onlyIfFit: boolean;
  preferArabic: boolean;
  recentOnly: boolean;
  softwareBuilders: boolean;
  extra: string;
}

/** An expert of the approved outline: who writes one research note, and about what. */
interface ResearchExpert {
  name: string;
  role: "main" | "specialist";
  focus: string;
}

export interface ResearchDraft {
  phase: (typeof RESEARCH_PHASES)[number];
  step: number;
  reachedStep: number;
  answers: ResearchAnswers;
  experts: ResearchExpert[];
  excluded: string[];
  swapsUsed: number;
  researchId: string | null;
  brief: string;
  written: { index: number; noteId: string; title: string }[];
  folderId: string | null;
  startedAt: number;
}

export const newResearchDraft = (now: number): ResearchDraft => ({
  phase: "questions",
  step: 0,
  reachedStep: 0,
  answers: {
    topic: "",
    goal: "",
    stage: "idea",
    stageOther: "",
    people: [],
    onlyIfFit: true,
    preferArabic: false,
    recentOnly: false,
    softwareBuilders: false,
    extra: "",
  },
  experts: [],
  excluded: [],
  swapsUsed: 0,
  researchId: null,
  brief: "",
  written: [],
  folderId: null,
  startedAt: now,
});

const strings = (v: unknown, most: number, each: number): string[] =>
  Array.isArray(v)
    ? v
        .filter((s): s is string => typeof s === "string")
        .slice(0, most)
        .map((s) => cutText(s, each))
    : [];

/** The outline's experts in their checked form; the AI's outline is read through the same check. */
export function readExperts(v: unknown): ResearchExpert[] {
  if (!Array.isArray(v)) return [];
  return v
    .filter(isPlainObject)
    .map((e) => ({
      name: text(e.name, 80).trim(),
      role: e.role === "specialist" ? ("specialist" as const) : ("main" as const),
      focus: text(e.focus, 300).trim(),
    }))
    .filter((e) => e.name !== "")
    .slice(0, MOST_RESEARCH_NOTES);
}

export function readResearchDraft(v: unknown): ResearchDraft | null {
  if (!isPlainObject(v) || !RESEARCH_PHASES.includes(v.phase as ResearchDraft["phase"])) return null;
  const a = isPlainObject(v.answers) ? v.answers : {};
  const base = newResearchDraft(time(v.startedAt));
  const step = whole(v.step, 0, RESEARCH_STEPS, 0);
  return {
    ...base,
    phase: v.phase as ResearchDraft["phase"],
    step,
    reachedStep: Math.max(step, whole(v.reachedStep, 0, RESEARCH_STEPS, 0)),
    answers: {
      topic: text(a.topic, 300),
      goal: text(a.goal, 20_000),
      stage: RESEARCH_STAGES.includes(a.stage as ResearchAnswers["stage"])
        ? (a.stage as ResearchAnswers["stage"])
        : "idea",
      stageOther: text(a.stageOther, 200),
      people: strings(a.people, 10, 80),
      onlyIfFit: a.onlyIfFit !== false,
      preferArabic: a.preferArabic === true,
      recentOnly: a.recentOnly === true,
      softwareBuilders: a.softwareBuilders === true,
      extra: text(a.extra, 20_000),
    },
    experts: readExperts(v.experts),
    excluded: strings(v.excluded, 10, 80),
    swapsUsed: whole(v.swapsUsed, 0, 2, 0),
    researchId: typeof v.researchId === "string" && UUID.test(v.researchId) ? v.researchId : null,
    brief: text(v.brief, 20_000),
    written: (Array.isArray(v.written) ? v.written : [])
      .filter((w): w is Record<string, unknown> => isPlainObject(w) && typeof w.noteId === "string")
      .slice(0, MOST_RESEARCH_NOTES)
      .map((w) => ({
        index: whole(w.index, 0, MOST_RESEARCH_NOTES - 1, 0),
        noteId: w.noteId as string,
        title: text(w.title, 200),
      })),
    folderId: typeof v.folderId === "string" ? v.folderId : null,
  };
}

// ---- goal plan ----

export interface GoalPlan {
  title: string;
  outcome: string;
  doneLooksLike: string;
  timeframe: string;
  steps: string[];
  assumptions: string[];
}

export interface GoalPlanDraft {
  version: 1;
  id: string;
  createdAt: number;
  request: string;
  timeframe: string;
  constraints: string;
  question: string;
  answer: string;
  clarified: boolean;
  notebookId: string;
  folderId: string;
  plan: GoalPlan | null;
}

export const newGoalPlanDraft = (id: string, now: number): GoalPlanDraft => ({
  version: 1,
  id,
  createdAt: now,
  request: "",
  timeframe: "",
  constraints: "",
  question: "",
  answer: "",
  clarified: false,
  notebookId: "",
  folderId: "",
  plan: null,
});

// A text field within its bound, or undefined: a goal-plan record out of bounds is not repaired.
const bounded = (v: unknown, max: number): string | undefined =>
  typeof v === "string" && v.length <= max ? v : undefined;
const boundedList = (v: unknown, most: number, each: number): string[] | undefined =>
  Array.isArray(v) && v.length <= most && v.every((s) => typeof s === "string" && s.length <= each)
    ? (v as string[])
    : undefined;

/** A goal plan in its checked form, or null; the AI's plan is read through the same check. */
export function readGoalPlan(v: unknown): GoalPlan | null {
  if (!isPlainObject(v)) return null;
  const plan = {
    title: bounded(v.title, 120),
    outcome: bounded(v.outcome, 3_000),
    doneLooksLike: bounded(v.doneLooksLike, 3_000),
    timeframe: bounded(v.timeframe, 200),
    steps: boundedList(v.steps, 20, 1_000),
    assumptions: boundedList(v.assumptions, 10, 1_000),
  };
  if (Object.values(plan).some((f) => f === undefined) || !plan.title!.trim()) return null;
  return plan as GoalPlan;
}

export function readGoalPlanDraft(v: unknown): GoalPlanDraft | null {
  if (!isPlainObject(v) || v.version !== 1) return null;
  if (typeof v.id !== "string" || !/^[A-Za-z0-9_-]{1,128}$/.test(v.id)) return null;
  const fields = {
    request: bounded(v.request, 6_000),
    timeframe: bounded(v.timeframe, 200),
    constraints: bounded(v.constraints, 2_000),
    question: bounded(v.question, 1_000),
    answer: bounded(v.answer, 3_000),
    notebookId: bounded(v.notebookId, 128),
    folderId: bounded(v.folderId, 128),
  };
  if (Object.values(fields).some((f) => f === undefined)) return null;
  if (typeof v.createdAt !== "number" || typeof v.clarified !== "boolean") return null;
  const plan = v.plan === null || v.plan === undefined ? null : readGoalPlan(v.plan);
  if (v.plan !== null && v.plan !== undefined && !plan) return null;
  return {
    version: 1,
    id: v.id,
    createdAt: v.createdAt,
    clarified: v.clarified,
    plan,
    ...(fields as Record<keyof typeof fields, string>),
  };
}

// ---- storage ----

export const loadSetupDraft = () => readSetupDraft(readLocal(LOCAL_KEYS.hubSetupDraft));
export const saveSetupDraft = (d: SetupDraft) => writeLocal(LOCAL_KEYS.hubSetupDraft, d);
export const dropSetupDraft = () => clearLocal(LOCAL_KEYS.hubSetupDraft);
export const loadResearchDraft = () => readResearchDraft(readLocal(LOCAL_KEYS.hubResearchDraft));
export const saveResearchDraft = (d: ResearchDraft) => writeLocal(LOCAL_KEYS.hubResearchDraft, d);
export const dropResearchDraft = () => clearLocal(LOCAL_KEYS.hubResearchDraft);
export const loadGoalPlanDraft = () => readGoalPlanDraft(readLocal(LOCAL_KEYS.goalPlanDraft));
export const saveGoalPlanDraft = (d: GoalPlanDraft) => writeLocal(LOCAL_KEYS.goalPlanDraft, d);
export const dropGoalPlanDraft = () => clearLocal(LOCAL_KEYS.goalPlanDraft);
