// The voice the chat answers in (the `aiPersonality` preference). A value this version does not
// know, from a newer settings file, is kept as stored and answered in the default voice.
import type { StringKey } from "../../strings";

const PERSONALITIES = ["russell", "warm", "brief"] as const;
type Personality = (typeof PERSONALITIES)[number];

const VOICE: Record<Personality, string> = {
  russell:
    "Write plainly and precisely: say what you mean in the fewest exact words, reason in clear steps, " +
    "say where you are unsure, and allow yourself a dry, light wit.",
  warm: "Be warm and encouraging: explain patiently, in a friendly tone, and suggest a next step when it helps.",
  brief: "Be brief and direct: give the answer first, in as few words as it allows, with no preamble.",
};

export const PERSONALITY_LABELS: Array<[Personality, StringKey]> = [
  ["russell", "aiPersonalityRussell"],
  ["warm", "aiPersonalityWarm"],
  ["brief", "aiPersonalityBrief"],
];

export function personalityOf(value: string): Personality {
  return (PERSONALITIES as readonly string[]).includes(value) ? (value as Personality) : "russell";
}

export const personalityVoice = (value: string): string => VOICE[personalityOf(value)];
