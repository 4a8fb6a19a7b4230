// The one client of the three AI services: a chat-completions request streamed back as
// server-sent events, and the model list of a service. The bearer token goes into the request's
// Authorization header and nowhere else: it is never logged and never part of an outcome.
import type { Connection } from "./connection";
import { failureOfStatus, type AiFailure } from "./failures";
import { createSseReader } from "./sse";
import { cutText } from "../../blockeditor/cutText";

export interface OutgoingMessage {
  role: "system" | "user" | "assistant";
  content: string;
}

export interface StreamEvents {
  onText(delta: string): void;
  onThinking(delta: string): void;
}

export type StreamOutcome = { kind: "done" } | { kind: "stopped" } | { kind: "failed"; failure: AiFailure };

export type Fetch = (input: string, init: RequestInit) => Promise<Response>;

/** How long a request may wait and how much one answer may bring. */
export interface StreamLimits {
  /** Until the service answers with its headers. */
  connectMs: number;
  /** Between two pieces of a streamed answer. */
  idleMs: number;
  /** Characters of answer (text and thinking together) taken before reading stops. */
  answerChars: number;
}

// A local server may load its model before it answers, and a thinking model may stay quiet a while;
// past these a request is taken as stalled. One answer past a megabyte is no answer a note can use.
export const STREAM_LIMITS: StreamLimits = { connectMs: 60_000, idleMs: 120_000, answerChars: 1_000_000 };

function headersFor(bearer: string | null): Record<string, string> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (bearer) headers.Authorization = `Bearer ${bearer}`;
  return headers;
}

async function failureOf(response: Response): Promise<AiFailure> {
  let text = "";
  let body: unknown = null;
  try {
    text = await response.text();
    body = JSON.parse(text);
  } catch {
    // A body that is not JSON says nothing more than the status and its words.
  }
  const failure = failureOfStatus(response.status, body, text);
  console.warn(`AI service answered ${response.status} (${failure.kind})`);
  return failure;
}

interface Delta {
  content?: unknown;
  reasoning_content?: unknown;
  reasoning?: unknown;
}
interface Chunk {
  choices?: { delta?: Delta; finish_reason?: unknown }[];
  error?: unknown;
}

const isAbort = (error: unknown) => error instanceof DOMException && error.name === "AbortError";

export async function streamChat(
  connection: Connection,
  messages: OutgoingMessage[],
  events: StreamEvents,
  signal: AbortSignal,
  fetchImpl: Fetch = fetch,
  limits: StreamLimits = STREAM_LIMITS,
): Promise<StreamOutcome> {
  // The request's own controller: Stop reaches it through `signal`, a stall through the timer.
  const request = new AbortController();
  const stop = () => request.abort();
  signal.addEventListener("abort", stop);
  let stalled = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const arm = (ms: number) => {
    clearTimeout(timer);
    timer = setTimeout(() => {
      stalled = true;
      request.abort();
    }, ms);
  };
  try {
    arm(limits.connectMs);
    return await readStream(connection, messages, events, request.signal, fetchImpl, limits, arm, () =>
      stalled ? { kind: "failed", failure: { kind: "stalled" } } : { kind: "stopped" },
    );
  } finally {
    clearTimeout(timer);
    signal.removeEventListener("abort", stop);
  }
}

async function readStream(
  connection: Connection,
  messages: OutgoingMessage[],
  events: StreamEvents,
  signal: AbortSignal,
  fetchImpl: Fetch,
  limits: StreamLimits,
  arm: (ms: number) => void,
  ended: () => StreamOutcome,
): Promise<StreamOutcome> {
  let response: Response;
  try {
    response = await fetchImpl(`${connection.baseUrl}/chat/completions`, {
      method: "POST",
      headers: headersFor(connection.bearer),
      body: JSON.stringify({ model: connection.model, messages, stream: true, ...connection.extra }),
      signal,
    });
  } catch (error) {
    if (signal.aborted || isAbort(error)) return ended();
    return { kind: "failed", failure: { kind: "unreachable" } };
  }
  if (!response.ok) return { kind: "failed", failure: await failureOf(response) };
  if (!response.body) return { kind: "failed", failure: { kind: "cut" } };

  const reader = response.body.getReader();
  const sse = createSseReader();
  let finished = false;
  let said = false;
  let taken = 0;
  // What fits of a piece within the answer's limit.
  const within = (text: string): string => {
    const room = limits.answerChars - taken;
    taken += text.length;
    return taken > limits.answerChars ? (room > 0 ? cutText(text, room) : "") : text;
  };
  const take = (data: string): AiFailure | null => {
    if (data.trim() === "[DONE]") {
      finished = true;
      return null;
    }
    let chunk: Chunk;
    try {
      chunk = JSON.parse(data) as Chunk;
    } catch {
      return null; // a keep-alive or a line of another dialect
    }
    if (chunk.error) return failureOfStatus(0, chunk);
    for (const choice of chunk.choices ?? []) {
      const delta = choice.delta ?? {};
      const thinking = delta.reasoning_content ?? delta.reasoning;
      const thought = typeof thinking === "string" ? within(thinking) : "";
      if (thought) events.onThinking(thought);
      const text = typeof delta.content === "string" ? within(delta.content) : "";
      if (text) events.onText(text);
      said ||= /\S/.test(text);
      if (taken > limits.answerChars) return { kind: "tooLong" };
      if (typeof choice.finish_reason === "string") finished = true;
    }
    return null;
  };

  try {
    for (;;) {
      arm(limits.idleMs);
      const { done, value } = await reader.read();
      const datas = done ? sse.end() : sse.push(value);
      for (const data of datas) {
        // Text already on its way when Stop was pressed is not added.
        if (signal.aborted) {
          void reader.cancel().catch(() => undefined);
          return ended();
        }
        const failure = take(data);
        if (failure) {
          void reader.cancel().catch(() => undefined);
          return { kind: "failed", failure };
        }
      }
      if (done) break;
      // A piece that never ends (one endless line) counts against the limit too.
      if (sse.held() > 4 * limits.answerChars + 65_536) {
        void reader.cancel().catch(() => undefined);
        return { kind: "failed", failure: { kind: "tooLong" } };
      }
    }
  } catch (error) {
    if (signal.aborted || isAbort(error)) return ended();
    return { kind: "failed", failure: { kind: "cut" } };
  }
  if (signal.aborted) return ended();
  if (!finished) return { kind: "failed", failure: { kind: "cut" } };
  // An answer of no text (or only thinking) would show nothing at all: say so instead.
  return said ? { kind: "done" } : { kind: "failed", failure: { kind: "empty" } };
}

/** The ids of the models a service offers, sorted, for the model picker. */
export async function listModels(
  baseUrl: string,
  bearer: string | null,
  signal: AbortSignal,
  fetchImpl: Fetch = fetch,
): Promise<{ ok: true; models: string[] } | { ok: false; failure: AiFailure }> {
  let response: Response;
  try {
    response = await fetchImpl(`${baseUrl.replace(/\/+$/, "")}/models`, {
      method: "GET",
      headers: headersFor(bearer),
      signal,
    });
  } catch {
    return { ok: false, failure: { kind: "unreachable" } };
  }
  if (!response.ok) return { ok: false, failure: await failureOf(response) };
  try {
    const body = (await response.json()) as { data?: { id?: unknown }[] };
    const ids = (body.data ?? []).map((m) => m.id).filter((id): id is string => typeof id === "string" && id !== "");
    return { ok: true, models: [...new Set(ids)].sort() };
  } catch {
    return { ok: false, failure: { kind: "serviceError", status: response.status } };
  }
}
