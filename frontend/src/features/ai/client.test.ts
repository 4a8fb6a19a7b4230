import { describe, expect, it } from "vitest";
import { listModels, STREAM_LIMITS, streamChat, type Fetch, type StreamLimits } from "./client";
import { resolveConnection, type Connection, type ConnectionPreferences } from "./connection";
import { failureText } from "./failures";
import { createSseReader } from "./sse";

const bytes = (text: string) => new TextEncoder().encode(text);

// A response whose body arrives in the given pieces; "CUT" makes the connection fail there.
function streamed(pieces: (string | Uint8Array | "CUT")[], status = 200): Response {
  let i = 0;
  const body = new ReadableStream<Uint8Array>({
    pull(controller) {
      const piece = pieces[i++];
      if (piece === undefined) controller.close();
      else if (piece === "CUT") controller.error(new TypeError("network connection was lost"));
      else controller.enqueue(typeof piece === "string" ? bytes(piece) : piece);
    },
  });
  return new Response(body, { status, headers: { "Content-Type": "text/event-stream" } });
}

const event = (delta: Record<string, unknown>, finish: string | null = null) =>
  `data: ${JSON.stringify({ choices: [{ delta, finish_reason: finish }] })}\n\n`;

const connection: Connection = {
  mode: "openai",
  baseUrl: "http://127.0.0.1:9/v1",
  model: "gpt-4o-mini",
  bearer: "sk-secret-key",
  extra: {},
};

async function run(answer: Response | Error, conn = connection, abort?: (c: AbortController) => void) {
  const sent: { url: string; init: RequestInit }[] = [];
  const controller = new AbortController();
  const fetchImpl: Fetch = async (url, init) => {
    sent.push({ url, init });
    if (answer instanceof Error) throw answer;
    return answer;
  };
  let text = "";
  let thinking = "";
  const outcome = await streamChat(
    conn,
    [{ role: "user", content: "Hello" }],
    {
      onText: (d) => {
        text += d;
        abort?.(controller);
      },
      onThinking: (d) => (thinking += d),
    },
    controller.signal,
    fetchImpl,
  );
  return { outcome, text, thinking, sent };
}

describe("server-sent events", () => {
  it.each([
    ["one event per blank line", ["data: a\n\ndata: b\n\n"], ["a", "b"]],
    ["a line split across chunks", ["da", "ta: hel", "lo\n", "\n"], ["hello"]],
    ["CR LF split between chunks", ["data: x\r", "\n\r\n"], ["x"]],
    ["lone CR line ends", ["data: x\r\rdata: y\r\r"], ["x", "y"]],
    ["several data lines join with a line break", ["data: a\ndata: b\n\n"], ["a\nb"]],
    ["comments and fields are skipped", [": ping\nevent: delta\nid: 4\ndata:z\n\n"], ["z"]],
    ["a last event without a blank line", ["data: tail"], ["tail"]],
  ])("%s", (_name, chunks, expected) => {
    const reader = createSseReader();
    const got = chunks.flatMap((c) => reader.push(bytes(c)));
    got.push(...reader.end());
    expect(got).toEqual(expected);
  });

  it("keeps a character whose bytes arrive in two chunks", () => {
    const all = bytes("data: مرحبا\n\n");
    const reader = createSseReader();
    const got = [...reader.push(all.slice(0, 8)), ...reader.push(all.slice(8)), ...reader.end()];
    expect(got).toEqual(["مرحبا"]);
  });
});

describe("streaming a chat answer", () => {
  it.each([
    [
      "text in pieces, then done",
      [event({ content: "Hel" }), event({ content: "lo" }), event({}, "stop"), "data: [DONE]\n\n"],
      { kind: "done" },
      "Hello",
      "",
    ],
    ["[DONE] alone ends the answer", [event({ content: "A" }), "data: [DONE]\n\n"], { kind: "done" }, "A", ""],
    [
      "thinking of both dialects is kept apart",
      [event({ reasoning_content: "Hmm. " }), event({ reasoning: "So." }), event({ content: "Yes" }, "stop")],
      { kind: "done" },
      "Yes",
      "Hmm. So.",
    ],
    [
      "a stream that ends without a finish is cut",
      [event({ content: "Half an" })],
      { kind: "failed", failure: { kind: "cut" } },
      "Half an",
      "",
    ],
    [
      "a connection lost mid-answer is cut",
      [event({ content: "Half" }), "CUT"],
      { kind: "failed", failure: { kind: "cut" } },
      "Half",
      "",
    ],
    [
      "an answer of no text says so",
      [event({ role: "assistant" }), event({}, "stop"), "data: [DONE]\n\n"],
      { kind: "failed", failure: { kind: "empty" } },
      "",
      "",
    ],
    [
      "an answer of thinking and blank text says so too",
      [event({ reasoning_content: "Hmm." }), event({ content: "\n " }, "stop")],
      { kind: "failed", failure: { kind: "empty" } },
      "\n ",
      "Hmm.",
    ],
    [
      "an error event mid-stream",
      [event({ content: "x" }), `data: ${JSON.stringify({ error: { code: "rate_limit_exceeded" } })}\n\n`],
      { kind: "failed", failure: { kind: "serviceError", status: 0 } },
      "x",
      "",
    ],
  ] as const)("%s", async (_name, pieces, outcome, text, thinking) => {
    const got = await run(streamed([...pieces]));
    expect(got.outcome).toEqual(outcome);
    expect(got.text).toBe(text);
    expect(got.thinking).toBe(thinking);
  });

  it.each([
    [401, { error: { message: "Incorrect API key provided: sk-se***key", code: "invalid_api_key" } }, "unauthorized"],
    [403, {}, "unauthorized"],
    [401, "Unauthorized", "unauthorized"],
    [403, "Forbidden: origin not allowed", "originRefused"],
    [403, { error: { message: "CORS request from tovrin://localhost refused" } }, "originRefused"],
    [404, { error: { code: "model_not_found" } }, "modelMissing"],
    [429, { error: { code: "rate_limit_exceeded", type: "requests" } }, "rateLimited"],
    [429, { error: { code: "insufficient_quota" } }, "allowanceUsedUp"],
    [402, {}, "allowanceUsedUp"],
    [500, "not json", "serviceError"],
  ])("status %i answers %s", async (status, body, kind) => {
    const answer = new Response(typeof body === "string" ? body : JSON.stringify(body), { status });
    const got = await run(answer);
    expect(got.outcome).toMatchObject({ kind: "failed", failure: { kind } });
    // The service's text (which may quote the key) is never part of what the chat shows.
    expect(JSON.stringify(got.outcome)).not.toContain("sk-");
  });

  it("an address nobody answers is unreachable", async () => {
    expect((await run(new TypeError("Load failed"))).outcome).toEqual({
      kind: "failed",
      failure: { kind: "unreachable" },
    });
  });

  it("Stop ends the answer as stopped, keeping what came", async () => {
    const pieces = [event({ content: "One " }), event({ content: "two " }), event({ content: "three" }, "stop")];
    // Aborting makes the body's next read fail as a real fetch does.
    const controller = { aborted: false };
    const body = new ReadableStream<Uint8Array>({
      pull(c) {
        if (controller.aborted) c.error(new DOMException("aborted", "AbortError"));
        const piece = pieces.shift();
        if (piece) c.enqueue(bytes(piece));
        else c.close();
      },
    });
    const got = await run(new Response(body), connection, (c) => {
      c.abort();
      controller.aborted = true;
    });
    expect(got.outcome).toEqual({ kind: "stopped" });
    expect(got.text).toBe("One ");
  });

  it.each([
    ["a key goes in the header", "sk-secret-key", "Bearer sk-secret-key"],
    ["a local server gets no Authorization", null, undefined],
  ])("%s, the body holds the model and messages only", async (_name, bearer, header) => {
    const got = await run(streamed(["data: [DONE]\n\n"]), {
      ...connection,
      bearer,
      extra: { reasoning_effort: "low" },
    });
    const { url, init } = got.sent[0];
    expect(url).toBe("http://127.0.0.1:9/v1/chat/completions");
    expect((init.headers as Record<string, string>).Authorization).toBe(header);
    const body = JSON.parse(init.body as string);
    expect(body).toEqual({
      model: "gpt-4o-mini",
      messages: [{ role: "user", content: "Hello" }],
      stream: true,
      reasoning_effort: "low",
    });
    expect(init.body as string).not.toContain("sk-secret-key");
  });
});

// A service that never sends headers, or stops sending after its first pieces: reads wait until aborted.
function stalling(pieces: string[]): Fetch {
  return (_url, init) => {
    const signal = init.signal!;
    const failOnAbort = (fail: (e: unknown) => void) =>
      signal.addEventListener("abort", () => fail(new DOMException("aborted", "AbortError")));
    if (!pieces.length) return new Promise((_ok, fail) => failOnAbort(fail));
    const body = new ReadableStream<Uint8Array>({
      pull(c) {
        const piece = pieces.shift();
        if (piece) c.enqueue(bytes(piece));
        else return new Promise<void>((_ok, fail) => failOnAbort(fail)).catch((e) => c.error(e));
      },
    });
    return Promise.resolve(new Response(body));
  };
}

async function limited(fetchImpl: Fetch, limits: Partial<StreamLimits>, signal = new AbortController().signal) {
  let text = "";
  const outcome = await streamChat(
    connection,
    [{ role: "user", content: "Hello" }],
    { onText: (d) => (text += d), onThinking: () => undefined },
    signal,
    fetchImpl,
    { ...STREAM_LIMITS, ...limits },
  );
  return { outcome, text };
}

describe("limits of one answer", () => {
  it.each([
    ["no headers come", [], ""],
    ["the stream stops mid-answer", [event({ content: "Half " }), event({ content: "way" })], "Half way"],
  ])("a stall ends the request when %s", async (_name, pieces, text) => {
    const got = await limited(stalling([...pieces]), { connectMs: 20, idleMs: 20 });
    expect(got.outcome).toEqual({ kind: "failed", failure: { kind: "stalled" } });
    expect(got.text).toBe(text);
    expect(failureText({ kind: "stalled" }, "local").key).toBe("aiFailStalled");
  });

  it("Stop during a stall is a stop, not a stall", async () => {
    const controller = new AbortController();
    const got = limited(stalling([event({ content: "Half" })]), { idleMs: 60_000 }, controller.signal);
    setTimeout(() => controller.abort(), 10);
    expect((await got).outcome).toEqual({ kind: "stopped" });
  });

  it("an answer past its limit keeps its first part and stops reading", async () => {
    let reads = 0;
    const body = new ReadableStream<Uint8Array>({
      pull(c) {
        reads++;
        c.enqueue(bytes(event({ content: "x".repeat(400) })));
      },
    });
    const got = await limited(async () => new Response(body), { answerChars: 1000 });
    expect(got.outcome).toEqual({ kind: "failed", failure: { kind: "tooLong" } });
    expect(got.text).toBe("x".repeat(1000));
    expect(reads).toBeLessThan(10);
  });

  it("many whole pieces in one read are taken up to the limit", async () => {
    const all = event({ content: "x".repeat(400) }).repeat(300);
    const got = await limited(async () => streamed([all]), { answerChars: 1000 });
    expect(got.outcome).toEqual({ kind: "failed", failure: { kind: "tooLong" } });
    expect(got.text).toBe("x".repeat(1000));
  });

  it("one endless line without an event's end counts against the limit too", async () => {
    const body = new ReadableStream<Uint8Array>({
      pull(c) {
        c.enqueue(bytes("data: " + "y".repeat(10_000)));
      },
    });
    const got = await limited(async () => new Response(body), { answerChars: 1000 });
    expect(got.outcome).toEqual({ kind: "failed", failure: { kind: "tooLong" } });
  });
});

describe("model list", () => {
  it.each([
    [
      "ids, sorted and unique",
      new Response(JSON.stringify({ data: [{ id: "qwen" }, { id: "llama" }, { id: "qwen" }, { x: 1 }] })),
      { ok: true, models: ["llama", "qwen"] },
    ],
    ["not JSON", new Response("<html>"), { ok: false, failure: { kind: "serviceError", status: 200 } }],
    ["refused", new Response("{}", { status: 401 }), { ok: false, failure: { kind: "unauthorized" } }],
  ])("%s", async (_name, answer, expected) => {
    const got = await listModels("http://localhost:11434/v1/", null, new AbortController().signal, async (url) => {
      expect(url).toBe("http://localhost:11434/v1/models");
      return answer;
    });
    expect(got).toEqual(expected);
  });
});

const prefs: ConnectionPreferences = {
  aiConnectionMode: "local",
  aiModel: "gpt-4o-mini",
  pemroModelId: "openai/gpt-4o-mini",
  pemroThinking: "medium",
  localAiProvider: "ollama",
  localBaseUrlByProvider: { ollama: "http://localhost:11434/v1/", lmstudio: "http://localhost:1234/v1", custom: "" },
  localModel: "",
  localModelByProvider: { ollama: "llama3" },
};
const addresses = { openai: "https://api.openai.com/v1", pemro: "" };

describe("which service a request goes to", () => {
  it.each([
    ["local with a model", {}, {}, { baseUrl: "http://localhost:11434/v1", model: "llama3", bearer: null }],
    ["local without a model", { localAiProvider: "lmstudio" }, {}, "noModel"],
    ["local custom without an address", { localAiProvider: "custom" }, {}, "noAddress"],
    [
      "local over plain HTTP to another machine",
      { localBaseUrlByProvider: { ollama: "http://192.168.1.4:11434/v1" } },
      {},
      "notLocal",
    ],
    ["local with a file address", { localBaseUrlByProvider: { ollama: "file:///etc/passwd" } }, {}, "notLocal"],
    [
      "own key",
      { aiConnectionMode: "openai" },
      { ownAiKey: "sk-1" },
      { baseUrl: "https://api.openai.com/v1", model: "gpt-4o-mini", bearer: "sk-1" },
    ],
    ["own key missing", { aiConnectionMode: "openai" }, { ownAiKey: "  " }, "noKey"],
    ["maker's service not in this build", { aiConnectionMode: "pemro" }, { accessToken: "tok" }, "noService"],
  ] as const)("%s", (_name, patch, credentials, expected) => {
    const got = resolveConnection(
      { ...prefs, ...patch } as ConnectionPreferences,
      { ownAiKey: null, accessToken: null, ...credentials },
      addresses,
    );
    if (typeof expected === "string") expect(got).toEqual({ ok: false, failure: { kind: expected } });
    else expect(got).toMatchObject({ ok: true, connection: expected });
  });

  it("the maker's service takes the session's token and the thinking level", () => {
    const got = resolveConnection(
      { ...prefs, aiConnectionMode: "pemro" },
      { ownAiKey: "sk-not-this", accessToken: "tok" },
      { ...addresses, pemro: "https://ai.example.test/v1" },
    );
    expect(got).toMatchObject({ ok: true, connection: { bearer: "tok", extra: { reasoning_effort: "medium" } } });
    expect(
      resolveConnection(
        { ...prefs, aiConnectionMode: "pemro" },
        { ownAiKey: null, accessToken: null },
        {
          ...addresses,
          pemro: "https://ai.example.test/v1",
        },
      ),
    ).toEqual({ ok: false, failure: { kind: "signedOut" } });
  });

  it.each([
    ["unreachable", "local", "aiFailLocalUnreachable"],
    ["unreachable", "openai", "aiFailUnreachable"],
    ["unauthorized", "openai", "aiFailUnauthorized"],
    ["unauthorized", "pemro", "aiFailSignedOut"],
    ["unauthorized", "local", "aiFailLocalKey"],
    ["originRefused", "local", "aiFailLocalRefused"],
    ["originRefused", "openai", "aiFailUnauthorized"],
    ["originRefused", "pemro", "aiFailSignedOut"],
    ["empty", "openai", "aiFailEmpty"],
  ] as const)("%s with %s says %s", (kind, mode, key) => {
    expect(failureText({ kind }, mode).key).toBe(key);
  });
});
