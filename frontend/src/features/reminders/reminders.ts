// The page's one reminder client and what the reminder screens show.
import { create } from "zustand";
import type { TaskTimer } from "../../store/smallStores";
import { createReminderClient } from "./reminderClient";

export const reminderClient = createReminderClient();

interface ReminderView {
  summaryOpen: boolean;
  // Reminders shown in the page's own alert.
  alertIds: string[];
  timeUp: TaskTimer | null;
}

export const useReminderView = create<ReminderView>()(() => ({ summaryOpen: false, alertIds: [], timeUp: null }));

export function openReminders(): void {
  useReminderView.setState({ summaryOpen: true });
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
