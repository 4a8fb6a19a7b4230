// The keys and pointer of a list of choices under a field (the command palette, Find in all notes):
// Up and Down move the highlight round the list, the pointer highlights what it passes over, and a
// click takes a row without taking the keyboard from the field.
import { useEffect, useRef, type Dispatch, type SetStateAction } from "react";

/** Moves the highlight of a list of `count` rows on Up or Down, going round at either end; answers
 * whether the key was one of them (its default is then prevented). */
export function moveHighlight(
  e: { key: string; preventDefault(): void },
  count: number,
  setSelected: Dispatch<SetStateAction<number>>,
): boolean {
  if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return false;
  e.preventDefault();
  const step = e.key === "ArrowDown" ? 1 : -1;
  if (count) setSelected((i) => (i + step + count) % count);
  return true;
}

/** The props of one row of such a list: kept in sight while highlighted, highlighted under the
 * pointer, taken with a click that leaves the keyboard in the field. */
export function useOptionRow(selected: boolean, onTake: () => void, onHover: () => void) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (selected) ref.current?.scrollIntoView({ block: "nearest" });
  }, [selected]);
  return {
    ref,
    role: "option",
    "aria-selected": selected,
    onMouseDown: (e: React.MouseEvent) => e.preventDefault(),
    onClick: onTake,
    onMouseMove: onHover,
  } as const;
}
