// The user's own AI key: kept by the core in the desktop's secret store, held by the page in
// memory only (the main store's run-only `ownAiKey`), never written to settings or storage.
import type { Commands } from "../../host/commands";
import type { NoticeInput } from "../../host/notices";

export interface OwnKeyState {
  ownAiKey: string | null;
  aiConnectionMode: "pemro" | "openai" | "local";
}

export interface OwnKeyDeps {
  commands: Commands;
  get(): OwnKeyState;
  set(patch: Partial<OwnKeyState>): void;
}

const keyOf = (value: unknown): string | null => (typeof value === "string" && value.trim() ? value : null);

// At start: the stored key wins; without one, a key an older version kept in the page's own
// state moves into the secret store, and the own-key connection falls back to the maker's service.
export async function reconcileOwnAiKey(deps: OwnKeyDeps): Promise<void> {
  const stored = keyOf(await deps.commands.ownAiKeyGet().catch(() => null));
  if (stored) {
    deps.set({ ownAiKey: stored });
    return;
  }
  const legacy = keyOf(deps.get().ownAiKey);
  if (!legacy) {
    settleConnectionMode(deps);
    return;
  }
  try {
    await deps.commands.ownAiKeySet({ key: legacy });
    deps.set({ ownAiKey: legacy });
  } catch {
    deps.set({ ownAiKey: null });
  }
}

// The own-key connection needs a key: without one it falls back to the maker's service. Applied
// again once the start-up restore from settings.json has run, which may bring the mode back.
export function settleConnectionMode(deps: Pick<OwnKeyDeps, "get" | "set">): void {
  const state = deps.get();
  if (!keyOf(state.ownAiKey) && state.aiConnectionMode === "openai") deps.set({ aiConnectionMode: "pemro" });
}

// Set, replace (a text) or remove (blank). The key works for this run at once; the answer is the
// notice to show.
export async function saveOwnAiKey(text: string, deps: OwnKeyDeps): Promise<NoticeInput> {
  const key = text.trim() || null;
  deps.set({ ownAiKey: key });
  try {
    await deps.commands.ownAiKeySet({ key });
  } catch (error) {
    return { kind: "error", title: "ownKeyFailed", detail: typeof error === "string" ? error : undefined };
  }
  return key ? { kind: "success", title: "ownKeySavedNotice" } : { kind: "info", title: "ownKeyRemovedNotice" };
}
