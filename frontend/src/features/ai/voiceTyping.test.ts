import { beforeEach, describe, expect, it, vi } from "vitest";
import { createCommands } from "../../host/commands";
import type { Language } from "../../strings";
import {
  createVoiceTyping,
  replaceTail,
  startFailureNotice,
  VOICE_FOCUS_DELAY_MS,
  type VoiceNotice,
  type VoiceState,
} from "./voiceTyping";

describe("replaceTail", () => {
  it.each([
    // draft, tail written last, new text, new draft, new tail
    ["", "", "hello", "hello", "hello"],
    ["Dear Sam,", "", "hello", "Dear Sam, hello", " hello"],
    ["Dear Sam, ", "", "hello", "Dear Sam, hello", "hello"],
    ["Dear Sam, hel", " hel", "hello there", "Dear Sam, hello there", " hello there"],
    // The person changed the end meanwhile: the new words go after it.
    ["Dear Sam, help!", " hel", "hello", "Dear Sam, help! hello", " hello"],
    // An empty final takes the partial away.
    ["Dear Sam, hel", " hel", "", "Dear Sam,", ""],
  ])("%j with tail %j and %j", (draft, tail, text, next, nextTail) => {
    expect(replaceTail(draft, tail, text)).toEqual({ draft: next, tail: nextTail });
  });
});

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
        setDraft: (text) => (draft = text),
        language: () => language,
        notice: (n) => notices.push(n),
        state: (s) => states.push(s),
      },
    );
  const hear = (event: string, payload: unknown) => handlers.get(`voice-typing-${event}`)?.(payload);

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
    expect(states).toEqual(["starting", "idle"]);
  });
});
