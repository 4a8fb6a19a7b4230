// Inside the application the core makes the AI request for the page and reads the answer (the
// request ".ai-relay" of the command channel): the web view's own fetch costs the page time for
// every piece the service sends, and an answer in a hundred thousand tiny events held the page for
// half a minute. The core hands the answer over in few pieces, its status on a line before it;
// this gives the client the same Response its fetch would, so it reads, stops and fails as before
// (an answer broken off ends early, without the end the client looks for).
import type { Fetch } from "./client";

const RELAY = "ipc://localhost/.ai-relay";
// Statuses whose answer has no body, as Response requires.
const NO_BODY = new Set([204, 205, 304]);

function joined(a: Uint8Array, b: Uint8Array): Uint8Array {
  const whole = new Uint8Array(a.length + b.length);
  whole.set(a);
  whole.set(b, a.length);
  return whole;
}

export const coreFetch: Fetch = async (input, init) => {
  const relay = await fetch(RELAY, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      url: input,
      method: init.method ?? "GET",
      headers: Object.entries((init.headers ?? {}) as Record<string, string>),
      body: typeof init.body === "string" ? init.body : null,
    }),
    signal: init.signal,
  });
  // A request the core refuses is one that could not be made, as fetch says.
  if (!relay.ok || !relay.body) throw new TypeError(`the request was refused: ${await relay.text()}`);
  const reader = relay.body.getReader();
  let head: Uint8Array = new Uint8Array(0);
  for (;;) {
    // The status comes first; a body that ends before it is a service that could not be reached.
    const { done, value } = await reader.read();
    if (done) throw new TypeError("the service could not be reached");
    head = joined(head, value);
    const end = head.indexOf(10);
    if (end < 0) continue;
    const status = Number(new TextDecoder().decode(head.subarray(0, end)));
    const rest = head.subarray(end + 1);
    if (NO_BODY.has(status)) {
      void reader.cancel().catch(() => undefined);
      return new Response(null, { status });
    }
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        if (rest.length) controller.enqueue(rest);
      },
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) controller.close();
        else controller.enqueue(value);
      },
      cancel: (reason) => reader.cancel(reason),
    });
    return new Response(body, { status });
  }
};
