// Voice typing into the chat input: the core listens on this machine and sends what it hears as
// events; this client starts and stops it, writes the words into the draft (a partial text replaced
// by the final one) and turns failures into notices.
import type { Commands } from "../../host/commands";
import { failureText } from "../../host/failures";
import type { UnlistenFn } from "../../host/event";
import type { Language, StringKey, StringParams } from "../../strings";

// The input has the keyboard focus before listening starts.
export const VOICE_FOCUS_DELAY_MS = 60;
export const VOICE_NOTICE_MS = 6_000;

const NO_MICROPHONE = "No microphone was found. Connect one and try again.";
const NO_MODEL = /^The speech model is not installed\. Install the package (\S+) and try again\.$/;

export interface VoiceNotice {
  key: StringKey;
  params?: StringParams;
}

// The notice for a start that failed: the core's sentences have translations of their own.
export function startFailureNotice(error: unknown): VoiceNotice {
  const text = failureText(error);
  if (text === NO_MICROPHONE) return { key: "voiceTypingNoMicrophone" };
  const model = NO_MODEL.exec(text);
  if (model) return { key: "voiceTypingNoModel", params: { package: model[1] } };
  return { key: "voiceTypingCouldNotStart", params: { reason: text } };
}

// Puts `text` in place of the words written last (`tail`), or after the draft when the person has
// changed its end since. Answers the new draft and the tail to replace next time.
export function replaceTail(draft: string, tail: string, text: string): { draft: string; tail: string } {
  const base = tail && draft.endsWith(tail) ? draft.slice(0, draft.length - tail.length) : draft;
  const gap = !text || !base || /\s$/.test(base) ? "" : " ";
  const written = text ? gap + text : "";
  return { draft: base + written, tail: written };
}

// What the button shows: listening from the press until the end, and not once a stop was asked.
export type VoiceState = "idle" | "starting" | "listening";

interface VoiceTypingTarget {
  focus(): void;
  draft(): string;
  setDraft(text: string): void;
  language(): Language;
  notice(notice: VoiceNotice): void;
  state(state: VoiceState): void;
}

interface VoiceTypingHost {
  commands: Pick<Commands, "startVoiceTyping" | "stopVoiceTyping">;
  listen<T>(event: string, handler: (payload: T) => void): Promise<UnlistenFn>;
  wait(ms: number): Promise<void>;
}

export interface VoiceTyping {
  // The voice button: starts listening, or stops it.
  toggle(): Promise<void>;
  stop(): void;
  dispose(): void;
}

export function createVoiceTyping(host: VoiceTypingHost, target: VoiceTypingTarget): VoiceTyping {
  // "stopping": asked to stop, the last words and the end still to come.
  let state: VoiceState | "stopping" = "idle";
  let unlisten: UnlistenFn[] = [];
  let tail = "";
  const setState = (next: VoiceState | "stopping") => {
    state = next;
    target.state(next === "stopping" ? "idle" : next);
  };
  const write = (text: string, final: boolean) => {
    const next = replaceTail(target.draft(), tail, text);
    target.setDraft(next.draft);
    tail = final ? "" : next.tail;
  };
  const release = () => {
    for (const stop of unlisten) stop();
    unlisten = [];
  };
  const ended = (payload: { reason: string }) => {
    release();
    tail = "";
    if (payload.reason === "failed") target.notice({ key: "voiceTypingFailed" });
    setState("idle");
  };

  const start = async () => {
    setState("starting");
    tail = "";
    unlisten = await Promise.all([
      host.listen<{ language: string }>("voice-typing-started", ({ language }) => {
        if (language.split("-")[0] !== target.language()) target.notice({ key: "voiceTypingEnglishOnly" });
      }),
      host.listen<{ text: string }>("voice-typing-partial", ({ text }) => write(text, false)),
      host.listen<{ text: string }>("voice-typing-final", ({ text }) => write(text, true)),
      host.listen<{ reason: string }>("voice-typing-ended", ended),
    ]);
    target.focus();
    await host.wait(VOICE_FOCUS_DELAY_MS);
    if (state !== "starting") return;
    try {
      await host.commands.startVoiceTyping();
      // Stopped while the start was on its way: the core listens now, so tell it again.
      if (state === "starting") setState("listening");
      else host.commands.stopVoiceTyping().catch(() => undefined);
    } catch (error) {
      if (state !== "starting") return;
      release();
      setState("idle");
      target.notice(startFailureNotice(error));
    }
  };

  const stop = () => {
    if (state === "starting") {
      release();
      setState("idle");
    } else if (state === "listening") {
      setState("stopping");
      host.commands.stopVoiceTyping().catch(() => undefined);
    }
  };

  return {
    toggle: () => (state === "idle" ? start() : Promise.resolve(stop())),
    stop,
    dispose: () => {
      stop();
      release();
    },
  };
}
