// What can go wrong with an AI request, as the chat tells the user. The service's own text is
// kept for the console only: it may quote the request, and for the public service it may quote
// part of the key.
import type { StringKey } from "../../strings";
import type { ConnectionMode, ConnectionProblem } from "./connection";

export type AiFailure =
  | ConnectionProblem
  | {
      kind:
        | "unauthorized"
        | "originRefused"
        | "modelMissing"
        | "allowanceUsedUp"
        | "rateLimited"
        | "unreachable"
        | "cut"
        | "stalled"
        | "tooLong"
        | "keptFromAi"
        | "empty";
    }
  | { kind: "serviceError"; status: number };

interface ErrorBody {
  error?: { code?: unknown; type?: unknown } | string;
}

function errorCode(body: unknown): string {
  const error = (body as ErrorBody | null)?.error;
  if (!error || typeof error !== "object") return "";
  return [error.code, error.type].filter((v): v is string => typeof v === "string").join(" ");
}

// A server that refuses the page's origin says so in its answer; any other refusal is about the key.
const ABOUT_ORIGIN = /\borigins?\b|\bcors\b/i;

/** The failure an HTTP answer other than 2xx stands for, from its status and error body (parsed and as text). */
export function failureOfStatus(status: number, body: unknown, text = ""): AiFailure {
  const code = errorCode(body);
  if (/insufficient_quota|allowance|billing/.test(code) || status === 402) return { kind: "allowanceUsedUp" };
  if (status === 401 || status === 403) return { kind: ABOUT_ORIGIN.test(text) ? "originRefused" : "unauthorized" };
  if (status === 404 || /model_not_found/.test(code)) return { kind: "modelMissing" };
  if (status === 429) return { kind: "rateLimited" };
  return { kind: "serviceError", status };
}

const TEXTS: Record<AiFailure["kind"], StringKey> = {
  noKey: "aiFailNoKey",
  noAddress: "aiFailNoAddress",
  notLocal: "aiFailNotLocal",
  noModel: "aiFailNoModel",
  noService: "aiFailNoService",
  signedOut: "aiFailSignedOut",
  unauthorized: "aiFailUnauthorized",
  originRefused: "aiFailLocalRefused",
  modelMissing: "aiFailModelMissing",
  allowanceUsedUp: "aiFailAllowance",
  rateLimited: "aiFailRateLimited",
  unreachable: "aiFailUnreachable",
  cut: "aiFailCut",
  stalled: "aiFailStalled",
  tooLong: "aiFailTooLong",
  keptFromAi: "aiFailKeptFromAi",
  empty: "aiFailEmpty",
  serviceError: "aiFailService",
};

// The local server and the public service are unreachable for different reasons: say which.
export function failureText(failure: AiFailure, mode: ConnectionMode): { key: StringKey; status?: number } {
  if (failure.kind === "unreachable" && mode === "local") return { key: "aiFailLocalUnreachable" };
  if (failure.kind === "unauthorized" && mode === "pemro") return { key: "aiFailSignedOut" };
  // Tovrin sends a local server no key: a refusal that is not about the page's origin is about the key.
  if (failure.kind === "unauthorized" && mode === "local") return { key: "aiFailLocalKey" };
  // Only a local server is told which origins to allow; elsewhere a refusal is about the key.
  if (failure.kind === "originRefused" && mode !== "local") return failureText({ kind: "unauthorized" }, mode);
  return failure.kind === "serviceError"
    ? { key: TEXTS.serviceError, status: failure.status }
    : { key: TEXTS[failure.kind] };
}
