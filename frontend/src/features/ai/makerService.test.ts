import { afterEach, describe, expect, it, vi } from "vitest";
import { allowanceView, fetchAllowance, followSession, makerServiceAddress } from "./makerService";
import type { Fetch } from "./client";

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("the maker's service address", () => {
  it.each([
    ["https://ai.tovrin.example/v1/", "https://ai.tovrin.example/v1"],
    ["http://127.0.0.1:8123/v1", "http://127.0.0.1:8123/v1"],
    // Plain HTTP elsewhere is refused by the page's policy: no service rather than failing requests.
    ["http://ai.tovrin.example/v1", ""],
    ["", ""],
    [42, ""],
    [undefined, ""],
  ])("%s gives %j", (ai, expected) => {
    vi.stubGlobal("window", { __TOVRIN_SERVICES__: { ai } });
    expect(makerServiceAddress()).toBe(expected);
  });
});

const answering =
  (status: number, body: string, seen: Array<[string, RequestInit]> = []): Fetch =>
  async (url, init) => {
    seen.push([url, init]);
    return new Response(body, { status, headers: { "Content-Type": "application/json" } });
  };

describe("the allowance", () => {
  it("asks with the session's token in the header only", async () => {
    const seen: Array<[string, RequestInit]> = [];
    const got = await fetchAllowance(
      "https://ai.example/v1",
      "tok-1",
      new AbortController().signal,
      answering(200, '{"used":3,"limit":50}', seen),
    );
    expect(got).toEqual({ status: "known", used: 3, limit: 50 });
    expect(seen).toHaveLength(1);
    expect(seen[0][0]).toBe("https://ai.example/v1/allowance");
    expect(seen[0][1].headers).toEqual({ Authorization: "Bearer tok-1" });
    expect(seen[0][1].body).toBeUndefined();
  });

  it.each<[string, Fetch, unknown]>([
    ["a refused token", answering(401, "{}"), { kind: "unauthorized" }],
    ["a busy service", answering(429, "{}"), { kind: "rateLimited" }],
    ["an answer that is not JSON", answering(200, "<html>"), { kind: "serviceError", status: 200 }],
    ["counts that are not counts", answering(200, '{"used":-1,"limit":"50"}'), { kind: "serviceError", status: 200 }],
    [
      "no connection",
      async () => {
        throw new TypeError("Load failed");
      },
      { kind: "unreachable" },
    ],
  ])("says %s as a failure", async (_name, fetchImpl, failure) => {
    const got = await fetchAllowance("https://ai.example/v1", "t", new AbortController().signal, fetchImpl);
    expect(got).toEqual({ status: "failed", failure });
  });

  it("follows the session: asks for each token, drops an older answer, forgets at sign-out", async () => {
    const replies: Array<(r: Response) => void> = [];
    vi.stubGlobal("fetch", () => new Promise<Response>((resolve) => replies.push(resolve)));
    const first = followSession("tok-1", "https://ai.example/v1");
    expect(allowanceView.getState().status).toBe("loading");
    const second = followSession("tok-2", "https://ai.example/v1");
    replies[1](new Response('{"used":7,"limit":10}', { status: 200 }));
    await second;
    replies[0](new Response('{"used":1,"limit":10}', { status: 200 }));
    await first;
    expect(allowanceView.getState()).toEqual({ status: "known", used: 7, limit: 10 });
    await followSession(null, "https://ai.example/v1");
    expect(allowanceView.getState()).toEqual({ status: "none" });
    expect(replies).toHaveLength(2);
  });
});
