// Copying a link to the line the caret is on, written "[Note title#N]" as the editor follows it;
// the link copied last is kept, with the line's text.
import type { StoredLine } from "../../blockeditor/storedNotes";
import { writeText } from "../../host/clipboard";
import { currentT } from "../../shared/i18n";
import { toast } from "../../shared/overlays";
import { LOCAL_KEYS, writeLocal, type CopiedLineLink } from "../../store/localKeys";
import { cutText } from "../../blockeditor/cutText";

const LONGEST_LINE_TEXT = 120;

/** A line's text as the kept record holds it: trimmed, cut at 120 characters with "…". */
export function keptLineText(text: string): string {
  const trimmed = text.replace(/\s+/g, " ").trim();
  return trimmed.length > LONGEST_LINE_TEXT ? `${cutText(trimmed, LONGEST_LINE_TEXT - 1)}…` : trimmed;
}

/** The link to line `line` of the note `noteId` titled `title`. */
export function lineLinkRecord(
  noteId: string,
  title: string,
  line: number,
  lineText: string,
  now = Date.now(),
): CopiedLineLink {
  return {
    address: `[${title}#${line}]`,
    href: `pemro://note/${encodeURIComponent(noteId)}#line-${line}`,
    noteTitle: title,
    line,
    lineText: keptLineText(lineText),
    copiedAt: now,
  };
}

/** Copies the link to `line` of the note `noteId` titled `title`, and keeps it as the one copied last. */
export async function copyLineLink(noteId: string, title: string, line: StoredLine): Promise<boolean> {
  const t = currentT();
  // A title with brackets or "#" could not be followed back; its link is refused rather than broken.
  if (!title.trim() || /[[\]#\n]/.test(title)) {
    toast(t("lineLinkTitleUnusable"), { tone: "warning" });
    return false;
  }
  // The line's label is its text (a long one already cut short), or what it holds ("Table 3").
  const record = lineLinkRecord(noteId, title.trim(), line.line, line.label);
  try {
    await writeText(record.address);
  } catch (error) {
    console.error("Could not copy the line's link:", error);
    toast(t("lineLinkCopyFailed"), { tone: "error" });
    return false;
  }
  writeLocal(LOCAL_KEYS.lastCopiedParagraphLink, record);
  toast(t("lineLinkCopied", { address: record.address }));
  return true;
}
