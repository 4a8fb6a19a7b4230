// Settings ▸ AI: which service the chat talks to, its model, and the answers' sound and formatting.
import { useState } from "react";
import { useStore as useVanilla } from "zustand";
import { useStore } from "../../store";
import { useT, type Translate } from "../../shared/i18n";
import type { StringKey } from "../../strings";
import { makerServiceConfigured } from "./chat";
import { listModels } from "./client";
import { localAddressProblem, type ConnectionMode } from "./connection";
import { failureText } from "./failures";
import { withAddress, withLocalModel, withMode, withProvider } from "./connectionSettings";
import { AiGuide } from "./AiGuide";
import { PERSONALITY_LABELS, personalityOf } from "./personality";
import { allowanceView } from "./makerService";

function Choice<V extends string>({
  name,
  value,
  options,
  onPick,
}: {
  name: string;
  value: V;
  options: Array<[V, string]>;
  onPick: (value: V) => void;
}) {
  return (
    <span className="segmented" role="radiogroup" data-pref={name}>
      {options.map(([v, label]) => (
        <button
          key={v}
          type="button"
          role="radio"
          aria-checked={value === v}
          className={value === v ? "segment on" : "segment"}
          data-value={v}
          onClick={() => onPick(v)}
        >
          {label}
        </button>
      ))}
    </span>
  );
}

function Row({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="settings-row">
      <span className="settings-label">{label}</span>
      <span className="settings-control">{children}</span>
    </div>
  );
}

const change = (patch: object) => useStore.getState().update(patch);

// Addresses and model names are left-to-right in both languages.
function LtrField({
  name,
  label,
  value,
  onText,
}: {
  name: string;
  label: string;
  value: string;
  onText: (text: string) => void;
}) {
  return (
    <input
      className="text-input"
      name={name}
      dir="ltr"
      spellCheck={false}
      value={value}
      aria-label={label}
      onChange={(e) => onText(e.target.value)}
    />
  );
}

function LocalServer({ t }: { t: Translate }) {
  const provider = useStore((s) => s.localAiProvider);
  const address = useStore((s) => s.localBaseUrlByProvider[provider] ?? "");
  const model = useStore((s) => s.localModelByProvider[provider] ?? "");
  const [models, setModels] = useState<string[] | null>(null);
  // Kept as what happened, not as text, so it follows a change of language.
  const [status, setStatus] = useState<{ count: number } | { key: StringKey; code?: number } | null>(null);
  const problem = localAddressProblem(address);
  const list = async () => {
    setStatus(null);
    const answer = await listModels(address, null, AbortSignal.timeout(15_000));
    if (answer.ok) {
      setModels(answer.models);
      setStatus({ count: answer.models.length });
    } else {
      setModels(null);
      const { key, status: code } = failureText(answer.failure, "local");
      // On this page the address is right there: the text says so rather than naming the page.
      setStatus({ key: key === "aiFailLocalUnreachable" ? "aiLocalUnreachableHere" : key, code });
    }
  };
  return (
    <>
      <Row label={t("aiProvider")}>
        <Choice
          name="localAiProvider"
          value={provider}
          options={[
            ["ollama", t("aiProviderOllama")],
            ["lmstudio", t("aiProviderLmstudio")],
            ["custom", t("aiProviderCustom")],
          ]}
          onPick={(v) => {
            setModels(null);
            setStatus(null);
            change(withProvider(useStore.getState(), v));
          }}
        />
      </Row>
      <Row label={t("aiAddress")}>
        <LtrField
          name="ai-local-address"
          label={t("aiAddress")}
          value={address}
          onText={(text) => change(withAddress(useStore.getState(), text))}
        />
        <button
          type="button"
          className="button"
          data-action="list-models"
          disabled={problem !== null}
          onClick={() => void list()}
        >
          {t("aiListModels")}
        </button>
      </Row>
      {problem === "notLocal" && <p className="settings-note ai-settings-problem">{t("aiFailNotLocal")}</p>}
      {status && (
        <p className="settings-note" role="status" data-models-status>
          {"count" in status
            ? t("aiModelsFound", { count: status.count })
            : t(status.key, { status: status.code ?? "" })}
        </p>
      )}
      <Row label={t("aiModel")}>
        {models && models.length > 0 && (
          <select
            className="select"
            name="ai-local-model-list"
            value={models.includes(model) ? model : ""}
            aria-label={t("aiModel")}
            onChange={(e) => change(withLocalModel(useStore.getState(), e.target.value))}
          >
            <option value="" disabled>
              …
            </option>
            {models.map((m) => (
              <option key={m} value={m}>
                {m}
              </option>
            ))}
          </select>
        )}
        <LtrField
          name="ai-local-model"
          label={t("aiModel")}
          value={model}
          onText={(text) => change(withLocalModel(useStore.getState(), text))}
        />
      </Row>
    </>
  );
}

// The account's allowance on the maker's service, as last asked for.
function Allowance({ t }: { t: Translate }) {
  const allowance = useVanilla(allowanceView);
  let text: string;
  if (allowance.status === "known") text = t("aiAllowanceKnown", { used: allowance.used, limit: allowance.limit });
  else if (allowance.status === "failed") {
    const { key, status } = failureText(allowance.failure, "pemro");
    text = t(key, { status: status ?? "" });
  } else text = t(allowance.status === "loading" ? "aiAllowanceLoading" : "aiFailSignedOut");
  return (
    <Row label={t("aiAllowance")}>
      <span className="settings-note" data-allowance={allowance.status}>
        {text}
      </span>
    </Row>
  );
}

const THINKING: Array<["low" | "medium" | "high", StringKey]> = [
  ["low", "aiThinkingLow"],
  ["medium", "aiThinkingMedium"],
  ["high", "aiThinkingHigh"],
];

export function AiSettings() {
  const t = useT();
  const mode = useStore((s) => s.aiConnectionMode);
  const aiModel = useStore((s) => s.aiModel);
  const pemroModelId = useStore((s) => s.pemroModelId);
  const pemroThinking = useStore((s) => s.pemroThinking);
  const sound = useStore((s) => s.aiCompletionSound);
  const personality = useStore((s) => s.aiPersonality);
  const formatting = useStore((s) => s.aiFormattingLevel);
  const hasKey = useStore((s) => Boolean(s.ownAiKey));
  return (
    <div className="ai-settings" data-feature="ai">
      <h2>{t("aiSettings")}</h2>
      <Row label={t("aiConnection")}>
        <Choice<ConnectionMode>
          name="aiConnectionMode"
          value={mode}
          options={[
            ["pemro", t("aiModePemro")],
            ["openai", t("aiModeOpenai")],
            ["local", t("aiModeLocal")],
          ]}
          onPick={(v) => change(withMode(useStore.getState(), v))}
        />
      </Row>
      {mode === "pemro" &&
        (makerServiceConfigured() ? (
          <>
            <Allowance t={t} />
            <Row label={t("aiModel")}>
              <LtrField
                name="ai-pemro-model"
                label={t("aiModel")}
                value={pemroModelId}
                onText={(text) => change({ pemroModelId: text })}
              />
            </Row>
            <Row label={t("aiThinkingLevel")}>
              <Choice
                name="pemroThinking"
                value={pemroThinking}
                options={THINKING.map(([v, key]) => [v, t(key)])}
                onPick={(v) => change({ pemroThinking: v })}
              />
            </Row>
          </>
        ) : (
          <p className="settings-note ai-settings-problem" data-no-service>
            {t("aiNoServiceHere")}
          </p>
        ))}
      {mode === "openai" && (
        <>
          {!hasKey && (
            <p className="settings-note ai-settings-problem">{t("aiOwnKeyWhere", { where: t("ownKeyTitle") })}</p>
          )}
          <Row label={t("aiModel")}>
            <LtrField
              name="ai-model"
              label={t("aiModel")}
              value={aiModel}
              onText={(text) => change({ aiModel: text })}
            />
          </Row>
        </>
      )}
      {mode === "local" && <LocalServer t={t} />}
      <Row label={t("aiPersonality")}>
        <Choice
          name="aiPersonality"
          value={personalityOf(personality)}
          options={PERSONALITY_LABELS.map(([v, key]) => [v, t(key)])}
          onPick={(v) => change({ aiPersonality: v })}
        />
      </Row>
      <Row label={t("aiCompletionSound")}>
        <input
          type="checkbox"
          className="switch"
          role="switch"
          checked={sound}
          data-pref="aiCompletionSound"
          onChange={(e) => change({ aiCompletionSound: e.target.checked })}
        />
      </Row>
      <Row label={t("aiFormatting")}>
        <Choice
          name="aiFormattingLevel"
          value={formatting as "full" | "rich" | "off"}
          options={[
            ["full", t("aiFormattingFull")],
            ["rich", t("aiFormattingRich")],
            ["off", t("aiFormattingOff")],
          ]}
          onPick={(v) => change({ aiFormattingLevel: v })}
        />
      </Row>
      <AiGuide />
    </div>
  );
}
