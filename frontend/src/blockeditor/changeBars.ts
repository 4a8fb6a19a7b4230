// Bars beside the lines changed since the note's checkpoint. Drawn as decorations, so the note's
// text and its undo history never see them; edits move them with their lines until they are set anew.
import { Plugin, PluginKey, type EditorState, type Transaction } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";
import type { BlockKind } from "./engineLoader";
import { readNoteHtml } from "./reader";
import { nodeNameOfKind, schema } from "./schema";

const changeBarsKey = new PluginKey<DecorationSet>("changeBars");

export function changeBarsPlugin(): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: changeBarsKey,
    state: {
      init: () => DecorationSet.empty,
      apply(tr, set, _old, state) {
        const lines = tr.getMeta(changeBarsKey) as number[] | undefined;
        if (!lines) return tr.docChanged ? set.map(tr.mapping, tr.doc) : set;
        const wanted = new Set(lines);
        const bars: Decoration[] = [];
        let line = 0;
        state.doc.forEach((node, pos) => {
          if (wanted.has(++line)) bars.push(Decoration.node(pos, pos + node.nodeSize, { class: "be-changed" }));
        });
        return DecorationSet.create(state.doc, bars);
      },
    },
    props: { decorations: (state) => changeBarsKey.getState(state) },
  });
}

/** Marks the lines (numbered from 1 in the drawn blocks) as changed; an empty list clears the bars. */
export function showChangeBars(state: EditorState, lines: number[]): Transaction {
  return state.tr.setMeta(changeBarsKey, lines).setMeta("addToHistory", false);
}

/** What a line is compared by: its kind and, for a line of text, its text. */
export function lineKey(kind: BlockKind, text: string): string {
  return `${kind}\u0000${schema.nodes[nodeNameOfKind(kind)].isTextblock ? text : ""}`;
}

/** The line keys of note HTML (a checkpoint's text). */
export function lineKeysOfHtml(html: string): string[] {
  return readNoteHtml(html).map((r) => lineKey(r.kind, r.text));
}
