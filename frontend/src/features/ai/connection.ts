// Which AI service a request goes to, with which credential and model, from the connection
// preferences. All three speak the chat-completions protocol; they differ in address and bearer.
export type ConnectionMode = "pemro" | "openai" | "local";

/** Why no request can be made with the current settings. */
export interface ConnectionProblem {
  kind: "noKey" | "noAddress" | "notLocal" | "noModel" | "noService" | "signedOut";
}

export interface ConnectionPreferences {
  aiConnectionMode: ConnectionMode;
  aiModel: string;
  pemroModelId: string;
  pemroThinking: "low" | "medium" | "high";
  localAiProvider: string;
  localBaseUrlByProvider: Record<string, string>;
  localModel: string;
  localModelByProvider: Record<string, string>;
}

interface Credentials {
  /** The user's own key, held in memory only. */
  ownAiKey: string | null;
  /** The account session's access token, held in memory only. */
  accessToken: string | null;
}

export interface ServiceAddresses {
  openai: string;
  /** The maker's service; empty when this build names none. */
  pemro: string;
}

export interface Connection {
  mode: ConnectionMode;
  /** Base address ending before "/chat/completions" and "/models". */
  baseUrl: string;
  model: string;
  /** Bearer token for the Authorization header; null sends none (a local server). */
  bearer: string | null;
  /** Extra fields of the request body this service understands. */
  extra: Record<string, unknown>;
}

export const PUBLIC_SERVICE_ADDRESS = "https://api.openai.com/v1";

// A local server is reached over plain HTTP on this machine only, as the page's security policy
// allows; HTTPS may point anywhere.
export function localAddressProblem(address: string): "empty" | "notLocal" | null {
  const text = address.trim();
  if (!text) return "empty";
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return "notLocal";
  }
  if (url.protocol === "https:") return null;
  if (url.protocol !== "http:") return "notLocal";
  return url.hostname === "localhost" || url.hostname === "127.0.0.1" ? null : "notLocal";
}

const trimSlash = (address: string) => address.trim().replace(/\/+$/, "");

function localModelOf(prefs: ConnectionPreferences): string {
  return (prefs.localModelByProvider[prefs.localAiProvider] ?? prefs.localModel ?? "").trim();
}

export function resolveConnection(
  prefs: ConnectionPreferences,
  credentials: Credentials,
  addresses: ServiceAddresses,
): { ok: true; connection: Connection } | { ok: false; failure: ConnectionProblem } {
  switch (prefs.aiConnectionMode) {
    case "openai": {
      const key = credentials.ownAiKey?.trim();
      if (!key) return { ok: false, failure: { kind: "noKey" } };
      const model = prefs.aiModel.trim() || "gpt-4o-mini";
      return {
        ok: true,
        connection: { mode: "openai", baseUrl: trimSlash(addresses.openai), model, bearer: key, extra: {} },
      };
    }
    case "local": {
      const address = prefs.localBaseUrlByProvider[prefs.localAiProvider] ?? "";
      const problem = localAddressProblem(address);
      if (problem) return { ok: false, failure: { kind: problem === "empty" ? "noAddress" : "notLocal" } };
      const model = localModelOf(prefs);
      if (!model) return { ok: false, failure: { kind: "noModel" } };
      return { ok: true, connection: { mode: "local", baseUrl: trimSlash(address), model, bearer: null, extra: {} } };
    }
    case "pemro": {
      if (!addresses.pemro) return { ok: false, failure: { kind: "noService" } };
      if (!credentials.accessToken) return { ok: false, failure: { kind: "signedOut" } };
      return {
        ok: true,
        connection: {
          mode: "pemro",
          baseUrl: trimSlash(addresses.pemro),
          model: prefs.pemroModelId,
          bearer: credentials.accessToken,
          extra: { reasoning_effort: prefs.pemroThinking },
        },
      };
    }
  }
}
