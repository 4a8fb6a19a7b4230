// Changes to the AI connection from the settings, with the values derived from them kept in
// step: the old single-provider fields (`aiProvider`, `localBaseUrl`, `customLocalBaseUrl`,
// `localModel`) still travel in settings.json for older versions to read.
import type { ConnectionMode, ConnectionPreferences } from "./connection";

type Fields = ConnectionPreferences & {
  aiProvider: string;
  localBaseUrl: string;
  customLocalBaseUrl: string;
};
type Patch = Partial<Fields>;

const LOCAL_DEFAULTS: Record<string, string> = {
  ollama: "http://localhost:11434/v1",
  lmstudio: "http://localhost:1234/v1",
  custom: "",
};

export function withMode(p: Fields, mode: ConnectionMode): Patch {
  return { aiConnectionMode: mode, aiProvider: mode === "local" ? p.localAiProvider : "openai" };
}

export function withProvider(p: Fields, provider: string): Patch {
  return {
    localAiProvider: provider,
    localBaseUrl: p.localBaseUrlByProvider[provider] ?? LOCAL_DEFAULTS[provider] ?? "",
    localModel: p.localModelByProvider[provider] ?? "",
    aiProvider: p.aiConnectionMode === "local" ? provider : "openai",
  };
}

export function withAddress(p: Fields, address: string): Patch {
  const provider = p.localAiProvider;
  return {
    localBaseUrlByProvider: { ...p.localBaseUrlByProvider, [provider]: address },
    localBaseUrl: address,
    ...(provider === "custom" ? { customLocalBaseUrl: address } : {}),
  };
}

export function withLocalModel(p: Fields, model: string): Patch {
  return { localModelByProvider: { ...p.localModelByProvider, [p.localAiProvider]: model }, localModel: model };
}
