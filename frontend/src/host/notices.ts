// The notice port: the data layer and the features raise notices here, the interface renders
// them (and removes them when shown long enough or dismissed). Texts are string keys so that a
// notice follows the interface language; `detail` carries a text of the core shown unchanged.
import { createStore } from "zustand/vanilla";
import { shownFailureText } from "./failures";
import type { StringKey, StringParams } from "../strings";

type NoticeKind = "info" | "success" | "warning" | "error";

export interface NoticeInput {
  kind: NoticeKind;
  title: StringKey;
  text?: StringKey;
  params?: StringParams;
  // A second sentence after `text` with a count of its own (each count picks its own plural form).
  more?: { text: StringKey; params: StringParams };
  // A text from outside the string tables (a core failure), shown as it is under the title.
  detail?: string;
  // How long the notice stays; absent means the interface's default for the kind.
  durationMs?: number;
  // A button that does what the notice offers; pressing it also dismisses the notice.
  action?: { label: StringKey; run: () => void };
}

interface Notice extends NoticeInput {
  id: number;
  raisedAt: number;
}

interface NoticeState {
  notices: Notice[];
}

export const noticeStore = createStore<NoticeState>(() => ({ notices: [] }));

let nextId = 1;

// Every notice this page raised, kept in test builds only: a notice leaves the screen after a few
// seconds, which on a busy machine can pass before a window suite looks.
const raised: Notice[] = [];

/** Failure texts of the core lose their OS error numbers on screen; the log keeps them whole. */
function shown(input: NoticeInput): NoticeInput {
  const texts = [input.detail, ...Object.values(input.params ?? {})].filter((v): v is string => typeof v === "string");
  if (!texts.some((text) => shownFailureText(text) !== text)) return input;
  console.warn("Notice with a system error:", texts.join(" | "));
  const params =
    input.params &&
    Object.fromEntries(
      Object.entries(input.params).map(([k, v]) => [k, typeof v === "string" ? shownFailureText(v) : v]),
    );
  return { ...input, params, detail: input.detail === undefined ? undefined : shownFailureText(input.detail) };
}

export function raiseNotice(input: NoticeInput): number {
  const notice: Notice = { ...shown(input), id: nextId++, raisedAt: Date.now() };
  noticeStore.setState((state) => ({ notices: [...state.notices, notice] }));
  if (__TOVRIN_TEST_HOOKS__) raised.push(notice);
  return notice.id;
}

export function dismissNotice(id: number): void {
  noticeStore.setState((state) => ({ notices: state.notices.filter((notice) => notice.id !== id) }));
}

export function currentNotices(): Notice[] {
  return noticeStore.getState().notices;
}

/** Every notice raised since the page started, shown or not any more; empty outside test builds. */
export function raisedNotices(): readonly Notice[] {
  return raised;
}
