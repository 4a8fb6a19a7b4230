// Voice typing into the chat input: the core listens on this machine and sends what it hears as
// events; this client starts and stops it, writes the words into the draft (a partial text replaced
// by the next one and by the final one, around what the person typed meanwhile) and turns failures
// into notices.
import type { Commands } from "../../host/commands";
import { failureText } from "../../host/failures";
import type { UnlistenFn } from "../../host/event";
import type { Language, StringKey, StringParams } from "../../strings";
import { writeDictation, type Dictated, type DictationEdit } from "./dictationText";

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

// What the button shows: listening from the press until the end, and not once a stop was asked.
export type VoiceState = "idle" | "starting" | "listening";

interface VoiceTypingTarget {
  focus(): void;
  draft(): string;
  write(edit: DictationEdit): void;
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

interface SessionEvent {
  session?: number;
}

export function createVoiceTyping(host: VoiceTypingHost, target: VoiceTypingTarget): VoiceTyping {
  // "stopping": asked to stop, the last words and the end still to come.
  let state: VoiceState | "stopping" = "idle";
  // Every press names a new session; events of an earlier one, which may still come, are not its.
  let session = Date.now();
  let unlisten: UnlistenFn[] = [];
  // What the dictation left in the draft, kept from one utterance to the next of a session.
  let last: Dictated | null = null;
  const setState = (next: VoiceState | "stopping") => {
    state = next;
    target.state(next === "stopping" ? "idle" : next);
  };
  const write = (text: string, final: boolean) => {
    const { edit, next } = writeDictation(target.draft(), last, text, final);
    target.write(edit);
    last = next;
  };
  const release = () => {
    for (const stop of unlisten) stop();
    unlisten = [];
  };
  const ended = (payload: { reason: string }) => {
    release();
    last = null;
    if (payload.reason === "failed") target.notice({ key: "voiceTypingFailed" });
    setState("idle");
  };
  const tellCoreToStop = (run: number) => host.commands.stopVoiceTyping({ session: run }).catch(() => undefined);

  const start = async () => {
    const run = ++session;
    release();
    setState("starting");
    last = null;
    const on = <T>(event: string, handler: (payload: T) => void) =>
      host.listen<T & SessionEvent>(event, (payload) => {
        if (payload.session === run) handler(payload);
      });
    const handlers = await Promise.all([
      on<{ language: string }>("voice-typing-started", ({ language }) => {
        if (language.split("-")[0] !== target.language()) target.notice({ key: "voiceTypingEnglishOnly" });
      }),
      on<{ text: string }>("voice-typing-partial", ({ text }) => write(text, false)),
      on<{ text: string }>("voice-typing-final", ({ text }) => write(text, true)),
      on<{ reason: string }>("voice-typing-ended", ended),
    ]);
    // A stop, a later press or the end of the button came first.
    if (run !== session || state !== "starting") {
      for (const stop of handlers) stop();
      return;
    }
    unlisten = handlers;
    target.focus();
    await host.wait(VOICE_FOCUS_DELAY_MS);
    if (run !== session || state !== "starting") return;
    try {
      await host.commands.startVoiceTyping({ session: run });
      // Stopped while the start was on its way: the core listens now, so tell it again.
      if (run === session && state === "starting") setState("listening");
      else void tellCoreToStop(run);
    } catch (error) {
      if (run !== session || state !== "starting") return;
      release();
      setState("idle");
      target.notice(startFailureNotice(error));
    }
  };

  const stop = () => {
    if (state === "starting") {
      release();
      setState("idle");
      void tellCoreToStop(session);
    } else if (state === "listening") {
      setState("stopping");
      void tellCoreToStop(session);
    }
  };

  return {
    // A press while the last session still ends (its model may still be loading) starts the next.
    toggle: () => (state === "idle" || state === "stopping" ? start() : Promise.resolve(stop())),
    stop,
    dispose: () => {
      stop();
      session += 1;
      release();
    },
  };
}
