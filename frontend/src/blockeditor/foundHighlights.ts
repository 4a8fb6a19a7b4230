// Shows found texts in the editor without selecting them: a selection would take the focus (and
// the next keystroke) from the find field. Text of blocks is painted as highlights; a field of a
// table or Tasks block, whose text sits in an input, is outlined instead.
import type { EditorView } from "prosemirror-view";
import type { TextMatch } from "./findText";

const HIT = "be-find-hit";
const CURRENT = "be-find-current";

function fieldElement(block: HTMLElement, field: string): HTMLElement | null {
  const [kind, a, b] = field.split(":");
  if (kind === "cell") return block.querySelectorAll<HTMLElement>("th, td")[Number(a)] ?? null;
  if (kind === "title") return block.querySelector<HTMLElement>(".be-tasks-title");
  if (kind === "task")
    return (
      block.querySelectorAll<HTMLElement>(".be-task-row")[Number(a)]?.querySelector<HTMLElement>(".be-task-title") ??
      null
    );
  if (kind === "step")
    return block.querySelector<HTMLElement>(`.be-step-text[data-task="${Number(a)}"][data-step="${Number(b)}"]`);
  return null;
}

function paint(name: string, ranges: Range[]): void {
  const registry = (globalThis.CSS as unknown as { highlights?: Map<string, unknown> } | undefined)?.highlights;
  const HighlightType = (globalThis as unknown as { Highlight?: new (...ranges: Range[]) => unknown }).Highlight;
  if (!registry || !HighlightType) return;
  if (ranges.length) registry.set(name, new HighlightType(...ranges));
  else registry.delete(name);
}

export function showFound(view: EditorView, matches: TextMatch[], current: number): void {
  for (const el of Array.from(view.dom.querySelectorAll(`.${HIT}, .${CURRENT}`))) el.classList.remove(HIT, CURRENT);
  const positions: number[] = [];
  view.state.doc.forEach((_node, pos) => positions.push(pos));
  const ranges: Range[] = [];
  let currentRange: Range | null = null;
  let currentTarget: Element | null = null;
  matches.forEach((m, i) => {
    const pos = positions[m.block];
    if (pos === undefined) return;
    if (m.field === "") {
      try {
        const start = view.domAtPos(pos + 1 + m.start);
        const end = view.domAtPos(pos + 1 + m.end);
        const range = document.createRange();
        range.setStart(start.node, start.offset);
        range.setEnd(end.node, end.offset);
        if (i === current) {
          currentRange = range;
          currentTarget = start.node instanceof Element ? start.node : start.node.parentElement;
        } else ranges.push(range);
      } catch {
        // A block the view has not drawn (yet) has nothing to paint.
      }
      return;
    }
    const block = view.nodeDOM(pos);
    const el = block instanceof HTMLElement ? fieldElement(block, m.field) : null;
    if (!el) return;
    el.classList.add(i === current ? CURRENT : HIT);
    if (i === current) currentTarget = el;
  });
  paint("find-match", ranges);
  paint("find-current", currentRange ? [currentRange] : []);
  (currentTarget as Element | null)?.scrollIntoView({ block: "nearest" });
}
