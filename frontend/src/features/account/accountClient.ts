// The account client: availability at start, browser sign-in, the refresh schedule and sign-out.
// The access token lives only in this closure: never in a store, in storage or in a log.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { Commands } from "../../host/commands";

type AccountStatus = "unavailable" | "loading" | "signedIn" | "signedOut";
type AccountBusy = null | "google" | "signOut";

export interface AccountView {
  status: AccountStatus;
  busy: AccountBusy;
  email: string | null;
  isAnonymous: boolean;
  error: string | null;
}

interface AccountSession {
  accessToken: string;
  expiresAt: number;
  userId: string;
  email: string | null;
  isAnonymous: boolean;
}

// A refresh runs this long before the session expires, never sooner than the floor from now.
const REFRESH_LEAD_MS = 60_000;
const REFRESH_FLOOR_MS = 5_000;
const RETRY_MS = 60_000;
export const SIGN_IN_FALLBACK = "Sign-in didn't finish. Please try again.";

interface AccountDeps {
  commands: Commands;
  now(): number;
}

export interface AccountClient {
  view: StoreApi<AccountView>;
  start(): Promise<void>;
  signIn(): Promise<void>;
  cancelSignIn(): Promise<void>;
  signOut(): Promise<void>;
  // The bearer token for the page's own AI requests, or null.
  accessToken(): string | null;
  // Told the new token after every session applied (sign-in, refresh), and null at sign-out.
  onSession(listener: (token: string | null) => void): () => void;
  stop(): void;
}

function isSession(value: unknown): value is AccountSession {
  if (!value || typeof value !== "object") return false;
  const s = value as Record<string, unknown>;
  return typeof s.accessToken === "string" && typeof s.expiresAt === "number";
}

// The core's failure text when it is one worth showing; any other rejection has none.
function failureMessage(error: unknown): string | null {
  const text = typeof error === "string" ? error : error instanceof Error ? error.message : "";
  return text.trim() ? text : null;
}

function refreshDelay(expiresAt: number, now: number): number {
  return Math.max(REFRESH_FLOOR_MS, expiresAt * 1000 - now - REFRESH_LEAD_MS);
}

export function createAccountClient(deps: AccountDeps): AccountClient {
  const view = createStore<AccountView>(() => ({
    status: "unavailable",
    busy: null,
    email: null,
    isAnonymous: false,
    error: null,
  }));
  let token: string | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let stopped = false;
  const listeners = new Set<(token: string | null) => void>();
  const tell = () => {
    for (const listener of listeners) listener(token);
  };

  const schedule = (delay: number) => {
    if (timer !== null) clearTimeout(timer);
    timer = stopped
      ? null
      : setTimeout(() => {
          timer = null;
          void refresh();
        }, delay);
  };

  const apply = (answer: unknown) => {
    if (isSession(answer)) {
      token = answer.accessToken;
      view.setState({
        status: "signedIn",
        error: null,
        email: typeof answer.email === "string" ? answer.email : null,
        isAnonymous: answer.isAnonymous === true,
      });
      schedule(refreshDelay(answer.expiresAt, deps.now()));
      tell();
      return;
    }
    token = null;
    if (timer !== null) clearTimeout(timer);
    timer = null;
    view.setState({ status: "signedOut", email: null, isAnonymous: false });
    tell();
  };

  const refresh = async () => {
    try {
      apply(await deps.commands.pemroAccountRefresh());
    } catch {
      // The state stays as it is; another try a minute later.
      schedule(RETRY_MS);
    }
  };

  return {
    view,
    accessToken: () => token,
    onSession(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    async start() {
      const available = await deps.commands.pemroAccountAvailable().catch(() => false);
      if (available !== true) {
        view.setState({ status: "unavailable" });
        return;
      }
      view.setState({ status: "loading" });
      try {
        apply(await deps.commands.pemroAccountRefresh());
      } catch {
        view.setState({ status: "signedOut" });
        schedule(RETRY_MS);
      }
    },
    async signIn() {
      view.setState({ busy: "google", error: null });
      try {
        apply(await deps.commands.pemroAccountSignInGoogle());
      } catch (error) {
        view.setState({ error: failureMessage(error) ?? SIGN_IN_FALLBACK });
      } finally {
        view.setState({ busy: null });
      }
    },
    async cancelSignIn() {
      await deps.commands.pemroAccountCancelSignIn().catch(() => undefined);
    },
    async signOut() {
      view.setState({ busy: "signOut" });
      try {
        await deps.commands.pemroAccountSignOut({ accessToken: token });
      } catch {
        // Signed out here whatever the service said.
      }
      apply(null);
      view.setState({ busy: null });
    },
    stop() {
      stopped = true;
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
  };
}
