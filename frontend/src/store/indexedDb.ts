// Small access to the page's IndexedDB databases: each operation opens the database by name and
// version (creating missing object stores), runs one transaction and closes it again. Tests and
// pages without IndexedDB use the in-memory form of the same interface.

interface StoreSpec {
  name: string;
  keyPath: string;
  indexes?: { name: string; keyPath: string }[];
}

interface DbSpec {
  name: string;
  version: number;
  stores: StoreSpec[];
}

interface TxStore {
  get(key: string): Promise<unknown>;
  getAll(): Promise<unknown[]>;
  getAllByIndex(index: string, key: string): Promise<unknown[]>;
  put(value: unknown): Promise<void>;
  delete(key: string): Promise<void>;
  clear(): Promise<void>;
}

export interface Database {
  // Runs `work` in one transaction over the named stores; it resolves when the transaction ends.
  run<T>(
    stores: string[],
    mode: "readonly" | "readwrite",
    work: (stores: Record<string, TxStore>) => Promise<T>,
  ): Promise<T>;
}

export function indexedDbAvailable(): boolean {
  return typeof globalThis.indexedDB !== "undefined";
}

const request = <T>(req: IDBRequest<T>) =>
  new Promise<T>((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });

function open(spec: DbSpec): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const req = globalThis.indexedDB.open(spec.name, spec.version);
    req.onupgradeneeded = () => {
      const db = req.result;
      for (const store of spec.stores) {
        if (db.objectStoreNames.contains(store.name)) continue;
        const created = db.createObjectStore(store.name, { keyPath: store.keyPath });
        for (const index of store.indexes ?? []) created.createIndex(index.name, index.keyPath);
      }
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
    req.onblocked = () => reject(new Error(`${spec.name} is blocked`));
  });
}

export function indexedDatabase(spec: DbSpec): Database {
  return {
    async run(names, mode, work) {
      const db = await open(spec);
      try {
        const tx = db.transaction(names, mode);
        const done = new Promise<void>((resolve, reject) => {
          tx.oncomplete = () => resolve();
          tx.onerror = () => reject(tx.error);
          tx.onabort = () => reject(tx.error ?? new Error("transaction aborted"));
        });
        const stores: Record<string, TxStore> = {};
        for (const name of names) {
          const store = tx.objectStore(name);
          stores[name] = {
            get: (key) => request(store.get(key)),
            getAll: () => request(store.getAll()),
            getAllByIndex: (index, key) => request(store.index(index).getAll(key)),
            put: (value) => request(store.put(value)).then(() => undefined),
            delete: (key) => request(store.delete(key)).then(() => undefined),
            clear: () => request(store.clear()).then(() => undefined),
          };
        }
        const result = await work(stores);
        await done;
        return result;
      } finally {
        db.close();
      }
    },
  };
}

export function memoryDatabase(spec: DbSpec): Database {
  const data = new Map(spec.stores.map((s) => [s.name, new Map<string, unknown>()]));
  const keyOf = (store: StoreSpec, value: unknown) => String((value as Record<string, unknown>)[store.keyPath]);
  return {
    async run(names, _mode, work) {
      // Changes are applied when the work succeeds, as a transaction would.
      const copies = new Map(names.map((name) => [name, new Map(data.get(name))]));
      const stores: Record<string, TxStore> = {};
      for (const name of names) {
        const spec_ = spec.stores.find((s) => s.name === name)!;
        const map = copies.get(name)!;
        stores[name] = {
          get: async (key) => structuredClone(map.get(key)),
          getAll: async () => [...map.values()].map((v) => structuredClone(v)),
          getAllByIndex: async (index, key) => {
            const path = spec_.indexes?.find((i) => i.name === index)?.keyPath ?? index;
            return [...map.values()]
              .filter((v) => (v as Record<string, unknown>)[path] === key)
              .map((v) => structuredClone(v));
          },
          put: async (value) => void map.set(keyOf(spec_, value), structuredClone(value)),
          delete: async (key) => void map.delete(key),
          clear: async () => map.clear(),
        };
      }
      const result = await work(stores);
      for (const [name, map] of copies) data.set(name, map);
      return result;
    },
  };
}

export const DATABASES = {
  noteJournal: {
    name: "pemro-note-journal",
    version: 2,
    stores: [
      { name: "bodies", keyPath: "noteId" },
      { name: "typingTaken", keyPath: "id" },
    ],
  },
  editorSessions: { name: "pemro-editor-sessions", version: 1, stores: [{ name: "notes", keyPath: "noteId" }] },
  persistentUndo: {
    name: "vestimor-persistent-undo",
    version: 1,
    stores: [{ name: "noteUndoStacks", keyPath: "noteId" }],
  },
  continueWork: {
    name: "pemro-continue-work",
    version: 1,
    stores: [
      { name: "sessions", keyPath: "runId", indexes: [{ name: "noteId", keyPath: "noteId" }] },
      { name: "baselines", keyPath: "noteId" },
      { name: "locations", keyPath: "noteId" },
    ],
  },
  aiEditTexts: { name: "pemro-ai-edit-texts", version: 1, stores: [{ name: "edits", keyPath: "messageId" }] },
} satisfies Record<string, DbSpec>;

// One serial chain: operations of one database cannot overtake each other.
function serialQueue() {
  let tail: Promise<unknown> = Promise.resolve();
  return <T>(work: () => Promise<T>): Promise<T> => {
    const next = tail.then(work, work);
    tail = next.catch(() => undefined);
    return next;
  };
}

// Work on a database, one operation after another. Without a database, or when the work fails
// (logged under `name`), it answers `fallback`: a store that cannot be reached never stops the page.
export function databaseQueue(db: Database | null, name: string) {
  const queue = serialQueue();
  return <T>(failure: string, fallback: T, work: (db: Database) => Promise<T>): Promise<T> =>
    queue(async () => {
      if (!db) return fallback;
      try {
        return await work(db);
      } catch (error) {
        console.error(`[${name}] ${failure}`, error);
        return fallback;
      }
    });
}
