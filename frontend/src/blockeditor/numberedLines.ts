// Where each of a note's blocks falls among its numbered lines, as reminders and line links count
// them (every block but a video), kept in step with the engine's changes: the line of the caret's
// block then costs that block, not a pass over a long note.
import { BlockKind, type BlockDocument } from "./engineLoader";

interface NumberedLines {
  /** The numbered line of the block at index `index` of the engine; null for a video, which has none. */
  lineAt(index: number): number | null;
  /** Stops following the document's changes. */
  dispose(): void;
}

/** How many entries of the ascending `list` are below `value`. */
function countBelow(list: number[], value: number): number {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (list[mid] < value) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

export function numberedLines(doc: BlockDocument): NumberedLines {
  // The indexes of the note's videos, ascending: few in any note, so a change moves few of them.
  let videos: number[] = [];
  const videosIn = (from: number, to: number, into: number[]) => {
    for (let i = from; i < to; i++) if (doc.block_kind(i) === BlockKind.Video) into.push(i);
  };
  videosIn(0, doc.block_count(), videos);
  const stop = doc.listen(({ from, removed, inserted }) => {
    const kept = videos.slice(0, countBelow(videos, from));
    videosIn(from, from + inserted, kept);
    for (let v = countBelow(videos, from + removed); v < videos.length; v++) kept.push(videos[v] + inserted - removed);
    videos = kept;
  });
  return {
    lineAt(index) {
      const before = countBelow(videos, index);
      return videos[before] === index ? null : index + 1 - before;
    },
    dispose: stop,
  };
}
