// Events between the shell and the page: listen, unlisten and emit through the event plugin.
// Delivery reaches the page's listeners through the bridge.
import { invoke, listen as listenLocally } from "./bridge";

export type UnlistenFn = () => void;

// Resolves once the listener is registered; the returned function removes it (more than once is
// harmless).
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  const eventId = await invoke<number>("plugin:event|listen", { event, target: { kind: "Any" } });
  const stop = listenLocally<T>(event, handler);
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    stop();
    invoke("plugin:event|unlisten", { event, eventId }).catch(() => undefined);
  };
}

// Delivered to every listener of the event, in this page too.
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke<null>("plugin:event|emit", { event, payload: payload ?? null });
}
