// The notes folder as the core names it, asked once per page; every later use shares the same
// answer. A failed or empty answer falls back to Documents/Tovrin in the home folder.
import { raiseNotice } from "./notices";
import { invoke as bridgeInvoke, type Invoke } from "./bridge";
import { createCommands } from "./commands";
import { homeDir } from "./path";

type DataFolderOutcome = "ready" | "moved" | "moveFailed";

export interface DataFolder {
  path: string;
  outcome: DataFolderOutcome;
  backupsDir: string;
  quickNotesDir: string;
}

type HomeDirResolver = () => Promise<string>;

export function createDataFolderResolver(call: Invoke, homeDir: HomeDirResolver): () => Promise<DataFolder | null> {
  const core = createCommands(call);
  let pending: Promise<DataFolder | null> | null = null;
  const resolve = async (): Promise<DataFolder | null> => {
    let path = "";
    let outcome: DataFolderOutcome = "ready";
    try {
      // Checked as it stands: a failed move or an old core may answer less.
      const answer: { path?: unknown; outcome?: unknown } | null = await core.dataFolder();
      if (answer && typeof answer.path === "string" && answer.path !== "") {
        path = answer.path;
        if (answer.outcome === "moved" || answer.outcome === "moveFailed") outcome = answer.outcome;
      }
    } catch {
      // the fallback below
    }
    if (!path) {
      try {
        const home = await homeDir();
        if (home) path = `${home.replace(/\/+$/, "")}/Documents/Tovrin`;
      } catch {
        return null;
      }
      if (!path) return null;
    }
    if (outcome === "moveFailed") {
      raiseNotice({ kind: "warning", title: "noticeMoveFailedTitle", text: "noticeMoveFailedText" });
    }
    return { path, outcome, backupsDir: `${path}/.backups`, quickNotesDir: `${path}/.quick-notes` };
  };
  return () => {
    if (!pending) pending = resolve();
    return pending;
  };
}

let resolver: (() => Promise<DataFolder | null>) | null = null;

// The page's data folder; null when no path can be had at all (then no note file is touched).
export function dataFolder(): Promise<DataFolder | null> {
  if (!resolver) resolver = createDataFolderResolver(bridgeInvoke as Invoke, homeDir);
  return resolver();
}
