// The one client of the three AI services: a chat-completions request streamed back as
// server-sent events, and the model list of a service. The bearer token goes into the request's
// Authorization header and nowhere else: it is never logged and never part of an outcome.
import type { Connection } from "./connection";
import { failureOfStatus, type AiFailure } from "./failures";
import { createSseReader } from "./sse";

export interface OutgoingMessage {
  role: "system" | "user" | "assistant";
  content: string;
}

interface StreamEvents {
  onText(delta: string): void;
  onThinking(delta: string): void;
}

type StreamOutcome = { kind: "done" } | { kind: "stopped" } | { kind: "failed"; failure: AiFailure };

export type Fetch = (input: string, init: RequestInit) => Promise<Response>;

function headersFor(bearer: string | null): Record<string, string> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (bearer) headers.Authorization = `Bearer ${bearer}`;
  return headers;
}

async function failureOf(response: Response): Promise<AiFailure> {
  let body: unknown = null;
  try {
    body = JSON.parse(await response.text());
  } catch {
    // A body that is not JSON says nothing more than the status.
  }
  const failure = failureOfStatus(response.status, body);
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
    if (signal.aborted || isAbort(error)) return { kind: "stopped" };
    return { kind: "failed", failure: { kind: "unreachable" } };
  }
  if (!response.ok) return { kind: "failed", failure: await failureOf(response) };
  if (!response.body) return { kind: "failed", failure: { kind: "cut" } };

  const reader = response.body.getReader();
  const sse = createSseReader();
  let finished = false;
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
      if (typeof thinking === "string" && thinking) events.onThinking(thinking);
      if (typeof delta.content === "string" && delta.content) events.onText(delta.content);
      if (typeof choice.finish_reason === "string") finished = true;
    }
    return null;
  };

  try {
    for (;;) {
      const { done, value } = await reader.read();
      const datas = done ? sse.end() : sse.push(value);
      for (const data of datas) {
        // Text already on its way when Stop was pressed is not added.
        if (signal.aborted) {
          void reader.cancel().catch(() => undefined);
          return { kind: "stopped" };
        }
        const failure = take(data);
        if (failure) {
          void reader.cancel().catch(() => undefined);
          return { kind: "failed", failure };
        }
      }
      if (done) break;
    }
  } catch (error) {
    if (signal.aborted || isAbort(error)) return { kind: "stopped" };
    return { kind: "failed", failure: { kind: "cut" } };
  }
  if (signal.aborted) return { kind: "stopped" };
  return finished ? { kind: "done" } : { kind: "failed", failure: { kind: "cut" } };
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
