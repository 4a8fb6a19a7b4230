// The chat input's voice button: speak, and the words are typed into the input. Pressed again,
// Escape in the input, or the input losing the focus, stops the listening.
import { useEffect, useRef, useState, type RefObject } from "react";
import { commands } from "../../host/commands";
import { listen } from "../../host/event";
import { useStore } from "../../store";
import { currentT, useT } from "../../shared/i18n";
import { toast } from "../../shared/overlays";
import { setChatDraft } from "./chat";
import { createVoiceTyping, VOICE_NOTICE_MS, type VoiceState, type VoiceTyping } from "./voiceTyping";
import { caretAfter } from "./dictationText";
import "./voiceTyping.css";

export function VoiceTypingButton({
  input,
  conversationId,
}: {
  input: RefObject<HTMLTextAreaElement>;
  conversationId: string;
}) {
  const t = useT();
  const [state, setState] = useState<VoiceState>("idle");
  const button = useRef<HTMLButtonElement>(null);
  const voice = useRef<VoiceTyping | null>(null);

  useEffect(() => {
    const typing = createVoiceTyping(
      { commands, listen, wait: (ms) => new Promise((done) => window.setTimeout(done, ms)) },
      {
        focus: () => input.current?.focus(),
        draft: () => useStore.getState().chatDrafts[conversationId] ?? "",
        write: (edit) => {
          // Written into the field first, so that the caret of someone typing keeps its place.
          const field = input.current;
          if (field && document.activeElement === field) {
            const [from, to] = [field.selectionStart, field.selectionEnd].map((at) => caretAfter(edit, at));
            field.value = edit.draft;
            field.setSelectionRange(from, to);
          }
          setChatDraft(conversationId, edit.draft);
        },
        language: () => useStore.getState().language,
        notice: ({ key, params }) => toast(currentT()(key, params), { tone: "warning", timeoutMs: VOICE_NOTICE_MS }),
        state: setState,
      },
    );
    voice.current = typing;
    const field = input.current;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || !field?.dataset.voiceTyping) return;
      e.preventDefault();
      e.stopPropagation();
      typing.stop();
    };
    // Moving to the voice button itself is not leaving: its press decides.
    const onBlur = (e: FocusEvent) => {
      if (e.relatedTarget !== button.current) typing.stop();
    };
    field?.addEventListener("keydown", onKey);
    field?.addEventListener("blur", onBlur);
    return () => {
      field?.removeEventListener("keydown", onKey);
      field?.removeEventListener("blur", onBlur);
      typing.dispose();
      voice.current = null;
    };
  }, [input, conversationId]);

  // The input says so too, for its Escape and for anyone reading the page.
  useEffect(() => {
    const field = input.current;
    if (!field) return;
    if (state === "idle") delete field.dataset.voiceTyping;
    else field.dataset.voiceTyping = state;
  }, [input, state]);

  const active = state !== "idle";
  return (
    <button
      ref={button}
      type="button"
      className="ai-voice"
      data-action="voice-typing"
      data-state={state}
      aria-pressed={active}
      aria-label={active ? t("voiceTypingStop") : t("voiceTypingStart")}
      title={active ? t("voiceTypingStop") : t("voiceTypingStart")}
      // The input keeps the focus while the button is pressed with the pointer.
      onMouseDown={(e) => e.preventDefault()}
      onClick={() => void voice.current?.toggle()}
    >
      <svg className="ai-voice-icon" viewBox="0 0 16 16" aria-hidden="true">
        <rect x="5.5" y="1.5" width="5" height="8.5" rx="2.5" />
        <path d="M3 7.5a5 5 0 0 0 10 0M8 12.5V15" />
      </svg>
      {active && <span className="ai-voice-mark" aria-hidden="true" />}
    </button>
  );
}
