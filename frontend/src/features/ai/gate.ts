// The one way out to an AI service: every feature (chat, edits, reviews, recaps, the hub) opens its
// request here, naming the notes whose text it carries. A note kept from the AI stops the request
// before anything is sent; otherwise the request goes to the service the settings choose.
import { useStore } from "../../store";
import { findNote } from "../../library/tree";
import { accountClient, inShell } from "../account/account";
import { STREAM_LIMITS, streamChat, type OutgoingMessage, type StreamLimits, type StreamOutcome } from "./client";
import { coreFetch } from "./coreFetch";
import { PUBLIC_SERVICE_ADDRESS, resolveConnection, type Connection, type ServiceAddresses } from "./connection";
import type { AiFailure } from "./failures";
import { makerServiceAddress } from "./makerService";

declare global {
  interface Window {
    /** Test builds under WebDriver only: the public service's address, pointed at a fake on this machine, and shorter waits. */
    __tovrinAiServices?: { openai?: string; limits?: Partial<StreamLimits> };
  }
}

const testHooks = () =>
  __TOVRIN_TEST_HOOKS__ && typeof navigator !== "undefined" && navigator.webdriver
    ? window.__tovrinAiServices
    : undefined;

export function serviceAddresses(): ServiceAddresses {
  return { openai: testHooks()?.openai ?? PUBLIC_SERVICE_ADDRESS, pemro: makerServiceAddress() };
}

/** The service, credential and model the next request goes to, or why there is none. */
export function currentConnection(): ReturnType<typeof resolveConnection> {
  const s = useStore.getState();
  return resolveConnection(s, { ownAiKey: s.ownAiKey, accessToken: accountClient.accessToken() }, serviceAddresses());
}

/** True when one of the notes is kept from the AI in the AI guide. */
export function keptFromAi(noteIds: readonly string[]): boolean {
  const { notebooks } = useStore.getState();
  return noteIds.some((id) => findNote(notebooks, id)?.note.includeInAiContext === false);
}

interface StreamEvents {
  onText(delta: string): void;
  onThinking(delta: string): void;
}

type AiRequest =
  | { ok: false; failure: AiFailure }
  | {
      ok: true;
      connection: Connection;
      send(messages: OutgoingMessage[], events: StreamEvents, signal: AbortSignal): Promise<StreamOutcome>;
    };

/**
 * Opens a request that carries the text of `noteIds`: refused when one of them is kept from the AI or
 * when the settings reach no service. The notes are checked again as the request goes, so a note
 * kept from the AI while the request was being made ready is not sent either.
 */
export function openAiRequest(noteIds: readonly string[]): AiRequest {
  if (keptFromAi(noteIds)) return { ok: false, failure: { kind: "keptFromAi" } };
  const resolved = currentConnection();
  if (!resolved.ok) return resolved;
  const { connection } = resolved;
  return {
    ok: true,
    connection,
    send: async (messages, events, signal) => {
      if (keptFromAi(noteIds)) return { kind: "failed", failure: { kind: "keptFromAi" } };
      const limits = { ...STREAM_LIMITS, ...testHooks()?.limits };
      return streamChat(connection, messages, events, signal, inShell() ? coreFetch : fetch, limits);
    },
  };
}
