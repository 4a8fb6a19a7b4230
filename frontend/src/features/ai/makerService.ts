// The maker's AI service: its address, from the build's settings as the shell hands them to the
// page, and the user's allowance on it, asked for whenever the account applies a session and
// forgotten at sign-out. The access token goes into the request's header only.
import { createStore } from "zustand/vanilla";
import { failureOfStatus, type AiFailure } from "./failures";
import type { Fetch } from "./client";
import { localAddressProblem } from "./connection";

declare global {
  interface Window {
    /** Set by the shell before the page's scripts run. */
    __TOVRIN_SERVICES__?: { ai?: unknown };
  }
}

/** The service's base address, or empty when this build names none the page may reach. */
export function makerServiceAddress(): string {
  const address = typeof window === "undefined" ? undefined : window.__TOVRIN_SERVICES__?.ai;
  if (typeof address !== "string") return "";
  // HTTPS anywhere, plain HTTP on this machine only: what the page's policy lets it reach.
  return localAddressProblem(address) === null ? address.trim().replace(/\/+$/, "") : "";
}

type Allowance =
  | { status: "none" | "loading" }
  | { status: "known"; used: number; limit: number }
  | { status: "failed"; failure: AiFailure };

const count = (value: unknown): number | null =>
  typeof value === "number" && Number.isFinite(value) && value >= 0 ? Math.floor(value) : null;

/** GET <base>/allowance answers how many requests the account has used of how many. */
export async function fetchAllowance(
  baseUrl: string,
  token: string,
  signal: AbortSignal,
  fetchImpl: Fetch = fetch,
): Promise<Allowance> {
  let response: Response;
  try {
    response = await fetchImpl(`${baseUrl}/allowance`, {
      method: "GET",
      headers: { Authorization: `Bearer ${token}` },
      signal,
    });
  } catch {
    return { status: "failed", failure: { kind: "unreachable" } };
  }
  if (!response.ok) return { status: "failed", failure: failureOfStatus(response.status, null) };
  try {
    const body = (await response.json()) as { used?: unknown; limit?: unknown };
    const used = count(body.used);
    const limit = count(body.limit);
    if (used !== null && limit !== null) return { status: "known", used, limit };
  } catch {
    // Not JSON: said below as a problem of the service.
  }
  return { status: "failed", failure: { kind: "serviceError", status: response.status } };
}

export const allowanceView = createStore<Allowance>(() => ({ status: "none" }));

const ALLOWANCE_TIMEOUT_MS = 30_000;
let asking: AbortController | null = null;

/** A new session asks again (the answer of an older one is dropped); null forgets the allowance. */
export function followSession(token: string | null, address = makerServiceAddress()): Promise<void> {
  asking?.abort();
  asking = null;
  if (!token || !address) {
    allowanceView.setState({ status: "none" }, true);
    return Promise.resolve();
  }
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), ALLOWANCE_TIMEOUT_MS);
  asking = controller;
  allowanceView.setState({ status: "loading" }, true);
  return fetchAllowance(address, token, controller.signal).then((allowance) => {
    clearTimeout(timer);
    if (asking !== controller) return;
    asking = null;
    allowanceView.setState(allowance, true);
  });
}
