// The full texts of AI edit proposals, kept out of the main entry (which stores the proposals
// without them) and put back at start.
import { DATABASES, indexedDatabase, indexedDbAvailable, type Database } from "./indexedDb";

export interface AiEditTexts {
  messageId: string;
  baseDocText: string;
  baseDocHtml?: string;
  hunks: Record<string, { originalText: string; proposedText: string }>;
  savedAt: number;
}

export function createAiEditTexts(db: Database | null) {
  const guard = async <T>(fallback: T, work: (db: Database) => Promise<T>): Promise<T> => {
    if (!db) return fallback;
    try {
      return await work(db);
    } catch (error) {
      console.error("[ai-edit-texts]", error);
      return fallback;
    }
  };
  return {
    put: (record: AiEditTexts) =>
      guard(false, (d) => d.run(["edits"], "readwrite", (s) => s.edits.put(record)).then(() => true)),
    getMany: (messageIds: string[]) =>
      guard([] as AiEditTexts[], (d) =>
        d.run(
          ["edits"],
          "readonly",
          async (s) => (await Promise.all(messageIds.map((id) => s.edits.get(id)))).filter(Boolean) as AiEditTexts[],
        ),
      ),
    prune: (keep: Set<string>) =>
      guard(undefined, (d) =>
        d.run(["edits"], "readwrite", async (s) => {
          for (const record of (await s.edits.getAll()) as AiEditTexts[])
            if (!keep.has(record.messageId)) await s.edits.delete(record.messageId);
        }),
      ),
  };
}

let texts: ReturnType<typeof createAiEditTexts> | null = null;

export function aiEditTexts() {
  if (!texts) texts = createAiEditTexts(indexedDbAvailable() ? indexedDatabase(DATABASES.aiEditTexts) : null);
  return texts;
}
