// A short, soft two-note chime when an answer is complete. Made with the page's own audio, so no
// sound file is shipped; a web view without audio output simply stays silent.
let context: AudioContext | null = null;

export function playCompletionSound(): void {
  try {
    context ??= new AudioContext();
    const start = context.currentTime;
    for (const [i, frequency] of [660, 880].entries()) {
      const tone = context.createOscillator();
      const level = context.createGain();
      tone.frequency.value = frequency;
      const at = start + i * 0.09;
      level.gain.setValueAtTime(0.0001, at);
      level.gain.exponentialRampToValueAtTime(0.08, at + 0.015);
      level.gain.exponentialRampToValueAtTime(0.0001, at + 0.22);
      tone.connect(level).connect(context.destination);
      tone.start(at);
      tone.stop(at + 0.24);
    }
  } catch {
    // No audio output: the answer is there all the same.
  }
}
