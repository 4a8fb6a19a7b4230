import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createAccountClient, SIGN_IN_FALLBACK, type AccountClient } from "./accountClient";
import { createCommands } from "../../host/commands";

const NOW = Date.UTC(2026, 4, 10, 9, 0);
const session = (token: string, secondsLeft: number, extra: Record<string, unknown> = {}) => ({
  accessToken: token,
  expiresAt: Math.floor(NOW / 1000) + secondsLeft,
  userId: "u1",
  email: "sam@example.com",
  isAnonymous: false,
  ...extra,
});

type Answer = unknown | Error;
let answers: Record<string, Answer[]>;
let calls: Array<[string, unknown]>;
let client: AccountClient;

const invoke = vi.fn(async (command: string, args?: unknown) => {
  calls.push([command, args]);
  const next = answers[command]?.length ? answers[command].shift() : undefined;
  if (next instanceof Error) throw next.message;
  return next;
});
const refreshes = () => calls.filter(([c]) => c === "pemro_account_refresh").length;

function setUp(script: Record<string, Answer[]>) {
  answers = script;
  client = createAccountClient({ commands: createCommands(invoke as never), now: () => Date.now() });
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  calls = [];
});
afterEach(() => {
  client.stop();
  vi.useRealTimers();
});

describe("account client", () => {
  it("stays unavailable and never refreshes when the core offers no account service", async () => {
    for (const available of [new Error("no such command"), false]) {
      setUp({ pemro_account_available: [available] });
      await client.start();
      await vi.advanceTimersByTimeAsync(10 * 60_000);
      expect(client.view.getState().status).toBe("unavailable");
      expect(refreshes()).toBe(0);
      client.stop();
      calls = [];
    }
  });

  it.each([
    ["an hour ahead", 3600, 3600_000 - 60_000],
    ["64 s ahead", 64, 5_000],
    ["already past", -30, 5_000],
  ])(
    "refreshes a session expiring %s 60 s before it expires, at least 5 s later",
    async (_name, secondsLeft, delay) => {
      setUp({
        pemro_account_available: [true],
        pemro_account_refresh: [session("tok-1", secondsLeft), session("tok-2", 3600)],
      });
      await client.start();
      expect(client.view.getState()).toMatchObject({ status: "signedIn", email: "sam@example.com" });
      await vi.advanceTimersByTimeAsync(delay - 1);
      expect(refreshes()).toBe(1);
      await vi.advanceTimersByTimeAsync(1);
      expect(refreshes()).toBe(2);
      expect(client.accessToken()).toBe("tok-2");
    },
  );

  it("keeps the signed-in state through a failed refresh and tries again a minute later", async () => {
    setUp({
      pemro_account_available: [true],
      pemro_account_refresh: [
        session("tok-1", 70),
        new Error("Could not reach the account service."),
        session("tok-2", 3600),
      ],
    });
    await client.start();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(refreshes()).toBe(2);
    expect(client.view.getState().status).toBe("signedIn");
    expect(client.accessToken()).toBe("tok-1");
    await vi.advanceTimersByTimeAsync(59_999);
    expect(refreshes()).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(refreshes()).toBe(3);
    expect(client.accessToken()).toBe("tok-2");
  });

  it("starts signed out when the first refresh fails, and retries after a minute", async () => {
    setUp({ pemro_account_available: [true], pemro_account_refresh: [new Error("offline"), null] });
    await client.start();
    expect(client.view.getState().status).toBe("signedOut");
    await vi.advanceTimersByTimeAsync(60_000);
    expect(refreshes()).toBe(2);
    expect(client.view.getState().status).toBe("signedOut");
  });

  it("holds the access token outside the state the screens read", async () => {
    setUp({
      pemro_account_available: [true],
      pemro_account_refresh: [session("secret-token-1", 3600, { email: null, isAnonymous: true })],
    });
    await client.start();
    expect(client.view.getState()).toMatchObject({ status: "signedIn", email: null, isAnonymous: true });
    expect(JSON.stringify(client.view.getState())).not.toContain("secret-token-1");
  });

  it.each([
    ["the core's text", new Error("Sign-in was cancelled."), "Sign-in was cancelled."],
    ["an empty text", new Error(""), SIGN_IN_FALLBACK],
    ["blank text", new Error("  "), SIGN_IN_FALLBACK],
  ])("shows %s when sign-in fails and clears busy", async (_name, failure, shown) => {
    setUp({ pemro_account_available: [true], pemro_account_refresh: [null], pemro_account_sign_in_google: [failure] });
    await client.start();
    const pending = client.signIn();
    expect(client.view.getState().busy).toBe("google");
    await pending;
    expect(client.view.getState()).toMatchObject({ busy: null, error: shown, status: "signedOut" });
  });

  it("signs in, then signs out handing back the token even when the service fails, and stops refreshing", async () => {
    setUp({
      pemro_account_available: [true],
      pemro_account_refresh: [null],
      pemro_account_sign_in_google: [session("tok-9", 3600)],
      pemro_account_sign_out: [new Error("Sign-out stopped unexpectedly.")],
    });
    await client.start();
    await client.signIn();
    expect(client.view.getState()).toMatchObject({ status: "signedIn", error: null, busy: null });
    await client.signOut();
    expect(calls.find(([c]) => c === "pemro_account_sign_out")?.[1]).toEqual({ accessToken: "tok-9" });
    expect(client.view.getState()).toMatchObject({ status: "signedOut", busy: null, email: null });
    expect(client.accessToken()).toBeNull();
    await vi.advanceTimersByTimeAsync(2 * 3600_000);
    expect(refreshes()).toBe(1);
  });

  it("tells each session's token once it is applied, and null at sign-out", async () => {
    setUp({
      pemro_account_available: [true],
      pemro_account_refresh: [null, session("tok-2", 3600)],
      pemro_account_sign_in_google: [session("tok-1", 61)],
    });
    const told: Array<[string | null, string]> = [];
    client.onSession((token) => told.push([token, client.view.getState().status]));
    await client.start();
    await client.signIn();
    // The short session is refreshed 5 s later; the new token is told too.
    await vi.advanceTimersByTimeAsync(5_000);
    await client.signOut();
    expect(told).toEqual([
      [null, "signedOut"],
      ["tok-1", "signedIn"],
      ["tok-2", "signedIn"],
      [null, "signedOut"],
    ]);
  });
});
