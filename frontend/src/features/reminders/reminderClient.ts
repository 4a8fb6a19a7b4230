// The page's side of the reminder store: one shared load, saves chained one at a time with the
// store's revision, and the record changes the page makes. The core validates and keeps the file.
import { createStore, type StoreApi } from "zustand/vanilla";
import { commands as coreCommands, type Commands } from "../../host/commands";
import { localDayKey } from "../../library/dayKeys";
import { failureText } from "../../host/failures";
import type { Reminder, ReminderCollection, ReminderEvent } from "../../host/commandTypes";

export type { Reminder };

export type ReminderDraft = Pick<Reminder, "title" | "description" | "dueDate" | "dueTime"> &
  Partial<
    Pick<Reminder, "sourceType" | "sourceId" | "sourceTitle" | "sourceBlockId" | "sourceLineText" | "sourceTaskId">
  >;

export type ReminderAction = "completed" | "reopened" | "restored" | "deleted" | "dismissed" | "snoozed";

export interface ReminderState {
  items: Reminder[];
  revision: number;
  dailySummaryEnabled: boolean;
  loadState: "idle" | "loading" | "ready" | "error";
  error: string | null;
  recoveredFromBackup: boolean;
}

export const HISTORY_LIMIT = 500;
const SNOOZE_MS = 3_600_000;
const MAX_BLOCK_ID = 4_294_967_294;

// Midnight of the due day, or its due time, in local time.
export function dueTimeOf(r: Pick<Reminder, "dueDate" | "dueTime">): number {
  const [y, m, d] = r.dueDate.split("-").map(Number);
  const [hh, mm] = (r.dueTime ?? "00:00").split(":").map(Number);
  return new Date(y, m - 1, d, hh || 0, mm || 0).getTime();
}

function validDate(day: string): boolean {
  const match = /^(\d{4})-(\d\d)-(\d\d)$/.exec(day);
  if (!match) return false;
  const [y, m, d] = match.slice(1).map(Number);
  const date = new Date(y, m - 1, d);
  return date.getFullYear() === y && date.getMonth() === m - 1 && date.getDate() === d;
}

// Answers the cleaned draft, or the message to show.
export function checkDraft(draft: ReminderDraft): { ok: ReminderDraft } | { error: string } {
  const sourceBlockId = draft.sourceBlockId ?? null;
  const clean: ReminderDraft = {
    ...draft,
    title: draft.title.trim(),
    description: draft.description.trim(),
    dueTime: draft.dueTime || null,
    sourceBlockId,
    sourceTaskId: sourceBlockId !== null ? (draft.sourceTaskId ?? null) : null,
    sourceLineText: draft.sourceLineText ?? null,
  };
  if (clean.sourceTaskId !== null && clean.sourceTaskId !== undefined) {
    if (clean.sourceBlockId === null || !/^[A-Za-z0-9]{4,24}$/.test(clean.sourceTaskId))
      return { error: "Invalid reminder task target." };
  }
  if (clean.sourceBlockId !== null) {
    const id = clean.sourceBlockId;
    if (!Number.isInteger(id) || id! < 1 || id! > MAX_BLOCK_ID || clean.sourceType !== "note" || !clean.sourceId) {
      return { error: "Invalid reminder line target." };
    }
  }
  if (clean.sourceLineText !== null && clean.sourceLineText !== undefined) {
    if (clean.sourceBlockId === null || [...clean.sourceLineText].length > 256)
      return { error: "Invalid reminder line text." };
  }
  const titleLength = [...clean.title].length;
  if (titleLength < 1 || titleLength > 256 || [...clean.description].length > 2000 || !validDate(clean.dueDate)) {
    return { error: "Enter a valid title, description, and date." };
  }
  return { ok: clean };
}

function withEvent(r: Reminder, event: ReminderEvent): ReminderEvent[] {
  return [...r.history, event].slice(-HISTORY_LIMIT);
}

export function applyDraft(
  items: Reminder[],
  draft: ReminderDraft,
  id: string | null,
  now: number,
  newId: () => string,
): Reminder[] {
  const today = localDayKey(new Date(now));
  const acknowledgedOn = dueTimeOf(draft) <= now ? today : null;
  const source = {
    sourceType: draft.sourceType ?? null,
    sourceId: draft.sourceId ?? null,
    sourceTitle: draft.sourceTitle ?? null,
    sourceBlockId: draft.sourceBlockId ?? null,
    sourceLineText: draft.sourceLineText ?? null,
    sourceTaskId: draft.sourceTaskId ?? null,
  };
  const fields = { title: draft.title, description: draft.description, dueDate: draft.dueDate, dueTime: draft.dueTime };
  if (id !== null) {
    return items.map((r) =>
      r.id !== id
        ? r
        : {
            ...r,
            ...fields,
            ...source,
            updatedAt: now,
            acknowledgedOn,
            snoozedUntil: null,
            history: withEvent(r, { action: "edited", at: now, previousDate: r.dueDate }),
          },
    );
  }
  return [
    ...items,
    {
      id: newId(),
      ...fields,
      ...source,
      status: "pending",
      createdAt: now,
      updatedAt: now,
      completedAt: null,
      acknowledgedOn,
      snoozedUntil: null,
      history: [{ action: "created", at: now, previousDate: null }],
    },
  ];
}

export function applyChange(
  items: Reminder[],
  id: string,
  action: ReminderAction,
  now: number,
  snoozeUntil?: number,
): Reminder[] {
  const today = localDayKey(new Date(now));
  return items.map((r) => {
    if (r.id !== id) return r;
    const next: Reminder = { ...r, updatedAt: now, history: withEvent(r, { action, at: now, previousDate: null }) };
    switch (action) {
      case "completed":
        return { ...next, status: "completed", completedAt: now };
      case "reopened":
      case "restored":
        return { ...next, status: "pending", completedAt: null, acknowledgedOn: today };
      case "deleted":
        return { ...next, status: "deleted" };
      case "dismissed":
        return { ...next, acknowledgedOn: today, snoozedUntil: null };
      case "snoozed":
        return { ...next, snoozedUntil: snoozeUntil ?? now + SNOOZE_MS, acknowledgedOn: today };
    }
  });
}

function applyRelink(
  items: Reminder[],
  quickNoteId: string,
  noteId: string,
  noteTitle: string,
  now: number,
): Reminder[] {
  return items.map((r) =>
    r.sourceType !== "quickNote" || r.sourceId !== quickNoteId
      ? r
      : {
          ...r,
          sourceType: "note",
          sourceId: noteId,
          sourceTitle: noteTitle,
          sourceBlockId: null,
          sourceLineText: null,
          sourceTaskId: null,
          updatedAt: now,
          history: withEvent(r, { action: "relinked", at: now, previousDate: null }),
        },
  );
}

interface ReminderClient {
  store: StoreApi<ReminderState>;
  load(): Promise<void>;
  saveDraft(draft: ReminderDraft, id?: string | null): Promise<void>;
  change(id: string, action: ReminderAction, snoozeUntil?: number): Promise<void>;
  relinkQuickNote(quickNoteId: string, noteId: string, noteTitle: string): Promise<void>;
  setDailySummaryEnabled(enabled: boolean): Promise<void>;
  /** Writes the reminders held here back when their file is gone (the notes folder vanished). */
  writeBack(): Promise<void>;
}

export function createReminderClient(
  commands: Commands = coreCommands,
  now: () => number = Date.now,
  newId: () => string = () => crypto.randomUUID(),
): ReminderClient {
  const store = createStore<ReminderState>(() => ({
    items: [],
    revision: 0,
    dailySummaryEnabled: true,
    loadState: "idle",
    error: null,
    recoveredFromBackup: false,
  }));
  const take = (c: ReminderCollection) => ({
    items: c.reminders,
    revision: c.revision,
    dailySummaryEnabled: c.settings.dailySummaryEnabled,
  });

  let pendingLoad: Promise<void> | null = null;
  const load = () => {
    if (pendingLoad) return pendingLoad;
    store.setState({ loadState: "loading", error: null });
    pendingLoad = commands
      .loadReminders()
      .then(
        (loaded) => {
          store.setState({
            ...take(loaded.collection),
            recoveredFromBackup: loaded.recoveredFromBackup,
            loadState: "ready",
          });
        },
        (error) => store.setState({ loadState: "error", error: failureText(error) }),
      )
      .finally(() => {
        pendingLoad = null;
      });
    return pendingLoad;
  };

  let chain: Promise<unknown> = Promise.resolve();
  const save = (change: (items: Reminder[]) => Reminder[], dailySummaryEnabled?: boolean): Promise<void> => {
    const run = async () => {
      if (store.getState().loadState !== "ready") await load();
      const s = store.getState();
      if (s.loadState !== "ready") throw s.error ?? "Reminders could not be loaded";
      const next = change(s.items);
      // A change that touched no reminder (a relink of a quick note without any) writes nothing.
      if (dailySummaryEnabled === undefined && next.every((r, i) => r === s.items[i])) return;
      try {
        const saved = await commands.saveReminders({
          expectedRevision: s.revision,
          reminders: next,
          settings: { dailySummaryEnabled: dailySummaryEnabled ?? s.dailySummaryEnabled },
        });
        store.setState({ ...take(saved), error: null, recoveredFromBackup: false });
      } catch (error) {
        store.setState({ error: failureText(error) });
        throw error;
      }
    };
    const result = chain.then(run, run);
    chain = result.catch(() => undefined);
    return result;
  };

  return {
    store,
    load,
    saveDraft: (draft, id = null) => {
      const checked = checkDraft(draft);
      if ("error" in checked) return Promise.reject(checked.error);
      return save((items) => applyDraft(items, checked.ok, id, now(), newId));
    },
    change: (id, action, snoozeUntil) => save((items) => applyChange(items, id, action, now(), snoozeUntil)),
    relinkQuickNote: (quickNoteId, noteId, noteTitle) =>
      save((items) => applyRelink(items, quickNoteId, noteId, noteTitle, now())),
    setDailySummaryEnabled: (enabled) => save((items) => items, enabled),
    writeBack: () => {
      const run = async () => {
        const s = store.getState();
        if (s.loadState !== "ready" || (s.items.length === 0 && s.revision === 0)) return;
        // A file gone reads as the empty collection at revision 0; anything else is left alone.
        const { collection } = await commands.loadReminders();
        if (collection.revision !== 0 || collection.reminders.length > 0) return;
        const saved = await commands.saveReminders({
          expectedRevision: 0,
          reminders: s.items,
          settings: { dailySummaryEnabled: s.dailySummaryEnabled },
        });
        store.setState({ ...take(saved), error: null, recoveredFromBackup: false });
      };
      const result = chain.then(run, run);
      chain = result.catch(() => undefined);
      return result;
    },
  };
}
