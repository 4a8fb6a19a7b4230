// The tags, task-timer, calendar-sort and task-template stores, each one local-storage entry.
import { create } from "zustand";
import { persist } from "zustand/middleware";
import { isPlainObject, readJson } from "./localStore";
import { oneOf } from "./normalisers";
import { plainJsonStorage, writeThroughStorage } from "./jsonStorage";
import { QUICK_NOTES_KEY } from "./quickNotesStore";
import type { Tag } from "./types";
import { normaliseTasksData, type TasksData } from "../blockeditor/tasksData";

type Setter<S> = { update(partial: Partial<S> | ((state: S) => Partial<S>)): void };

// ---- Tags ----------------------------------------------------------------------------------
const TAGS_KEY = "pemro-tags-v1";

function normaliseTag(raw: Record<string, unknown>, now: number): Tag {
  const tag: Tag = {
    id: raw.id as string,
    name: typeof raw.name === "string" ? raw.name : "",
    description: typeof raw.description === "string" ? raw.description : "",
    createdAt: typeof raw.createdAt === "number" ? raw.createdAt : now,
    updatedAt: typeof raw.updatedAt === "number" ? raw.updatedAt : now,
  };
  if (typeof raw.color === "string" && raw.color !== "") tag.color = raw.color;
  return tag;
}

export function mergeTags(stored: unknown, now = Date.now()): Tag[] {
  const list = isPlainObject(stored) && Array.isArray(stored.tags) ? stored.tags : null;
  if (list)
    return list
      .filter((t): t is Record<string, unknown> => isPlainObject(t) && typeof t.id === "string")
      .map((t) => normaliseTag(t, now));
  // Tags were once the quick notes' categories.
  const quick = readJson(QUICK_NOTES_KEY);
  const state = isPlainObject(quick) && isPlainObject(quick.state) ? quick.state : {};
  const categories = Array.isArray(state.categories) ? state.categories : [];
  return categories
    .filter(
      (c): c is Record<string, unknown> => isPlainObject(c) && typeof c.id === "string" && typeof c.name === "string",
    )
    .map((c) => normaliseTag(c, now));
}

interface TagsState extends Setter<TagsState> {
  tags: Tag[];
}

export const useTagsStore = create<TagsState>()(
  persist((set) => ({ tags: [], update: (p) => set(p as Partial<TagsState>) }), {
    name: TAGS_KEY,
    version: 1,
    storage: plainJsonStorage(),
    partialize: (s) => ({ tags: s.tags }) as never,
    merge: (stored, current) => ({ ...current, tags: mergeTags(stored) }),
  }),
);

// ---- Task timer ----------------------------------------------------------------------------
export interface TaskTimer {
  noteId: string;
  blockId: string;
  taskId: string;
  title: string;
  startedAt: number;
  plannedMs: number | null;
  pausedAt: number | null;
  pausedMs: number;
  alertedAt: number | null;
}

export interface TaskTimerAction {
  noteId: string;
  blockId: string;
  taskId: string;
  action: string;
  at: number;
}

export interface TaskTimerState extends Setter<TaskTimerState> {
  current: TaskTimer | null;
  pending: TaskTimerAction[];
  soundOn: boolean;
}

export const useTaskTimerStore = create<TaskTimerState>()(
  persist((set) => ({ current: null, pending: [], soundOn: true, update: (p) => set(p as Partial<TaskTimerState>) }), {
    name: "pemro.taskTimer.v1",
    version: 0,
    storage: plainJsonStorage(),
    partialize: (s) => ({ current: s.current, pending: s.pending, soundOn: s.soundOn }) as never,
    merge: (stored, current) => {
      const s = isPlainObject(stored) ? stored : {};
      return {
        ...current,
        current: isPlainObject(s.current) ? (s.current as unknown as TaskTimer) : null,
        pending: Array.isArray(s.pending) ? (s.pending.filter(isPlainObject) as unknown as TaskTimerAction[]) : [],
        soundOn: typeof s.soundOn === "boolean" ? s.soundOn : true,
      };
    },
  }),
);

// ---- Calendar sort -------------------------------------------------------------------------
export interface CalendarSortConfig {
  by: "title" | "created" | "updated";
  dir: "asc" | "desc";
}

export function normaliseCalendarSort(value: unknown): CalendarSortConfig {
  const s = isPlainObject(value) ? value : {};
  return { by: oneOf(s.by, ["title", "created", "updated"], "updated"), dir: oneOf(s.dir, ["asc", "desc"], "asc") };
}

interface CalendarSortState extends Setter<CalendarSortState> {
  sortConfig: CalendarSortConfig;
}

export const useCalendarSortStore = create<CalendarSortState>()(
  persist((set) => ({ sortConfig: normaliseCalendarSort(null), update: (p) => set(p as Partial<CalendarSortState>) }), {
    name: "pemro-calendar-sort-v1",
    version: 0,
    storage: writeThroughStorage(),
    partialize: (s) => ({ sortConfig: s.sortConfig }) as never,
    merge: (stored, current) => ({
      ...current,
      sortConfig: normaliseCalendarSort(isPlainObject(stored) ? stored.sortConfig : null),
    }),
  }),
);

// ---- Task templates ------------------------------------------------------------------------
export interface TaskTemplate {
  id: string;
  name: string;
  category: string;
  /** The template's tasks, as a Tasks block holds them. */
  data: TasksData;
  createdAt: number;
}

export const MAX_TASK_TEMPLATES = 200;

export function normaliseTaskTemplates(value: unknown): TaskTemplate[] {
  const result: TaskTemplate[] = [];
  for (const raw of Array.isArray(value) ? value : []) {
    if (result.length >= MAX_TASK_TEMPLATES) break;
    if (!isPlainObject(raw) || typeof raw.id !== "string" || raw.id.length > 64 || typeof raw.name !== "string")
      continue;
    const name = raw.name.trim();
    if (name === "" || name.length > 80) continue;
    const category = typeof raw.category === "string" ? raw.category.trim() : "";
    if (category.length > 40) continue;
    result.push({
      id: raw.id,
      name,
      category: category || "personal",
      data: normaliseTasksData(raw.data),
      createdAt: typeof raw.createdAt === "number" ? raw.createdAt : 0,
    });
  }
  return result;
}

interface TaskTemplatesState extends Setter<TaskTemplatesState> {
  templates: TaskTemplate[];
}

export const useTaskTemplatesStore = create<TaskTemplatesState>()(
  persist((set) => ({ templates: [], update: (p) => set(p as Partial<TaskTemplatesState>) }), {
    name: "pemro.taskTemplates.v1",
    version: 0,
    storage: plainJsonStorage(),
    partialize: (s) => ({ templates: s.templates }) as never,
    merge: (stored, current) => ({
      ...current,
      templates: normaliseTaskTemplates(isPlainObject(stored) ? stored.templates : null),
    }),
  }),
);
