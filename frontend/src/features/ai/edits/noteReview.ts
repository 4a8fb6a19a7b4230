// A review of a note by the AI: suggestions, each naming a line of the note as it is and its better
// text. A suggestion is applied as a proposed change of the note, reviewed like any other; one the
// user skips is remembered, and the next review leaves that text alone.
import type { OutgoingMessage } from "../client";
import { readChanges, sameLine } from "./proposedEdit";

interface ReviewItem {
  id: string;
  /** The note's lines the suggestion is about, as they were. */
  quote: string;
  proposed: string;
  reason?: string;
  status: "open" | "applied";
}

interface NoteReview {
  items: ReviewItem[];
  createdAt: number;
}

const MAX_ITEMS = 30;
const MAX_EXCLUSIONS = 200;

export function reviewRequest(lines: readonly string[], exclusions: readonly string[]): OutgoingMessage[] {
  const skip = exclusions.length
    ? `\n\nThe user chose to keep these texts as they are; suggest nothing about them:\n${exclusions.map((e) => `- ${e}`).join("\n")}`
    : "";
  return [
    {
      role: "system",
      content:
        "You review a note of the user in Tovrin, a note-taking application, for clarity, correctness and " +
        "spelling, in the note's language. Answer with one JSON object and nothing else, in this form: " +
        '{"items":[{"line":<number of the first line>,"quote":"<the lines exactly as given, without their ' +
        'numbers, joined by \\n>","proposed":"<their better text>","reason":"<why, in a few words>"}]}. ' +
        "Lines are given as their number, a colon and a space, then the text.",
    },
    { role: "user", content: `The note:\n${lines.map((t, i) => `${i + 1}: ${t}`).join("\n")}${skip}` },
  ];
}

/** The suggestions of an answer that name lines of the note and leave the skipped texts alone. */
export function parseReviewAnswer(
  answer: string,
  lines: readonly string[],
  exclusions: readonly string[],
  newId: () => string,
  sent: readonly string[] = lines,
): ReviewItem[] | null {
  const found = readChanges(answer, "items", "quote", lines, (c) => !exclusions.some((e) => sameLine(e, c.text)), sent);
  return (
    found?.slice(0, MAX_ITEMS).map((c) => ({
      id: newId(),
      quote: c.text,
      proposed: c.proposed,
      status: "open" as const,
      ...(c.reason ? { reason: c.reason } : {}),
    })) ?? null
  );
}

/** A stored review as far as it can be used: items with their texts (the entry is kept as it is). */
export function reviewOf(stored: unknown): NoteReview | null {
  const r = stored as { items?: unknown; createdAt?: unknown } | null;
  if (typeof r !== "object" || r === null || !Array.isArray(r.items)) return null;
  const items = r.items.filter(
    (i): i is ReviewItem =>
      typeof i === "object" &&
      i !== null &&
      typeof (i as ReviewItem).id === "string" &&
      typeof (i as ReviewItem).quote === "string" &&
      typeof (i as ReviewItem).proposed === "string",
  );
  return { items, createdAt: typeof r.createdAt === "number" ? r.createdAt : 0 };
}

type Reviews = Record<string, { items: unknown[] } & Record<string, unknown>>;

/** "Skip this": the suggestion leaves the review and its text joins the note's exclusions. */
export function skipSuggestion(
  reviews: Reviews,
  exclusions: Record<string, string[]>,
  noteId: string,
  itemId: string,
): { noteReviews: Reviews; noteReviewExclusions: Record<string, string[]> } | null {
  const review = reviewOf(reviews[noteId]);
  const item = review?.items.find((i) => i.id === itemId);
  if (!review || !item) return null;
  const kept = (exclusions[noteId] ?? []).filter((e) => !sameLine(e, item.quote));
  return {
    noteReviews: { ...reviews, [noteId]: { ...review, items: review.items.filter((i) => i.id !== itemId) } },
    noteReviewExclusions: { ...exclusions, [noteId]: [...kept, item.quote].slice(-MAX_EXCLUSIONS) },
  };
}

/** The suggestion marked applied (its change is then reviewed in the note). */
export function markApplied(reviews: Reviews, noteId: string, itemId: string): Reviews {
  const review = reviewOf(reviews[noteId]);
  if (!review) return reviews;
  return {
    ...reviews,
    [noteId]: { ...review, items: review.items.map((i) => (i.id === itemId ? { ...i, status: "applied" } : i)) },
  };
}
