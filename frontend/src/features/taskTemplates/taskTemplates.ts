// Tasks templates: a Tasks block kept under a name and a category, to start new Tasks blocks from.
// A template keeps the plan (titles, descriptions, steps, durations) and leaves out what belongs
// to one run of it: ticks, due dates, timers and the time taken.
import { create } from "zustand";
import { normaliseTasksData, parseTasksData, randomId, type TasksData } from "../../blockeditor/tasksData";
import { MAX_TASK_TEMPLATES, useTaskTemplatesStore, type TaskTemplate } from "../../store/smallStores";
import { cutText } from "../../blockeditor/cutText";

const NAME_MAX = 80;
const CATEGORY_MAX = 40;
export const DEFAULT_CATEGORY = "personal";

/** The plan of a Tasks block (its JSON text), without what one run of it adds. */
export function templateData(attr: string): TasksData {
  const data = parseTasksData(attr);
  for (const task of data.tasks) {
    task.done = false;
    delete task.due;
    delete task.timer;
    delete task.tookMs;
    for (const step of task.steps) step.done = false;
  }
  return normaliseTasksData(data);
}

/** A template's tasks for a new block: fresh ids, so two blocks made from it never share one. */
export function blockFromTemplate(template: TaskTemplate, random: () => number = Math.random): TasksData {
  const data = structuredClone(template.data);
  for (const task of data.tasks) {
    task.id = randomId(random);
    for (const step of task.steps) step.id = randomId(random);
  }
  return normaliseTasksData(data, random);
}

type SaveOutcome = "saved" | "replaced" | "full" | "empty" | "unnamed";

/**
 * Keeps `data` as the template `name` in `category`: a template of the same name and category
 * (ignoring case) is replaced, keeping its place and id; otherwise a new one is added while there
 * is room.
 */
export function saveTaskTemplate(
  name: string,
  category: string,
  attr: string,
  now = Date.now(),
  store = useTaskTemplatesStore,
): SaveOutcome {
  const cleanName = cutText(name.trim(), NAME_MAX).trim();
  const cleanCategory = cutText(category.trim(), CATEGORY_MAX).trim() || DEFAULT_CATEGORY;
  if (!cleanName) return "unnamed";
  const data = templateData(attr);
  if (data.tasks.length === 0) return "empty";
  const templates = store.getState().templates;
  const same = (t: TaskTemplate) =>
    t.name.toLocaleLowerCase() === cleanName.toLocaleLowerCase() &&
    t.category.toLocaleLowerCase() === cleanCategory.toLocaleLowerCase();
  const existing = templates.find(same);
  if (existing) {
    store.getState().update({
      templates: templates.map((t) => (t === existing ? { ...t, name: cleanName, category: cleanCategory, data } : t)),
    });
    return "replaced";
  }
  if (templates.length >= MAX_TASK_TEMPLATES) return "full";
  const template: TaskTemplate = {
    id: `tpl-${now.toString(36)}-${randomId()}`,
    name: cleanName,
    category: cleanCategory,
    data,
    createdAt: now,
  };
  store.getState().update({ templates: [...templates, template] });
  return "saved";
}

export function deleteTaskTemplate(id: string, store = useTaskTemplatesStore): void {
  store.getState().update({ templates: store.getState().templates.filter((t) => t.id !== id) });
}

/** The templates by category, categories and names in alphabetical order. */
export function templatesByCategory(templates: TaskTemplate[], locale?: string): [string, TaskTemplate[]][] {
  const groups = new Map<string, TaskTemplate[]>();
  for (const template of templates) {
    const key = template.category;
    groups.set(key, [...(groups.get(key) ?? []), template]);
  }
  const compare = (a: string, b: string) => a.localeCompare(b, locale, { sensitivity: "base" });
  return [...groups.entries()]
    .sort(([a], [b]) => compare(a, b))
    .map(([category, list]) => [category, [...list].sort((a, b) => compare(a.name, b.name))]);
}

/** What the templates dialog shows: saving a block (its JSON text), or choosing a template to insert. */
type TemplateDialog = { mode: "save"; attr: string; suggested: string } | { mode: "insert" };

/** The note editor that asked for the dialog: a chosen template goes there, and the keyboard goes back. */
interface TemplateTarget {
  insertTasks(data: string): boolean;
  focus(): void;
}

interface TemplateDialogState {
  dialog: TemplateDialog | null;
  target: TemplateTarget | null;
  openSave(attr: string, target: TemplateTarget | null): void;
  openInsert(target: TemplateTarget): void;
  close(): void;
}

export const useTemplateDialog = create<TemplateDialogState>()((set) => ({
  dialog: null,
  target: null,
  openSave: (attr, target) =>
    set({ dialog: { mode: "save", attr, suggested: parseTasksData(attr).title.trim() }, target }),
  openInsert: (target) => set({ dialog: { mode: "insert" }, target }),
  close: () => set({ dialog: null, target: null }),
}));
