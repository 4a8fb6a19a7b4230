import type { LineTag } from "./types";

export const BUILTIN_LINE_TAGS: LineTag[] = [
  { id: "checklist", name: "Checklist", icon: "check", color: "#8b8be8", builtin: true },
  { id: "important", name: "Important", icon: "star", color: "#f59e0b", builtin: true },
  { id: "question", name: "Question", icon: "question", color: "#b779d0", builtin: true },
  { id: "favorite", name: "Favorite", icon: "heart", color: "#ef6b88", builtin: true },
  { id: "weird", name: "Speech bubble", icon: "speech", color: "#38bdf8", builtin: true },
  { id: "link", name: "Link", icon: "link", color: "#38bdf8", builtin: true },
  { id: "idea", name: "Idea", icon: "idea", color: "#eab308", builtin: true },
  { id: "study", name: "Study", icon: "study", color: "#3b82f6", builtin: true },
];

export const LINE_TAG_ICONS = [
  "check",
  "bullet",
  "speech",
  "link",
  "star",
  "question",
  "idea",
  "heart",
  "flag",
  "arrow-right",
  "bookmark",
  "calendar",
  "bell",
  "pin",
  "sparkle",
  "study",
] as const;
