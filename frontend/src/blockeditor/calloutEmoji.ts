// The emoji a callout shows: its attr when set, else the default bulb. The picker offers a set
// of emoji that suit notes; any short emoji read from a file is kept as it is.
const DEFAULT_CALLOUT_EMOJI = "💡";

export const CALLOUT_EMOJIS = [
  "💡",
  "📌",
  "📝",
  "⚠️",
  "❗",
  "❓",
  "✅",
  "❌",
  "🔥",
  "⭐",
  "🚀",
  "🎯",
  "🔔",
  "📎",
  "🧠",
  "💬",
  "ℹ️",
  "🛑",
  "🐞",
  "🔒",
  "📅",
  "⏰",
  "📚",
  "🔍",
  "💰",
  "❤️",
  "👍",
  "👀",
  "🎉",
  "🌱",
  "☕",
  "🧪",
];

/** The emoji kept for a callout: a short text without spaces, controls or markup; else none. */
export function cleanCalloutEmoji(text: string | null | undefined): string {
  const value = (text ?? "").trim();
  if (!value || value.length > 16) return "";
  // eslint-disable-next-line no-control-regex
  if (/[\s\u0000-\u001f\u007f<>&"'`]/.test(value)) return "";
  return value === DEFAULT_CALLOUT_EMOJI ? "" : value;
}

export function calloutEmojiOf(attr: string): string {
  return cleanCalloutEmoji(attr) || DEFAULT_CALLOUT_EMOJI;
}
