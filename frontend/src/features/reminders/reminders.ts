// The page's one reminder client and what the reminder screens show.
import { create } from "zustand";
import type { ReminderDraftSource } from "../../store/reminderKeys";
import type { TaskTimer } from "../../store/smallStores";
import { createReminderClient } from "./reminderClient";

export const reminderClient = createReminderClient();

/** A new reminder asked for from somewhere else: a line or a task of a note. */
export interface ComposeRequest {
  title: string;
  source: ReminderDraftSource;
}

interface ReminderView {
  summaryOpen: boolean;
  compose: ComposeRequest | null;
  // Reminders shown in the page's own alert.
  alertIds: string[];
  timeUp: TaskTimer | null;
}

export const useReminderView = create<ReminderView>()(() => ({
  summaryOpen: false,
  compose: null,
  alertIds: [],
  timeUp: null,
}));

export function openReminders(): void {
  useReminderView.setState({ summaryOpen: true, compose: null });
}

/** Opens the reminders screen with its form starting a new reminder on that source. */
export function composeReminder(compose: ComposeRequest): void {
  useReminderView.setState({ summaryOpen: true, compose });
}

export function windowFocused(): boolean {
  return document.visibilityState === "visible" && document.hasFocus();
}

// Three short tones.
export function playChime(): void {
  try {
    const audio = new AudioContext();
    for (let i = 0; i < 3; i++) {
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      const at = audio.currentTime + i * 0.45;
      tone.frequency.value = 880;
      gain.gain.setValueAtTime(0.2, at);
      gain.gain.exponentialRampToValueAtTime(0.001, at + 0.35);
      tone.connect(gain).connect(audio.destination);
      tone.start(at);
      tone.stop(at + 0.4);
    }
  } catch {
    // No audio output: the alert itself still shows.
  }
}
