import { beforeEach, describe, expect, it, vi } from "vitest";
import { createCommands } from "../../host/commands";
import type { Language } from "../../strings";
import {
  createVoiceTyping,
  startFailureNotice,
  VOICE_FOCUS_DELAY_MS,
  type VoiceNotice,
  type VoiceState,
} from "./voiceTyping";

describe("startFailureNotice", () => {
  it.each([
    ["No microphone was found. Connect one and try again.", { key: "voiceTypingNoMicrophone" }],
    [
      "The speech model is not installed. Install the package pocketsphinx-en-us and try again.",
      { key: "voiceTypingNoModel", params: { package: "pocketsphinx-en-us" } },
    ],
    [
      "Voice typing could not start: no GStreamer",
      { key: "voiceTypingCouldNotStart", params: { reason: "Voice typing could not start: no GStreamer" } },
    ],
  ])("%s", (text, notice) => {
    expect(startFailureNotice(text)).toEqual(notice);
  });
});

describe("voice typing client", () => {
  let handlers: Map<string, (payload: unknown) => void>;
  let invoke: ReturnType<typeof vi.fn>;
  let startAnswer: Promise<unknown>;
  let draft: string;
  let notices: VoiceNotice[];
  let states: VoiceState[];
  let steps: string[];
  let language: Language;

  const make = () =>
    createVoiceTyping(
      {
        commands: createCommands(invoke as never),
        listen: async <T>(event: string, handler: (payload: T) => void) => {
          handlers.set(event, handler as (payload: unknown) => void);
          return () => handlers.delete(event);
        },
        wait: async (ms) => {
          steps.push(`wait ${ms}`);
        },
      },
      {
        focus: () => steps.push("focus"),
        draft: () => draft,
        write: (edit) => (draft = edit.draft),
        language: () => language,
        notice: (n) => notices.push(n),
        state: (s) => states.push(s),
      },
    );
  // The session named by the last start the core was asked for.
  const session = () => invoke.mock.calls.filter(([c]) => c === "start_voice_typing").at(-1)?.[1].session as number;
  const hear = (event: string, payload: object, from = session()) =>
    handlers.get(`voice-typing-${event}`)?.({ ...payload, session: from });

  beforeEach(() => {
    handlers = new Map();
    startAnswer = Promise.resolve(null);
    invoke = vi.fn((command: string) => {
      steps.push(command);
      return command === "start_voice_typing" ? startAnswer : Promise.resolve(null);
    });
    draft = "Hi,";
    notices = [];
    states = [];
    steps = [];
    language = "en";
  });

  it("focuses the input, waits, starts, and types what it hears", async () => {
    const voice = make();
    await voice.toggle();
    expect(steps).toEqual(["focus", `wait ${VOICE_FOCUS_DELAY_MS}`, "start_voice_typing"]);
    expect(states).toEqual(["starting", "listening"]);
    hear("started", { language: "en-US" });
    hear("partial", { text: "he was" });
    expect(draft).toBe("Hi, he was");
    hear("partial", { text: "he was not" });
    hear("final", { text: "he was not an ill disposed young man" });
    hear("partial", { text: "he" });
    expect(draft).toBe("Hi, he was not an ill disposed young man he");
    hear("final", { text: "he might" });
    hear("ended", { reason: "silence" });
    expect(draft).toBe("Hi, he was not an ill disposed young man he might");
    expect(states.at(-1)).toBe("idle");
    expect(notices).toEqual([]);
    expect(handlers.size).toBe(0);
  });

  it("stops on a second press and keeps the last words that arrive", async () => {
    const voice = make();
    await voice.toggle();
    hear("partial", { text: "he was" });
    await voice.toggle();
    expect(steps.at(-1)).toBe("stop_voice_typing");
    expect(states.at(-1)).toBe("idle");
    hear("final", { text: "he was not" });
    hear("ended", { reason: "stopped" });
    expect(draft).toBe("Hi, he was not");
    // Ended: the next press starts again.
    await voice.toggle();
    expect(steps.filter((s) => s === "start_voice_typing")).toHaveLength(2);
  });

  it.each([
    ["No microphone was found. Connect one and try again.", "voiceTypingNoMicrophone"],
    ["The speech model is not installed. Install the package pocketsphinx-en-us and try again.", "voiceTypingNoModel"],
  ])("shows a notice when the start fails: %s", async (error, key) => {
    startAnswer = Promise.reject(error);
    await make().toggle();
    expect(notices.map((n) => n.key)).toEqual([key]);
    expect(states).toEqual(["starting", "idle"]);
    expect(handlers.size).toBe(0);
    expect(draft).toBe("Hi,");
  });

  it("says that it listens in English when the interface is in another language", async () => {
    language = "ar";
    await make().toggle();
    hear("started", { language: "en-US" });
    expect(notices).toEqual([{ key: "voiceTypingEnglishOnly" }]);
  });

  it("keeps what was typed when the engine fails mid-way", async () => {
    await make().toggle();
    hear("final", { text: "he was not" });
    hear("ended", { reason: "failed", error: "The microphone stopped working." });
    expect(notices).toEqual([{ key: "voiceTypingFailed" }]);
    expect(draft).toBe("Hi, he was not");
    expect(states.at(-1)).toBe("idle");
  });

  it("tells the core to stop when the press to stop came before the start's answer", async () => {
    let answer: (value: unknown) => void = () => undefined;
    startAnswer = new Promise((resolve) => (answer = resolve));
    const voice = make();
    const starting = voice.toggle();
    await vi.waitFor(() => expect(steps).toContain("start_voice_typing"));
    voice.stop();
    answer(null);
    await starting;
    expect(steps.at(-1)).toBe("stop_voice_typing");
    expect(invoke.mock.calls.at(-1)?.[1]).toEqual({ session: session() });
    expect(states).toEqual(["starting", "idle"]);
  });

  it("asks nothing of the core and keeps no handlers when stopped before it listened", async () => {
    const voice = make();
    const starting = voice.toggle();
    voice.stop();
    await starting;
    expect(steps).not.toContain("start_voice_typing");
    expect(handlers.size).toBe(0);
    expect(states).toEqual(["starting", "idle"]);
  });

  it("starts again on a press while the last session still ends, and takes none of its events", async () => {
    const voice = make();
    await voice.toggle();
    const first = session();
    hear("partial", { text: "he" });
    await voice.toggle();
    await voice.toggle();
    expect(session()).not.toBe(first);
    expect(states.slice(-3)).toEqual(["idle", "starting", "listening"]);
    // The first session's last words and its end, late: not the second's.
    hear("final", { text: "he was" }, first);
    hear("ended", { reason: "stopped" }, first);
    expect(states.at(-1)).toBe("listening");
    hear("partial", { text: "not an ill" });
    expect(draft).toBe("Hi, he not an ill");
  });

  it("stops only the session it started when the start answers after the next press", async () => {
    const answers: ((value: unknown) => void)[] = [];
    invoke.mockImplementation((command: string) => {
      steps.push(command);
      return command === "start_voice_typing" ? new Promise((resolve) => answers.push(resolve)) : Promise.resolve(null);
    });
    const voice = make();
    const first = voice.toggle();
    await vi.waitFor(() => expect(answers).toHaveLength(1));
    const firstSession = session();
    voice.stop();
    const second = voice.toggle();
    await vi.waitFor(() => expect(answers).toHaveLength(2));
    answers[0](null);
    await first;
    answers[1](null);
    await second;
    expect(states.at(-1)).toBe("listening");
    const stops = invoke.mock.calls.filter(([c]) => c === "stop_voice_typing").map(([, args]) => args);
    expect(stops.length).toBeGreaterThan(0);
    expect(stops.every((args) => args.session === firstSession)).toBe(true);
  });
});
