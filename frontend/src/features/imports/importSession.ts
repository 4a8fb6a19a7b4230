// One import from start to end, as the import screen shows it: the files are read with progress
// (and may be cancelled), the notes are reviewed (placement, titles that clash), then created
// one after another, and a summary notice says what came in and what did not.
import { create } from "zustand";
import { dismissNotice, raiseNotice, type NoticeInput } from "../../host/notices";
import { placeImport, type ImportItem, type Placement } from "../../library/importPlacement";
import { useStore } from "../../store";
import { LINE_TAG_ICONS } from "../../store/lineTags";
import type { LineTag } from "../../store/types";
import { translate, type Language, type StringKey } from "../../strings";
import { fileSizeText, type ForeignOptions } from "../../blockeditor/importConvert";
import { extensionOf, keepSectionsApart, withStoredImages } from "./importFiles";
import { afterNextFrame, measure } from "../../blockeditor/importWalk";
import {
  cleanUpLater,
  readCandidates,
  type Failure,
  type FailureReason,
  type Progress,
  type SkippedAttachment,
} from "./importRun";
import type { PassedOver, Selection } from "./importSources";
import { failureText } from "../../host/failures";
import { htmlForTheme } from "../recolour/themeRecolour";
import { cutText } from "../../blockeditor/cutText";

export type ImportPhase =
  | { kind: "idle" }
  | { kind: "reading"; progress: Progress }
  | { kind: "review"; items: ImportItem[] }
  | { kind: "creating"; progress: Progress };

interface ImportSession {
  phase: ImportPhase;
  cancelRequested: boolean;
  // What the summary reports, gathered while the import runs.
  skipped: PassedOver[];
  skippedCount: number;
  truncated: boolean;
  failures: Failure[];
  attachments: SkippedAttachment[];
  // Line tags made for tags of the pages that the library did not have.
  madeTags: LineTag[];
  review: ((decision: ReviewDecision | null) => void) | null;
}

/** What the review settles: the notes to make and where; `picked` gives, for each, its place in the review's list. */
interface ReviewDecision {
  items: ImportItem[];
  picked: number[];
  placement: Placement;
}

const idle = (): Omit<ImportSession, "review"> & { review: null } => ({
  phase: { kind: "idle" },
  cancelRequested: false,
  skipped: [],
  skippedCount: 0,
  truncated: false,
  failures: [],
  attachments: [],
  madeTags: [],
  review: null,
});

export const useImportSession = create<ImportSession>()(() => idle());

export const importBusy = () => useImportSession.getState().phase.kind !== "idle";
export const cancelReading = () => useImportSession.setState({ cancelRequested: true });

export function finishReview(decision: ReviewDecision | null): void {
  const resolve = useImportSession.getState().review;
  useImportSession.setState({ review: null });
  resolve?.(decision);
}

// The notices of earlier imports: a new import closes them, so an old summary never lies over
// the new review.
const shownNotices: number[] = [];
function notify(input: NoticeInput): void {
  shownNotices.push(raiseNotice(input));
}
function closeEarlierNotices(): void {
  shownNotices.splice(0).forEach(dismissNotice);
}

const REASONS = ["type", "tooLarge", "hidden", "deep", "unreadable", "link"] as const;
const capitalised = <W extends string>(word: W) => (word.charAt(0).toUpperCase() + word.slice(1)) as Capitalize<W>;
function skippedLines(skipped: PassedOver[], language = useStore.getState().language): string[] {
  return skipped.map((s) => {
    const reason = (REASONS as readonly string[]).includes(s.reason)
      ? translate(language, `importsReason${capitalised(s.reason as (typeof REASONS)[number])}`)
      : s.reason;
    return `${s.name} (${reason})`;
  });
}

// Names compared as a person reads them: case and runs of white space do not count.
const tagNameKey = (name: string) => name.trim().replace(/\s+/g, " ").toLocaleLowerCase();

// An attachment stays in its note as a line that names it, in the interface language; a tag
// whose name is one of the library's line tags marks its line with that tag, and a tag of any
// other name with a line tag made for it, one per name for the whole import (kept in `made`).
function writingOptions(made: Map<string, LineTag>): ForeignOptions {
  const { language, tagDefinitions } = useStore.getState();
  const byName = new Map(tagDefinitions.map((tag) => [tagNameKey(tag.name), tag.id]));
  const ids = new Set(tagDefinitions.map((tag) => tag.id));
  return {
    lineTagNamed: (name) => byName.get(tagNameKey(name)),
    lineTagMade: (name, look) => {
      const key = tagNameKey(name);
      const known = made.get(key);
      if (known) return known.id;
      let n = ids.size + 1;
      while (ids.has(`imported-${n}`)) n++;
      const tag: LineTag = {
        id: `imported-${n}`,
        name: cutText(name.replace(/\s+/g, " ").trim(), 48),
        icon: (LINE_TAG_ICONS as readonly string[]).includes(look.icon) ? (look.icon as LineTag["icon"]) : "bookmark",
        color: look.color ?? "#8b8be8",
      };
      if (look.textColor) tag.textColor = look.textColor;
      if (look.highlightColor) tag.highlightColor = look.highlightColor;
      ids.add(tag.id);
      made.set(key, tag);
      return tag.id;
    },
    unnamedAttachment: translate(language, "importsAttachmentUnnamed"),
    attachmentLine: (name, size) =>
      size === undefined
        ? translate(language, "importsAttachmentLineNoSize", { name })
        : translate(language, "importsAttachmentLine", { name, size: fileSizeText(size) }),
  };
}

// Where notes follow the theme, imported colours arrive already in it: a page's black text on the
// dark theme, or its pale cell shading under the theme's light text, would not be readable.
function inTheme(items: ImportItem[]): ImportItem[] {
  const { theme, autoRecolorOnThemeSwitch } = useStore.getState();
  return autoRecolorOnThemeSwitch
    ? items.map((item) => ({ ...item, content: htmlForTheme(item.content, theme) }))
    : items;
}

function attachmentLines(attachments: SkippedAttachment[]): string[] {
  const language = useStore.getState().language;
  return attachments.map((a) =>
    translate(language, "importsAttachmentSkipped", {
      name: a.name,
      page: a.page,
      file: a.file,
      size: a.size === undefined ? "" : fileSizeText(a.size),
    }),
  );
}

const FAILURE_REASONS = {
  missing: "importsReasonMissing",
  noAccess: "importsReasonNoAccess",
  notAFile: "importsReasonNotAFile",
  readTooLarge: "importsReasonReadTooLarge",
  unreadable: "importsReasonUnreadable",
  passwordProtected: "importsReasonPasswordProtected",
  oldFormat: "importsReasonOldFormat",
  damagedSection: "importsReasonDamagedSection",
  missingSection: "importsReasonMissingSection",
  emptyFile: "importsReasonEmptyFile",
  notOneNote: "importsReasonNotOneNote",
  packageTooLarge: "importsReasonPackageTooLarge",
  packageTooManyFiles: "importsReasonPackageTooManyFiles",
  damagedPackage: "importsReasonDamagedPackage",
  packageNoNotebook: "importsReasonPackageNoNotebook",
  noPages: "importsReasonNoPages",
  notExported: "importsReasonNotExported",
  lostPage: "importsReasonLostPage",
} as const satisfies Record<FailureReason, StringKey>;

// Each failure with why. A section or notebook file that could not be read says to export it from
// OneNote; after the damaged sections of a notebook folder (copied from a synced folder rather than
// exported, most likely) the same advice follows once for the notebook, unless a file's line gave
// it. A package is an export already, and a missing section is not helped by one: no advice.
function failureLines(failures: Failure[], language = useStore.getState().language): string[] {
  const lines = failures.map(
    (f) => `${f.name}: ${f.reason ? translate(language, FAILURE_REASONS[f.reason], f.params) : f.error}`,
  );
  const copied = failures.some((f) => f.reason === "damagedSection" && extensionOf(f.file ?? "") === "onetoc2");
  if (copied && !failures.some((f) => f.reason === "notExported"))
    lines.push(translate(language, "importsExportNotebookAdvice"));
  return lines;
}

/** What the review says was not imported: each file, section or page that could not be read, then each file passed over. */
export function notImportedLines(failures: Failure[], skipped: PassedOver[], language: Language): string[] {
  return [...failureLines(failures, language), ...skippedLines(skipped, language)];
}

// How many notebooks the sections that could not be read belong to.
const notebooksOf = (failures: Failure[]) => new Set(failures.filter((f) => f.section).map((f) => f.file)).size;

// The closing notice: how many notes came in (or that none could be), then how many files were
// passed over or failed, and every one of them with why.
function summarise(created: number, session: ImportSession): void {
  const language = useStore.getState().language;
  const lost = session.failures.length;
  const lostSections = session.failures.filter((f) => f.section).length;
  const lostPages = session.failures.filter((f) => f.page).length;
  const lostFiles = lost - lostSections - lostPages;
  const skipped = session.skippedCount;
  const leftOut = session.attachments.length;
  if (created === 0 && lost === 0 && skipped === 0 && leftOut === 0) {
    notify({ kind: "info", title: "importsNothingTitle" });
    return;
  }
  const counts = [
    ...(skipped > 0 ? [translate(language, "importsDoneSkipped", { count: skipped })] : []),
    ...(lostFiles > 0 ? [translate(language, "importsDoneUnreadable", { count: lostFiles })] : []),
    ...(lostSections > 0
      ? [
          translate(
            language,
            notebooksOf(session.failures) === 1
              ? "importsDoneNotebookSectionsUnreadable"
              : "importsDoneSectionsUnreadable",
            { count: lostSections },
          ),
        ]
      : []),
    ...(lostPages > 0 ? [translate(language, "importsDonePagesUnreadable", { count: lostPages })] : []),
    ...(session.truncated ? [translate(language, "importsDoneTruncated")] : []),
  ].join(" ");
  const detail = [
    ...(counts ? [counts] : []),
    ...(session.madeTags.length
      ? [translate(language, "importsTagsMade", { names: session.madeTags.map((t) => t.name).join(", ") })]
      : []),
    ...failureLines(session.failures),
    ...attachmentLines(session.attachments),
    ...skippedLines(session.skipped),
    ...(session.skippedCount > session.skipped.length ? [`… +${session.skippedCount - session.skipped.length}`] : []),
  ].join("\n");
  // Nothing came in because nothing could be read: a failure, not a finished import.
  if (created === 0 && lost > 0) {
    // Counted in files: the lost sections of one notebook are one file that could not be imported.
    const files = new Set(session.failures.map((f) => f.file ?? f.name)).size;
    notify({ kind: "error", title: "importsNoneReadTitle", params: { count: files }, detail });
    return;
  }
  notify({
    kind: lost > 0 ? "error" : skipped > 0 || leftOut > 0 || session.truncated ? "warning" : "success",
    title: lost > 0 ? "importsDonePartlyTitle" : "importsDoneTitle",
    text: "importsDoneText",
    params: { count: created },
    detail: detail || undefined,
  });
}

// Runs one import of what a source chose; null (the user cancelled the dialog) does nothing.
export async function runImport(selection: Selection | null): Promise<void> {
  if (!selection || importBusy()) return;
  closeEarlierNotices();
  useImportSession.setState({
    ...idle(),
    phase: { kind: "reading", progress: { done: 0, total: selection.candidates.length, current: "" } },
    skipped: selection.skipped,
    skippedCount: selection.skippedCount,
    truncated: selection.truncated,
  });
  try {
    const made = new Map<string, LineTag>();
    const read = await readCandidates(
      selection.candidates,
      (progress) => useImportSession.setState({ phase: { kind: "reading", progress } }),
      () => useImportSession.getState().cancelRequested,
      writingOptions(made),
    );
    // Pages cleaned up after the review add their attachments and tags: what is known is set again then.
    const gathered = () =>
      useImportSession.setState({
        failures: read.failures,
        attachments: [...read.attachments],
        madeTags: [...made.values()],
      });
    gathered();
    // A cancel after the last file was read still comes before the review.
    if (read.cancelled || useImportSession.getState().cancelRequested) {
      notify({ kind: "info", title: "importsCancelledTitle" });
      return;
    }
    if (read.items.length === 0) {
      summarise(0, useImportSession.getState());
      return;
    }
    keepSectionsApart(read.items);
    const reviewing = new Promise<ReviewDecision | null>((resolve) =>
      useImportSession.setState({ phase: { kind: "review", items: read.items }, review: resolve }),
    );
    let dropped = false;
    // The review needs only the titles: pages whose clean-up waited for it are cleaned up once it is
    // drawn, while the user reviews; a cancelled review stops them.
    const cleaning = afterNextFrame().then(() => cleanUpLater(read, { isCancelled: () => dropped }));
    cleaning.catch(() => undefined);
    const decision = await reviewing;
    if (!decision) {
      dropped = true;
      notify({ kind: "info", title: "importsCancelledTitle" });
      return;
    }
    useImportSession.setState({
      phase: { kind: "creating", progress: { done: 0, total: decision.items.length, current: "" } },
    });
    const contents = await cleaning;
    gathered();
    const madeTags = useImportSession.getState().madeTags;
    // The notes' new tags join the library as the notes do, not before the user confirms them.
    if (madeTags.length)
      useStore.getState().update({ tagDefinitions: [...useStore.getState().tagDefinitions, ...madeTags] });
    // A page whose clean-up failed is left out: its file is listed among the failures.
    const waited = new Set(read.later.map((l) => l.item));
    const cleaned = decision.items.flatMap((item, n) => {
      const content = contents.get(read.items[decision.picked[n]]);
      if (content !== undefined) return [{ ...item, content }];
      return waited.has(read.items[decision.picked[n]]) ? [] : [item];
    });
    // Embedded pictures and drawings become stored files once the notes are to be kept, before they
    // are: the review comes sooner, and an import cancelled there leaves no pictures behind.
    let start = performance.now();
    const items = await withStoredImages(inTheme(cleaned));
    measure("store pictures", start);
    start = performance.now();
    const created = await placeImport(items, decision.placement, undefined, (done) =>
      useImportSession.setState({
        phase: { kind: "creating", progress: { done, total: items.length, current: items[done]?.title ?? "" } },
      }),
    );
    measure("make notes", start);
    const first = created[0];
    if (first) {
      const notebook = useStore
        .getState()
        .notebooks.find((nb) => nb.folders.some((f) => f.notes.some((n) => n.id === first.id)));
      const section = notebook?.folders.find((f) => f.notes.some((n) => n.id === first.id));
      if (notebook && section)
        useStore
          .getState()
          .update({ activeNotebookId: notebook.id, activeFolderId: section.id, lastViewWasArchive: false });
    }
    summarise(created.length, useImportSession.getState());
  } catch (error) {
    notify({
      kind: "error",
      title: "importsFailedTitle",
      detail: failureText(error),
    });
  } finally {
    useImportSession.setState(idle());
  }
}
