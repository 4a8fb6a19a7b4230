// The hub's three flows as actions over their drafts: the profile set-up makes a profile notebook from
// the user's answers, the research flow has an outline approved and writes its notes into the research
// notebook, and the goal plan turns a request into a goal note. What the AI writes reaches a note only
// through the text converter; its structured answers are read through the drafts' own checks.
import { useStore } from "../../../store";
import type { Notebook } from "../../../store/types";
import { createNote, createNotebook, createSection, updateNoteContent } from "../../../library/operations";
import { renameNotebook } from "../../../library/noteFolders";
import { createNoteVersion } from "../../../library/versions";
import { findNote } from "../../../library/tree";
import { convertText } from "../../../blockeditor/importConvert";
import type { StringKey } from "../../../strings";
import type { OutgoingMessage } from "../client";
import { openAiRequest } from "../gate";
import { failureText } from "../failures";
import {
  MOST_RESEARCH_NOTES,
  readExperts,
  readGoalPlan,
  type GoalPlan,
  type GoalPlanDraft,
  type ResearchDraft,
  type SetupDraft,
} from "./hubDrafts";
import { cutText } from "../../../blockeditor/cutText";

export type Failure = { key: StringKey; status?: number };
type Asked<T> = { ok: true; value: T } | { ok: false; failure: Failure };

const get = () => useStore.getState();
// The request of the flow on screen: closing its dialog stops it.
let running = new AbortController();

/** Stops the request a flow is waiting for; what it wrote before stays. */
export function cancelHubRequest(): void {
  running.abort();
  running = new AbortController();
}

/** The questions of the profile set-up, after its name; the answers are kept under these keys. */
export const SETUP_QUESTIONS: { key: string; label: StringKey }[] = [
  { key: "about.work", label: "hubAskWork" },
  { key: "about.goals", label: "hubAskGoals" },
  { key: "style.answers", label: "hubAskStyle" },
];

async function askText(system: string, user: string): Promise<Asked<string>> {
  const { signal } = running;
  // The hub's requests carry the user's answers, never a note's text.
  const resolved = openAiRequest([]);
  if (!resolved.ok) return { ok: false, failure: failureText(resolved.failure, get().aiConnectionMode) };
  let answer = "";
  const messages: OutgoingMessage[] = [
    { role: "system", content: system },
    { role: "user", content: user },
  ];
  const outcome = await resolved.send(messages, { onText: (d) => (answer += d), onThinking: () => undefined }, signal);
  if (outcome.kind === "failed") return { ok: false, failure: failureText(outcome.failure, resolved.connection.mode) };
  if (outcome.kind === "stopped") return { ok: false, failure: { key: "aiStopped" } };
  return { ok: true, value: answer.trim() };
}

/** The first JSON object of an answer (bare or in a fenced block), or undefined. */
export function jsonOfAnswer(answer: string): unknown {
  const start = answer.indexOf("{");
  const end = answer.lastIndexOf("}");
  if (start < 0 || end <= start) return undefined;
  try {
    return JSON.parse(answer.slice(start, end + 1));
  } catch {
    return undefined;
  }
}

async function askJson(system: string, user: string): Promise<Asked<unknown>> {
  const reply = await askText(`${system} Answer with one JSON object and nothing else.`, user);
  if (!reply.ok) return reply;
  const value = jsonOfAnswer(reply.value);
  return value === undefined ? { ok: false, failure: { key: "hubUnreadable" } } : { ok: true, value };
}

const setNotebook = (id: string, change: (nb: Notebook) => Notebook) =>
  get().update((s) => ({ notebooks: s.notebooks.map((nb) => (nb.id === id ? change(nb) : nb)) }));

// ---- profile set-up ----

function answersMarkdown(draft: SetupDraft, label: (key: StringKey) => string): string {
  return SETUP_QUESTIONS.filter((q) => draft.answers[q.key]?.trim())
    .map((q) => `## ${label(q.label)}\n\n${draft.answers[q.key].trim()}`)
    .join("\n\n");
}

/**
 * Makes the profile notebook: an "About me" note of the answers as given and a "Profile" note the AI
 * writes from them; the notebook becomes the active profile. Answers the notebook's id.
 */
export async function finishSetup(draft: SetupDraft, label: (key: StringKey) => string): Promise<Asked<string>> {
  const about = answersMarkdown(draft, label);
  const written = await askText(
    "You write a short profile of the user for Tovrin, a note-taking application, from their own answers. " +
      "It tells an assistant who the user is, what they work toward and how they like answers. Use Markdown " +
      "headings and bullet points, in the language of the answers.",
    about,
  );
  if (!written.ok) return written;
  const edited = draft.mode === "edit" ? get().notebooks.find((nb) => nb.id === draft.profileId) : undefined;
  if (edited?.profileNotes) return rewriteProfile(edited, draft, about, written.value);
  const notebook = createNotebook(draft.profileName.trim() || "My Tovrin");
  setNotebook(notebook.id, (nb) => ({ ...nb, kind: "profile" }));
  const section = createSection(notebook.id, label("hubProfileSection"));
  if (!section) return { ok: false, failure: { key: "hubNotMade" } };
  const aboutNote = await createNote(notebook.id, section.id, {
    title: label("hubAboutTitle"),
    content: convertText(about, { markdown: true }),
    titleSource: "manual",
  });
  const profileNote = await createNote(notebook.id, section.id, {
    title: label("hubProfileTitle"),
    content: convertText(written.value, { markdown: true }),
    titleSource: "manual",
  });
  if (!aboutNote || !profileNote) return { ok: false, failure: { key: "hubNotMade" } };
  setNotebook(notebook.id, (nb) => ({ ...nb, profileNotes: { about: aboutNote.id, profile: profileNote.id } }));
  const hub = get().pemroHub;
  get().update({
    pemroHub: {
      ...hub,
      activeProfileId: notebook.id,
      aiItems: [...hub.aiItems, { noteId: aboutNote.id, kind: "about" as const }].slice(-300),
    },
  });
  return { ok: true, value: notebook.id };
}

/** Editing a profile writes its two notes again, each kept as a version first, and renames the notebook. */
async function rewriteProfile(
  notebook: Notebook,
  draft: SetupDraft,
  about: string,
  profile: string,
): Promise<Asked<string>> {
  const notes = notebook.profileNotes!;
  for (const [noteId, text] of [
    [notes.about, about],
    [notes.profile, profile],
  ]) {
    if (!findNote(get().notebooks, noteId)) return { ok: false, failure: { key: "hubNotMade" } };
    await createNoteVersion(noteId);
    await updateNoteContent(noteId, convertText(text, { markdown: true }));
  }
  const name = draft.profileName.trim();
  if (name && name !== notebook.name) await renameNotebook(notebook.id, name);
  get().update({ pemroHub: { ...get().pemroHub, activeProfileId: notebook.id } });
  return { ok: true, value: notebook.id };
}

// ---- research ----

const researchAsk = (d: ResearchDraft) => {
  const a = d.answers;
  return [
    `Topic: ${a.topic}`,
    `Goal: ${a.goal}`,
    `Stage: ${a.stage === "other" ? a.stageOther || "other" : a.stage}`,
    a.people.length ? `People to learn from: ${a.people.join(", ")}` : "",
    a.onlyIfFit ? "Only include advice that fits the stage." : "",
    a.preferArabic ? "Prefer sources in Arabic." : "",
    a.recentOnly ? "Prefer recent sources." : "",
    a.softwareBuilders ? "The user builds software." : "",
    d.excluded.length ? `Leave out: ${d.excluded.join(", ")}` : "",
    a.extra ? `More: ${a.extra}` : "",
  ]
    .filter(Boolean)
    .join("\n");
};

/** The web sources a research note cites: its Markdown links, else its bare web addresses (at most 20). */
export function sourcesOf(markdown: string): { title: string; url: string }[] {
  const found = new Map<string, string>();
  for (const m of markdown.matchAll(/\[([^\]\n]*)\]\((https?:\/\/[^\s)]+)\)|(https?:\/\/[^\s)<>"'\]]+)/gi)) {
    const url = (m[2] ?? m[3]).replace(/[.,;:!?]+$/, "");
    if (url.length > 2_000 || found.has(url)) continue;
    found.set(url, cutText((m[1] ?? "").trim(), 200));
  }
  return [...found].slice(0, 20).map(([url, title]) => ({ title, url }));
}

/** Asks for the outline: a brief and up to three experts, each to write one note. */
export async function outlineResearch(draft: ResearchDraft): Promise<Asked<ResearchDraft>> {
  const reply = await askJson(
    "You plan research notes for the user of Tovrin, a note-taking application. Propose a brief (a short " +
      'outline in Markdown) and up to three experts, as {"brief": "...", "experts": [{"name": "...", "role": ' +
      '"main" or "specialist", "focus": "..."}]}.',
    researchAsk(draft),
  );
  if (!reply.ok) return reply;
  const value = reply.value as { brief?: unknown; experts?: unknown };
  const experts = readExperts(value.experts);
  if (typeof value.brief !== "string" || !experts.length) return { ok: false, failure: { key: "hubUnreadable" } };
  return {
    ok: true,
    value: {
      ...draft,
      phase: "approve",
      brief: cutText(value.brief, 20_000),
      experts,
      researchId: draft.researchId ?? crypto.randomUUID(),
    },
  };
}

/** Replaces one expert of the outline with another the AI proposes; at most two swaps per research. */
export async function swapExpert(draft: ResearchDraft, index: number): Promise<Asked<ResearchDraft>> {
  const old = draft.experts[index];
  if (!old || draft.swapsUsed >= 2) return { ok: false, failure: { key: "hubNotMade" } };
  const excluded = [...draft.excluded.filter((n) => n !== old.name), old.name].slice(-10);
  const reply = await askJson(
    "You help with research notes for the user of Tovrin, a note-taking application. Propose one expert to " +
      'replace one of the outline, as {"name": "...", "role": "main" or "specialist", "focus": "..."}, ' +
      "who is none of the experts named.",
    `${researchAsk(draft)}

Experts already named: ${[...draft.experts.map((e) => e.name), ...excluded].join(", ")}`,
  );
  if (!reply.ok) return reply;
  const [expert] = readExperts([reply.value]);
  if (!expert || draft.experts.some((e) => e.name === expert.name) || excluded.includes(expert.name))
    return { ok: false, failure: { key: "hubUnreadable" } };
  const experts = draft.experts.map((e, i) => (i === index ? expert : e));
  return { ok: true, value: { ...draft, experts, excluded, swapsUsed: draft.swapsUsed + 1 } };
}

/** The library's research notebook, made when there is none. */
function researchNotebook(name: string): Notebook {
  const found = get().notebooks.find((nb) => nb.kind === "research");
  if (found) return found;
  const notebook = createNotebook(name);
  setNotebook(notebook.id, (nb) => ({ ...nb, kind: "research" }));
  return get().notebooks.find((nb) => nb.id === notebook.id)!;
}

/** Approving the outline: the research gets a section of its own in the research notebook. */
export function approveResearch(draft: ResearchDraft, notebookName: string): ResearchDraft | null {
  const notebook = researchNotebook(notebookName);
  const existing = draft.folderId && notebook.folders.some((f) => f.id === draft.folderId) ? draft.folderId : null;
  const folderId = existing ?? createSection(notebook.id, cutText(draft.answers.topic.trim(), 120) || notebookName)?.id;
  return folderId ? { ...draft, phase: "writing", folderId } : null;
}

/**
 * Writes the next note the outline asks for into the research section and records it in the draft; the
 * last one ends the flow. A restart in the middle goes on with the notes not written yet.
 */
export async function writeNextResearchNote(draft: ResearchDraft): Promise<Asked<ResearchDraft>> {
  const notebook = get().notebooks.find(
    (nb) => nb.kind === "research" && nb.folders.some((f) => f.id === draft.folderId),
  );
  if (!notebook || !draft.folderId) return { ok: false, failure: { key: "hubNotMade" } };
  const index = draft.experts.findIndex((_, i) => !draft.written.some((w) => w.index === i));
  if (index < 0 || index >= MOST_RESEARCH_NOTES) return { ok: true, value: { ...draft, phase: "done" } };
  const expert = draft.experts[index];
  const reply = await askText(
    `You are ${expert.name}, writing one research note for the user of Tovrin, a note-taking application. ` +
      `Your focus: ${expert.focus}. Follow the approved brief. Write the note in Markdown with headings, ` +
      "and cite web sources as Markdown links.",
    `${researchAsk(draft)}\n\nApproved brief:\n${draft.brief}`,
  );
  if (!reply.ok) return reply;
  const title = cutText(`${expert.name}: ${draft.answers.topic}`, 200);
  const note = await createNote(notebook.id, draft.folderId, {
    title,
    content: convertText(reply.value, { markdown: true }),
    titleSource: "manual",
  });
  if (!note) return { ok: false, failure: { key: "hubNotMade" } };
  const hub = get().pemroHub;
  get().update({
    pemroHub: {
      ...hub,
      researchOnIds: [...hub.researchOnIds.filter((id) => id !== note.id), note.id].slice(-50),
      researchMeta: {
        ...hub.researchMeta,
        [note.id]: {
          expertName: expert.name,
          role: expert.role,
          topic: draft.answers.topic,
          createdAt: Date.now(),
          sources: sourcesOf(reply.value),
        },
      },
    },
  });
  const written = [...draft.written, { index, noteId: note.id, title }];
  const done = draft.experts.every((_, i) => written.some((w) => w.index === i));
  return { ok: true, value: { ...draft, written, phase: done ? "done" : "writing" } };
}

// ---- goal plan ----

/** Asks for the plan; the AI may first ask one question, which the user answers before the plan comes. */
export async function makeGoalPlan(draft: GoalPlanDraft): Promise<Asked<GoalPlanDraft>> {
  const ask = [
    `Goal: ${draft.request}`,
    draft.timeframe ? `Timeframe: ${draft.timeframe}` : "",
    draft.constraints ? `Constraints: ${draft.constraints}` : "",
    draft.clarified && draft.question ? `You asked: ${draft.question}\nThe user answered: ${draft.answer}` : "",
  ]
    .filter(Boolean)
    .join("\n");
  const reply = await askJson(
    "You turn the user's goal into a plan for Tovrin, a note-taking application. " +
      (draft.clarified ? "" : 'When one thing is unclear you may instead ask one question as {"question": "..."}. ') +
      'Otherwise answer {"plan": {"title": "...", "outcome": "...", "doneLooksLike": "...", "timeframe": "...", ' +
      '"steps": ["..."], "assumptions": ["..."]}} with at most 20 steps and 10 assumptions, in the language of the goal.',
    ask,
  );
  if (!reply.ok) return reply;
  const value = reply.value as { question?: unknown; plan?: unknown };
  if (!draft.clarified && typeof value.question === "string" && value.question.trim())
    return { ok: true, value: { ...draft, question: cutText(value.question.trim(), 1_000), plan: null } };
  const plan = readGoalPlan(value.plan);
  return plan ? { ok: true, value: { ...draft, plan } } : { ok: false, failure: { key: "hubUnreadable" } };
}

function planMarkdown(plan: GoalPlan, label: (key: StringKey) => string): string {
  const list = (items: string[]) => items.map((s) => `- ${s}`).join("\n");
  return [
    `## ${label("goalOutcome")}\n\n${plan.outcome}`,
    `## ${label("goalDoneLooksLike")}\n\n${plan.doneLooksLike}`,
    `## ${label("goalTimeframe")}\n\n${plan.timeframe}`,
    plan.steps.length ? `## ${label("goalSteps")}\n\n${plan.steps.map((s) => `- [ ] ${s}`).join("\n")}` : "",
    plan.assumptions.length ? `## ${label("goalAssumptions")}\n\n${list(plan.assumptions)}` : "",
  ]
    .filter(Boolean)
    .join("\n\n");
}

/** The notebooks a goal note may go into: the user's own, not a profile or research notebook. */
export const goalNotebooks = (notebooks: readonly Notebook[]): Notebook[] => notebooks.filter((nb) => !nb.kind);

/** The notebook the goal note goes into: the one the flow names, else the first of the user's own. */
export function goalNotebookOf(draft: GoalPlanDraft, notebooks: readonly Notebook[]): Notebook | undefined {
  const own = goalNotebooks(notebooks);
  return own.find((nb) => nb.id === draft.notebookId) ?? own[0];
}

/** Keeps the plan as a goal note in the notebook and section the flow names; answers its id. */
export async function keepGoalPlan(draft: GoalPlanDraft, label: (key: StringKey) => string): Promise<Asked<string>> {
  if (!draft.plan) return { ok: false, failure: { key: "hubNotMade" } };
  const notebook = goalNotebookOf(draft, get().notebooks);
  const section = notebook?.folders.find((f) => f.id === draft.folderId) ?? notebook?.folders[0];
  if (!notebook || !section) return { ok: false, failure: { key: "hubNotMade" } };
  const note = await createNote(notebook.id, section.id, {
    title: draft.plan.title,
    content: convertText(planMarkdown(draft.plan, label), { markdown: true }),
    titleSource: "manual",
  });
  if (!note) return { ok: false, failure: { key: "hubNotMade" } };
  const now = Date.now();
  get().update((st) => ({
    goalNoteIds: [...st.goalNoteIds.filter((id) => id !== note.id), note.id],
    goalKeptAt: { ...st.goalKeptAt, [note.id]: now },
  }));
  return { ok: true, value: note.id };
}
