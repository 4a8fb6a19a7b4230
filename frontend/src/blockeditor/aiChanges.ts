// Proposed changes shown over the note without changing it: the affected blocks struck through,
// the new text marked beneath them with its accept and reject buttons. Taking a change replaces
// the blocks in one transaction, so that undo takes it back as one step.
import type { Node as PmNode } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";
import { BlockKind } from "./engineLoader";
import { posOfIndex } from "./engineSync";
import { nodeOfRecord, recordOfNode } from "./pmConvert";
import { readNoteHtml } from "./reader";
import { schema } from "./schema";

export interface AiChangeMarker {
  id: string;
  /** The affected blocks, by index: [from, to). */
  from: number;
  to: number;
  /** The new text as note HTML made by the text converter; empty when the blocks go. */
  html: string;
  reason?: string;
  /** What accepting the change costs that its text does not show (links it drops). */
  warning?: string;
  current: boolean;
}

export interface AiChangeLabels {
  accept: string;
  reject: string;
  removed: string;
  details: boolean;
}

interface Shown {
  markers: AiChangeMarker[];
  labels: AiChangeLabels;
  act: (id: string, action: "accept" | "reject") => void;
}

const aiChangesKey = new PluginKey<DecorationSet>("aiChanges");

function widget(marker: AiChangeMarker, shown: Shown): HTMLElement {
  const box = document.createElement("div");
  box.className = marker.current ? "be-ai-new be-ai-current" : "be-ai-new";
  box.contentEditable = "false";
  box.dataset.aiChange = marker.id;
  const body = document.createElement("div");
  body.className = "be-ai-text";
  // The proposed text takes its own direction, as each line of the note does.
  body.dir = "auto";
  // The HTML comes from the text converter, which escapes every text it is given.
  if (marker.html) body.innerHTML = marker.html;
  else body.textContent = shown.labels.removed;
  box.append(body);
  if (marker.warning) {
    const warning = document.createElement("div");
    warning.className = "be-ai-warning";
    warning.setAttribute("role", "note");
    warning.textContent = marker.warning;
    box.append(warning);
  }
  if (shown.labels.details && marker.reason) {
    const reason = document.createElement("div");
    reason.className = "be-ai-reason";
    reason.dir = "auto";
    reason.textContent = marker.reason;
    box.append(reason);
  }
  const bar = document.createElement("div");
  bar.className = "be-ai-actions";
  for (const action of ["accept", "reject"] as const) {
    const button = document.createElement("button");
    button.type = "button";
    button.className = `be-ai-${action}`;
    button.textContent = shown.labels[action];
    // The editor keeps its selection: the press acts on the change, not on the text.
    button.addEventListener("mousedown", (event) => event.preventDefault());
    button.addEventListener("click", () => shown.act(marker.id, action));
    bar.append(button);
  }
  box.append(bar);
  return box;
}

function decorate(doc: PmNode, shown: Shown): DecorationSet {
  const decorations: Decoration[] = [];
  for (const marker of shown.markers) {
    if (marker.from < 0 || marker.to > doc.childCount || marker.from >= marker.to) continue;
    for (let i = marker.from; i < marker.to; i++) {
      const pos = posOfIndex(doc, i);
      const cls = marker.current ? "be-ai-old be-ai-current" : "be-ai-old";
      decorations.push(Decoration.node(pos, pos + doc.child(i).nodeSize, { class: cls, "data-ai-change": marker.id }));
    }
    decorations.push(
      Decoration.widget(posOfIndex(doc, marker.to), () => widget(marker, shown), {
        side: -1,
        key: `${marker.id}:${marker.current}:${shown.labels.details}:${marker.warning ?? ""}:${marker.html}`,
        ignoreSelection: true,
        stopEvent: () => true,
      }),
    );
  }
  return DecorationSet.create(doc, decorations);
}

export function aiChangesPlugin(): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: aiChangesKey,
    state: {
      init: () => DecorationSet.empty,
      apply(tr, set, _old, state) {
        const shown = tr.getMeta(aiChangesKey) as Shown | undefined;
        if (shown) return decorate(state.doc, shown);
        return tr.docChanged ? set.map(tr.mapping, tr.doc) : set;
      },
    },
    props: { decorations: (state) => aiChangesKey.getState(state) },
  });
}

export function showAiChanges(
  state: EditorState,
  markers: AiChangeMarker[],
  labels: AiChangeLabels,
  act: Shown["act"],
): Transaction {
  return state.tr.setMeta(aiChangesKey, { markers, labels, act }).setMeta("addToHistory", false);
}

/**
 * Replaces blocks [from, to) by the blocks of note HTML. When as many blocks come as go and the new
 * ones are plain paragraphs, each keeps the kind, indent and id of the line it replaces, so a list
 * item rewritten stays a list item and links to the line keep working.
 */
export function replaceBlocks(state: EditorState, from: number, to: number, html: string): Transaction | null {
  const doc = state.doc;
  if (from < 0 || to > doc.childCount || from >= to) return null;
  const oldNodes = Array.from({ length: to - from }, (_, i) => doc.child(from + i));
  const old = oldNodes.map(recordOfNode);
  let records = html ? readNoteHtml(html) : [];
  const sameShape = records.length === old.length;
  const plain = records.every((r) => r.kind === BlockKind.Paragraph);
  records = records.map((r, i) =>
    sameShape
      ? plain && oldNodes[i].isTextblock
        ? { ...old[i], text: r.text, marks: oldNodes[i].type.spec.code ? [] : r.marks }
        : { ...r, id: old[i].id }
      : { ...r, id: 0 },
  );
  let nodes = records.map(nodeOfRecord);
  // A note always keeps one block.
  if (nodes.length === 0 && from === 0 && to === doc.childCount) nodes = [schema.nodes.paragraph.create()];
  return state.tr.replaceWith(posOfIndex(doc, from), posOfIndex(doc, to), nodes);
}
