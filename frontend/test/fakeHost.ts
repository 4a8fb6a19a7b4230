// An in-memory core for tests: the note-library and backup commands over a map of files, with
// the core's answers and failure texts, a log of the calls, and failures that tests arm.
import type { Invoke } from "../src/host/bridge";

const NOT_FOUND = "No such file or directory (os error 2)";

interface FakeCall {
  command: string;
  args: unknown;
}

interface FakeHost {
  invoke: Invoke;
  files: Map<string, string>;
  calls: FakeCall[];
  root: string;
  // The next calls of `command` fail with `text` (or run `answer` instead, when given).
  failNext(command: string, text: string, times?: number): void;
  answerNext(command: string, answer: (args: Record<string, unknown>) => unknown): void;
  callsOf(command: string): unknown[];
  write(relative: string, content: string): void;
  read(relative: string): string | undefined;
  folderExists(relative: string): boolean;
  // library.json as another program (or an earlier run) left it, and the copies kept aside of it.
  standLibraryIndex(text: string | null): void;
  keptLibraryCopies: Map<string, string>;
}

export function createFakeHost(root = "/home/user/Documents/Tovrin"): FakeHost {
  const files = new Map<string, string>();
  const calls: FakeCall[] = [];
  const failures = new Map<string, string[]>();
  const overrides = new Map<string, ((args: Record<string, unknown>) => unknown)[]>();
  let libraryIndex: string | null = null;
  // The text this run saved last, and the copies kept aside by name.
  let writtenIndex: string | null = null;
  const keptIndexCopies = new Map<string, string>();
  let settingsFile: string | null = null;
  const backupDays: { name: string; files: Map<string, string> }[] = [];
  // Each write of a file gives it a new stamp, as a new modification time would.
  const stamps = new Map<string, string>();
  let writes = 0;
  const stampOf = (path: string) => {
    if (!files.has(path)) return "";
    if (!stamps.has(path)) stamps.set(path, `w${++writes}`);
    return stamps.get(path)!;
  };
  const abs = (relative: string) => `${root}/${relative}`;
  const rel = (path: string) => (path.startsWith(`${root}/`) ? path.slice(root.length + 1) : null);
  const isFolder = (path: string) => [...files.keys()].some((file) => file.startsWith(`${path}/`));
  const guard = (path: unknown): string => {
    if (typeof path !== "string" || rel(path) === null || path.includes("/../")) {
      throw "Pemro only reads and writes files inside its own notes folder.";
    }
    return path;
  };
  // One entry of a batch read.
  const readEntry = (path: unknown, withStamp = false) => {
    try {
      const text = files.get(guard(path));
      if (text === undefined) return { status: "missing" };
      return withStamp
        ? { status: "ok", content: text, stamp: stampOf(path as string) }
        : { status: "ok", content: text };
    } catch (error) {
      return { status: "error", error: String(error) };
    }
  };
  const readFile = (path: string) => {
    const text = files.get(path);
    if (text === undefined) throw `Failed to read file: ${NOT_FOUND}`;
    return text;
  };

  const commands: Record<string, (args: Record<string, unknown>) => unknown> = {
    data_folder: () => ({ path: root, outcome: "ready" }),
    read_note: (args) => readFile(guard(args.path)),
    read_notes: (args) => (args.paths as unknown[]).map((path) => readEntry(path)),
    read_notes_relative: (args) =>
      (args.paths as unknown[]).map((path) =>
        readEntry(typeof path === "string" && path !== "" && !path.startsWith("/") ? abs(path) : null, !!args.stamps),
      ),
    note_file_stamps: (args) =>
      (args.paths as unknown[]).map((path) => (typeof path === "string" && files.has(path) ? stampOf(path) : null)),
    save_note: (args) => {
      const path = guard(args.path);
      const parent = path.slice(0, path.lastIndexOf("/"));
      if (files.has(parent)) throw `Failed to create directory: File exists (os error 17)`;
      const expected = args.expected;
      if (typeof expected === "string" && expected !== "*" && stampOf(path) !== expected)
        throw "The note file was changed by another program.";
      files.set(path, String(args.content));
      stamps.set(path, `w${++writes}`);
      return typeof expected === "string" ? stamps.get(path) : null;
    },
    delete_note: (args) => {
      const path = guard(args.path);
      if (!files.delete(path)) throw `Failed to delete file: ${NOT_FOUND}`;
      stamps.delete(path);
      return null;
    },
    list_notes: (args) => {
      const dir = guard(args.directory).replace(/\/$/, "");
      return [...files.keys()]
        .filter(
          (path) => path.startsWith(`${dir}/`) && !path.slice(dir.length + 1).includes("/") && path.endsWith(".md"),
        )
        .sort();
    },
    note_folders_exist: (args) => (args.paths as string[]).map((path) => isFolder(abs(path))),
    list_note_files: () =>
      [...files.keys()]
        .map((path) => rel(path) ?? "")
        .filter((path) => /^[^./][^/]*\/[^./][^/]*\/\d{4}-\d{2}-\d{2}\/[^/]+\.md$/.test(path))
        .sort(),
    find_moved_note_files: (args) =>
      (args.queries as { dateFolder: string; fileName: string }[]).map((query) =>
        [...files.keys()]
          .map((path) => rel(path) ?? "")
          .filter((path) => !path.split("/").some((part) => part.startsWith(".")))
          .filter((path) => path.endsWith(`/${query.dateFolder}/${query.fileName}.md`)),
      ),
    move_note_paths: (args) =>
      (args.moves as { from: string; to: string }[]).map((move) => {
        const from = abs(move.from);
        const to = abs(move.to);
        if (files.has(to) || isFolder(to)) return `${move.to} already exists.`;
        if (files.has(from)) {
          // A rename keeps the file, and so its stamp.
          stamps.set(to, stampOf(from));
          stamps.delete(from);
          files.set(to, files.get(from)!);
          files.delete(from);
          return null;
        }
        if (!isFolder(from)) return `Could not rename ${move.from}: ${NOT_FOUND}`;
        for (const [path, text] of [...files]) {
          if (path.startsWith(`${from}/`)) {
            stamps.set(to + path.slice(from.length), stampOf(path));
            stamps.delete(path);
            files.delete(path);
            files.set(to + path.slice(from.length), text);
          }
        }
        return null;
      }),
    // Nothing is known of where a vanished folder went unless a test answers for it.
    restore_vanished_pictures: (args) => ({
      movedTo: null,
      missing: (args.names as string[]).filter((name) => !files.has(abs(`.assets/${name}`))),
    }),
    open_moved_notes_folder: () => {
      throw "Tovrin does not know where your notes folder went.";
    },
    read_library_index: () => libraryIndex,
    // As the core: kept when the page calls it unusable or it is no JSON, unless this run wrote it.
    keep_library_index_copy: (args) => {
      if (libraryIndex === null || libraryIndex === "" || libraryIndex === writtenIndex) return null;
      let json = true;
      try {
        JSON.parse(libraryIndex);
      } catch {
        json = false;
      }
      if (json && args.unusable !== true) return null;
      const name = `library.json.damaged-20260131T081500Z${keptIndexCopies.size ? `-${keptIndexCopies.size + 1}` : ""}`;
      keptIndexCopies.set(name, libraryIndex);
      return name;
    },
    save_library_index: (args) => {
      JSON.parse(String(args.content));
      libraryIndex = String(args.content);
      writtenIndex = libraryIndex;
      return null;
    },
    save_library_index_bytes: (args) => {
      const content = new TextDecoder("utf-8", { fatal: true }).decode(args as unknown as Uint8Array);
      JSON.parse(content);
      libraryIndex = content;
      writtenIndex = libraryIndex;
      return null;
    },
    read_settings_file: () => settingsFile,
    save_settings_file: (args) => {
      JSON.parse(String(args.content));
      settingsFile = String(args.content);
      return null;
    },
    backup_notes_now: (args) => {
      const today = String(args.today);
      if (!/^\d{4}-\d\d-\d\d$/.test(today)) throw "Invalid backup day";
      const notes = [...files.keys()].filter((path) => path.endsWith(".md") && !rel(path)!.startsWith("."));
      if (notes.length === 0) return { status: "skipped", reason: "empty" };
      const copy = new Map([...files].filter(([path]) => !rel(path)!.startsWith(".")));
      const index = backupDays.findIndex((day) => day.name === today);
      if (index >= 0) backupDays.splice(index, 1);
      backupDays.unshift({ name: today, files: copy });
      return { status: "saved", name: today, noteFiles: notes.length, copied: copy.size, linked: 0 };
    },
    backup_has_note_files: (args) => {
      const day = backupDays.find((d) => d.name === args.name);
      return (args.notes as string[][]).map((candidates) => !!day && candidates.some((rel) => day.files.has(abs(rel))));
    },
    restore_missing_from_backup: (args) => {
      const day = backupDays.find((d) => d.name === args.name);
      if (!day) throw "That backup no longer exists.";
      let notes = 0;
      for (const entry of args.notes as { target: string; sources: string[] }[]) {
        const source = entry.sources.find((rel) => day.files.has(abs(rel)));
        if (source && !files.has(abs(entry.target))) {
          files.set(abs(entry.target), day.files.get(abs(source))!);
          notes++;
        }
      }
      return { notes, other: 0 };
    },
    list_note_backups: () => backupDays.map((day) => ({ name: day.name, noteFiles: day.files.size, savedAt: 0 })),
    create_backup: (args) => {
      const notePath = guard(args.notePath);
      const text = readFile(notePath);
      const day = new Date(Number(args.timestamp)).toISOString().slice(0, 10);
      const base = `${args.backupDir}/${args.prefix}-${day}`;
      let path = `${base}.backup`;
      for (let n = 1; files.has(path); n++) path = `${base}.${n}.backup`;
      files.set(path, text);
      return path;
    },
    list_backups: (args) =>
      [...files.keys()]
        .filter(
          (path) =>
            path.startsWith(`${args.backupDir}/`) && !path.slice(String(args.backupDir).length + 1).includes("/"),
        )
        .filter((path) => {
          const name = path.slice(path.lastIndexOf("/") + 1);
          return name.startsWith(String(args.noteFilename)) && name.endsWith(".backup");
        })
        .map((path, order) => [path, order] as [string, number])
        .sort((a, b) => b[1] - a[1]),
    rename_backups: (args) => {
      let renamed = 0;
      const dir = `${args.backupDir}/`;
      for (const [path, text] of [...files]) {
        const name = path.startsWith(dir) ? path.slice(dir.length) : "";
        if (name && !name.includes("/") && name.endsWith(".backup") && name.startsWith(String(args.oldPrefix))) {
          files.delete(path);
          files.set(dir + String(args.newPrefix) + name.slice(String(args.oldPrefix).length), text);
          renamed++;
        }
      }
      return renamed;
    },
  };

  const invoke = (async (command: string, args?: unknown) => {
    calls.push({ command, args });
    await Promise.resolve();
    const override = overrides.get(command)?.shift();
    if (override) return override((args ?? {}) as Record<string, unknown>);
    const failure = failures.get(command)?.shift();
    if (failure !== undefined) throw failure;
    const run = commands[command];
    if (!run) throw `Command ${command} not found`;
    return run((args ?? {}) as Record<string, unknown>);
  }) as Invoke;

  return {
    invoke,
    files,
    calls,
    root,
    failNext(command, text, times = 1) {
      const list = failures.get(command) ?? [];
      for (let i = 0; i < times; i++) list.push(text);
      failures.set(command, list);
    },
    answerNext(command, answer) {
      const list = overrides.get(command) ?? [];
      list.push(answer);
      overrides.set(command, list);
    },
    callsOf: (command) => calls.filter((call) => call.command === command).map((call) => call.args),
    // Another program's write: the file gets a new stamp.
    write: (relative, content) => {
      files.set(abs(relative), content);
      stamps.set(abs(relative), `w${++writes}`);
    },
    read: (relative) => files.get(abs(relative)),
    folderExists: (relative) => isFolder(abs(relative)),
    standLibraryIndex: (text) => {
      libraryIndex = text;
      writtenIndex = null;
    },
    keptLibraryCopies: keptIndexCopies,
  };
}
