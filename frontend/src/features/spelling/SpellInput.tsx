// A single-line field with spelling: misspelt words are underlined on a layer laid exactly over the
// field's text (an input cannot style parts of its text), and the field's context menu on such a
// word offers the suggestions and "add to dictionary".
import {
  forwardRef,
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useRef,
  useState,
  type InputHTMLAttributes,
} from "react";
import { useStore } from "../../store";
import { translate } from "../../strings";
import { useOverlays, type MenuItem } from "../../shared/overlays";
import { textMenu } from "../../shared/textMenu";
import { addToDictionary, sendCustomWordsOnce, spellingService } from "./editorSpelling";
import { rangeAt, replaceRange, watchFieldSpelling, type FieldSpelling } from "./fieldSpelling";
import type { TextRange } from "./spellChecker";
import "./spelling.css";

type Props = Omit<InputHTMLAttributes<HTMLInputElement>, "value"> & {
  value: string;
  /** A suggestion was chosen: the whole new text. */
  onReplace(value: string): void;
};

// The layer copies what places the text inside the field.
const COPIED = [
  "fontFamily",
  "fontSize",
  "fontWeight",
  "fontStyle",
  "letterSpacing",
  "wordSpacing",
  "lineHeight",
  "textAlign",
  "direction",
  "paddingTop",
  "paddingRight",
  "paddingBottom",
  "paddingLeft",
  "borderTopWidth",
  "borderRightWidth",
  "borderBottomWidth",
  "borderLeftWidth",
  "textIndent",
  "boxSizing",
] as const;

export const SpellInput = forwardRef<HTMLInputElement, Props>(function SpellInput(
  { value, onReplace, onScroll, onContextMenu, ...rest },
  ref,
) {
  const input = useRef<HTMLInputElement>(null);
  const layer = useRef<HTMLSpanElement>(null);
  const text = useRef<HTMLSpanElement>(null);
  useImperativeHandle(ref, () => input.current!);
  const enabled = useStore((s) => s.spellcheckEnabled);
  const languages = useStore((s) => s.spellcheckLanguages);
  const [version, setVersion] = useState(() => spellingService.version());
  const [marks, setMarks] = useState<{ ranges: TextRange[]; text: string }>({ ranges: [], text: "" });
  const watcher = useRef<FieldSpelling | null>(null);

  useEffect(() => {
    sendCustomWordsOnce();
    const stop = spellingService.onVersion(() => setVersion(spellingService.version()));
    watcher.current = watchFieldSpelling(spellingService, (ranges, checked) => setMarks({ ranges, text: checked }));
    return () => {
      stop();
      watcher.current?.destroy();
      watcher.current = null;
    };
  }, []);
  useEffect(() => watcher.current?.changed(value), [value, enabled, languages, version]);

  // Marks of an older text are not shown: they would sit on the wrong letters.
  const ranges = enabled && marks.text === value ? marks.ranges : [];

  const place = () => {
    const field = input.current;
    const over = layer.current;
    if (!field || !over || !text.current) return;
    const style = getComputedStyle(field);
    for (const key of COPIED) over.style[key] = style[key];
    over.style.top = `${field.offsetTop}px`;
    over.style.left = `${field.offsetLeft}px`;
    over.style.width = `${field.offsetWidth}px`;
    over.style.height = `${field.offsetHeight}px`;
    text.current.style.transform = `translateX(${-field.scrollLeft}px)`;
  };
  useLayoutEffect(place);

  const menu = (e: React.MouseEvent<HTMLInputElement>) => {
    onContextMenu?.(e);
    if (e.defaultPrevented || !enabled || !text.current) return;
    const hit = Array.from(text.current.querySelectorAll<HTMLElement>(".spell-miss")).find((span) =>
      Array.from(span.getClientRects()).some(
        (r) => e.clientX >= r.left && e.clientX <= r.right && e.clientY >= r.top && e.clientY <= r.bottom,
      ),
    );
    const range = hit ? rangeAt(ranges, Number(hit.dataset.start)) : null;
    if (!range) return;
    e.preventDefault();
    const word = value.slice(range.start, range.end);
    const { clientX, clientY } = e;
    const t = (key: "spellingAddToDictionary" | "spellingNoSuggestions") =>
      translate(useStore.getState().language, key);
    void spellingService.suggest(word).then((suggestions) => {
      const choose = (replacement: string) => () => {
        const next = replaceRange(value, range, replacement);
        onReplace(next.text);
        const field = input.current;
        field?.focus();
        requestAnimationFrame(() => field?.setSelectionRange(next.caret, next.caret));
      };
      const items: MenuItem[] = suggestions.length
        ? suggestions.slice(0, 8).map((s) => ({ label: s, action: choose(s) }))
        : [{ label: t("spellingNoSuggestions"), disabled: true }];
      items.push(
        { separator: true, label: "" },
        { label: t("spellingAddToDictionary"), action: () => addToDictionary(word) },
      );
      // The field's own text menu stays under the suggestions, as it does in a note.
      if (input.current) items.push({ separator: true, label: "" }, ...textMenu(input.current));
      useOverlays.getState().openMenu(clientX, clientY, items);
    });
  };

  const pieces: React.ReactNode[] = [];
  let at = 0;
  for (const r of ranges) {
    if (r.start < at || r.end > value.length) continue;
    pieces.push(value.slice(at, r.start));
    pieces.push(
      <span key={r.start} className="spell-miss" data-start={r.start}>
        {value.slice(r.start, r.end)}
      </span>,
    );
    at = r.end;
  }
  pieces.push(value.slice(at));

  return (
    <span className="spell-field">
      <input
        ref={input}
        value={value}
        spellCheck={false}
        {...rest}
        onContextMenu={menu}
        onScroll={(e) => {
          place();
          onScroll?.(e);
        }}
        onSelect={place}
        onKeyUp={place}
      />
      {ranges.length > 0 && (
        <span className="spell-layer" ref={layer} aria-hidden="true" dir={rest.dir}>
          <span className="spell-text" ref={text}>
            {pieces}
          </span>
        </span>
      )}
    </span>
  );
});
