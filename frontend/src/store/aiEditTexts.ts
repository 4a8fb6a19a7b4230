// The full texts of proposed AI edits, kept in the browser database so that the storage entry
// stays small (it keeps only each change's decision), and put back into the messages at start.
import type { AiConversation, ProposedEdit } from "./conversations";
import { DATABASES, indexedDatabase, indexedDbAvailable, databaseQueue, type Database } from "./indexedDb";

export interface EditTextRecord {
  messageId: string;
  baseDocText: string;
  baseDocHtml?: string;
  hunks: Record<string, { originalText: string; proposedText: string }>;
  savedAt: number;
}

interface AiEditTexts {
  put(record: EditTextRecord): Promise<boolean>;
  getMany(messageIds: string[]): Promise<EditTextRecord[]>;
  /** Deletes every record whose message is not among `keep`. */
  prune(keep: ReadonlySet<string>): Promise<void>;
}

export function createAiEditTexts(db: Database | null): AiEditTexts {
  const run = databaseQueue(db, "ai-edit-texts");
  return {
    put: (record) =>
      run("could not write", false, (d) =>
        d.run(["edits"], "readwrite", async (s) => {
          await s.edits.put(record);
          return true;
        }),
      ),
    getMany: (ids) =>
      run("could not read", [] as EditTextRecord[], (d) =>
        d.run(["edits"], "readonly", async (s) => {
          const found = await Promise.all(ids.map((id) => s.edits.get(id)));
          return found.filter((r): r is EditTextRecord => isRecord(r));
        }),
      ),
    prune: (keep) =>
      run("could not prune", undefined, (d) =>
        d.run(["edits"], "readwrite", async (s) => {
          const all = (await s.edits.getAll()) as { messageId?: unknown }[];
          for (const r of all)
            if (typeof r?.messageId !== "string" || !keep.has(r.messageId)) await s.edits.delete(String(r?.messageId));
        }),
      ),
  };
}

function isRecord(value: unknown): value is EditTextRecord {
  const r = value as EditTextRecord | undefined;
  return (
    typeof r === "object" &&
    r !== null &&
    typeof r.messageId === "string" &&
    typeof r.baseDocText === "string" &&
    typeof r.hunks === "object" &&
    r.hunks !== null
  );
}

let texts: AiEditTexts | null = null;

function aiEditTexts(): AiEditTexts {
  if (!texts) texts = createAiEditTexts(indexedDbAvailable() ? indexedDatabase(DATABASES.aiEditTexts) : null);
  return texts;
}

// ---- the rules over the conversations ----

const editOf = (m: { proposedEdit?: ProposedEdit }): ProposedEdit | null => {
  const edit = m.proposedEdit;
  return edit && typeof edit === "object" && Array.isArray(edit.hunks) ? edit : null;
};

/** The ids of the messages that carry a proposed edit; a record of any other message is pruned. */
function editMessageIds(conversations: readonly AiConversation[]): Set<string> {
  const ids = new Set<string>();
  for (const c of conversations) for (const m of c.messages ?? []) if (editOf(m)) ids.add(m.id);
  return ids;
}

/** Messages whose edit lost its texts in the storage entry, to be looked up at start. */
function messagesMissingTexts(conversations: readonly AiConversation[]): string[] {
  const ids: string[] = [];
  for (const c of conversations)
    for (const m of c.messages ?? []) if (editOf(m)?.hunks.some((h) => h.detailsLost)) ids.push(m.id);
  return ids;
}

/** Puts the stored texts back: found hunks are marked restored; a pending hunk without texts counts as accepted. */
export function restoreEditTexts(
  conversations: AiConversation[],
  records: readonly EditTextRecord[],
): AiConversation[] {
  const byId = new Map(records.map((r) => [r.messageId, r]));
  let changed = false;
  const result = conversations.map((c) => {
    let changedHere = false;
    const messages = (c.messages ?? []).map((m) => {
      const edit = editOf(m);
      if (!edit || !edit.hunks.some((h) => h.detailsLost)) return m;
      const record = byId.get(m.id);
      const hunks = edit.hunks.map((hunk) => {
        if (!hunk.detailsLost) return hunk;
        const texts = record?.hunks[hunk.id];
        if (texts && typeof texts.originalText === "string" && typeof texts.proposedText === "string") {
          const { detailsLost: _lost, ...rest } = hunk;
          return { ...rest, originalText: texts.originalText, proposedText: texts.proposedText, restored: true };
        }
        return hunk.status === "pending" ? { ...hunk, status: "accepted" as const } : hunk;
      });
      const base = record
        ? {
            baseDocText: record.baseDocText,
            ...(typeof record.baseDocHtml === "string" ? { baseDocHtml: record.baseDocHtml } : {}),
          }
        : {};
      changedHere = true;
      return { ...m, proposedEdit: { ...edit, ...base, hunks } };
    });
    if (!changedHere) return c;
    changed = true;
    return { ...c, messages };
  });
  return changed ? result : conversations;
}

/** The record to write for a message: only an edit with hunks, none of them lacking its texts. */
export function editTextRecord(messageId: string, edit: ProposedEdit | undefined, now: number): EditTextRecord | null {
  if (!edit || !Array.isArray(edit.hunks) || edit.hunks.length === 0) return null;
  if (edit.hunks.some((h) => h.detailsLost)) return null;
  const hunks: EditTextRecord["hunks"] = {};
  for (const h of edit.hunks) hunks[h.id] = { originalText: h.originalText, proposedText: h.proposedText };
  return {
    messageId,
    baseDocText: edit.baseDocText,
    ...(edit.baseDocHtml !== undefined ? { baseDocHtml: edit.baseDocHtml } : {}),
    hunks,
    savedAt: now,
  };
}

/**
 * Keeps the database in step with the messages: at start the texts are put back and records of
 * vanished messages pruned; from then on every message with a whole edit is written once per base
 * HTML in this run (a failed write is forgotten, so the next change tries again).
 */
export function startAiEditTexts(
  store: {
    getState(): { conversations: AiConversation[]; update(patch: { conversations: AiConversation[] }): void };
    subscribe(listener: (state: { conversations: AiConversation[] }) => void): () => void;
  },
  texts: AiEditTexts = aiEditTexts(),
  now: () => number = Date.now,
): { ready: Promise<void>; stop(): void } {
  const written = new Map<string, string | undefined>();
  let started = false;
  let last: AiConversation[] | null = null;

  const writeChanged = (conversations: AiConversation[]) => {
    if (!started || conversations === last) return;
    last = conversations;
    for (const c of conversations)
      for (const m of c.messages ?? []) {
        const record = editTextRecord(m.id, m.proposedEdit, now());
        if (!record) continue;
        const key = `html:${record.baseDocHtml ?? ""}`;
        if (written.get(m.id) === key) continue;
        written.set(m.id, key);
        void texts.put(record).then((ok) => {
          if (!ok && written.get(m.id) === key) written.delete(m.id);
        });
      }
  };

  const unsubscribe = store.subscribe((s) => writeChanged(s.conversations));
  const ready = (async () => {
    const missing = messagesMissingTexts(store.getState().conversations);
    if (missing.length) {
      const records = await texts.getMany(missing);
      const current = store.getState().conversations;
      const restored = restoreEditTexts(current, records);
      if (restored !== current) store.getState().update({ conversations: restored });
    }
    await texts.prune(editMessageIds(store.getState().conversations));
    started = true;
    writeChanged(store.getState().conversations);
  })();
  return { ready, stop: unsubscribe };
}
