import { describe, expect, it } from "vitest";
import { withAddress, withLocalModel, withMode, withProvider } from "./connectionSettings";

const start = {
  aiConnectionMode: "pemro" as const,
  aiModel: "gpt-4o-mini",
  pemroModelId: "openai/gpt-4o-mini",
  pemroThinking: "low" as const,
  localAiProvider: "ollama",
  localBaseUrlByProvider: { ollama: "http://localhost:11434/v1", lmstudio: "http://localhost:1234/v1", custom: "" },
  localModel: "",
  localModelByProvider: { lmstudio: "qwen" } as Record<string, string>,
  aiProvider: "openai",
  localBaseUrl: "http://localhost:11434/v1",
  customLocalBaseUrl: "",
};

describe("the connection settings keep the derived values in step", () => {
  it.each([
    ["local mode names its provider", (s: typeof start) => withMode(s, "local"), { aiProvider: "ollama" }],
    ["own key mode names the public service", (s: typeof start) => withMode(s, "openai"), { aiProvider: "openai" }],
    [
      "another provider brings its address and model",
      (s: typeof start) => withProvider({ ...s, aiConnectionMode: "local" }, "lmstudio"),
      {
        localAiProvider: "lmstudio",
        localBaseUrl: "http://localhost:1234/v1",
        localModel: "qwen",
        aiProvider: "lmstudio",
      },
    ],
    [
      "a provider without an entry gets its default address",
      (s: typeof start) => withProvider({ ...s, localBaseUrlByProvider: {} }, "lmstudio"),
      { localBaseUrl: "http://localhost:1234/v1", localModel: "qwen" },
    ],
    [
      "the custom address is also the old custom field",
      (s: typeof start) => withAddress({ ...s, localAiProvider: "custom" }, "http://127.0.0.1:8080/v1"),
      {
        localBaseUrlByProvider: { ...start.localBaseUrlByProvider, custom: "http://127.0.0.1:8080/v1" },
        localBaseUrl: "http://127.0.0.1:8080/v1",
        customLocalBaseUrl: "http://127.0.0.1:8080/v1",
      },
    ],
    [
      "a model is kept for its provider",
      (s: typeof start) => withLocalModel(s, "llama3"),
      { localModelByProvider: { lmstudio: "qwen", ollama: "llama3" }, localModel: "llama3" },
    ],
  ])("%s", (_name, change, expected) => {
    expect(change(start)).toMatchObject(expected);
  });
});
