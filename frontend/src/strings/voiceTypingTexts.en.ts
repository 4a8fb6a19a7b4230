// English texts of voice typing into the chat input.
export const voiceTypingTextsEn = {
  voiceTypingStart: "Voice typing",
  voiceTypingStop: "Stop voice typing",
  voiceTypingNoMicrophone: "No microphone was found. Connect one and try again.",
  voiceTypingNoModel: "The speech model is not installed. Install the package {{package}} and try again.",
  voiceTypingEnglishOnly: "Voice typing listens in English.",
  voiceTypingFailed: "Voice typing stopped unexpectedly. What was typed so far stays in the box.",
  voiceTypingCouldNotStart: "Voice typing couldn’t start: {{reason}}",
};
