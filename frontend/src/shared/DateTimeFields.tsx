// The date and time fields of every form: typed text in the language's order, the arrow keys step the
// part under the caret, and a month calendar opens from a button or Alt+Down, worked by the keyboard.
// Values go in and out in the kept forms ("YYYY-MM-DD", "HH:MM", "" for none); text that names no day
// or time is handed on as typed, so the form refuses it rather than saving something else.
import { useEffect, useLayoutEffect, useRef, useId, useState, type ChangeEvent, type KeyboardEvent } from "react";
import {
  dateFieldPattern,
  dateFieldText,
  dateOfDay,
  partAt,
  partRanges,
  readDateField,
  readTimeField,
  stepDay,
  stepTime,
  timeFieldText,
} from "./dateFields";
import { firstWeekday, showDate, useDateLook, type DateLook } from "./dates";
import { useT } from "./i18n";
import "./dateTimeFields.css";
import { localDayKey } from "../library/dayKeys";

interface FieldProps {
  value: string;
  onChange: (value: string) => void;
  /** The field's name, shown in it while it is empty and read by screen readers. */
  label: string;
  name?: string;
  autoFocus?: boolean;
}

interface Kind {
  show: (value: string, look: DateLook) => string;
  read: (text: string, look: DateLook) => string | null;
  step: (value: string, part: number, by: number, look: DateLook) => string;
}

const DATE: Kind = {
  show: (value, look) => dateFieldText(value, look.language),
  read: (text, look) => readDateField(text, look.language),
  step: (value, part, by, look) => stepDay(value, part, by, look.language, new Date()),
};

const TIME: Kind = {
  show: timeFieldText,
  read: (text, look) => readTimeField(text, look.language),
  step: (value, part, by) => stepTime(value, part, by, new Date()),
};

// The typed text a field keeps while the person edits it, and what it hands on.
function useFieldText(kind: Kind, props: FieldProps, look: DateLook) {
  const { value, onChange } = props;
  const [text, setText] = useState(() => kind.show(value, look));
  const [invalid, setInvalid] = useState(false);
  const select = useRef<number | null>(null);
  const input = useRef<HTMLInputElement>(null);

  // A value set from outside (a form emptied, another reminder chosen) replaces the text.
  useEffect(() => {
    const read = kind.read(text, look);
    if (read === value || (read === null && value === text)) return;
    setText(kind.show(value, look));
    setInvalid(false);
    // Only outside changes of the value or the look matter here, not every keystroke.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [value, look]);

  useLayoutEffect(() => {
    const part = select.current;
    select.current = null;
    const field = input.current;
    if (part === null || !field) return;
    const range = partRanges(field.value)[part];
    if (range) field.setSelectionRange(range[0], range[1]);
  });

  const type = (next: string) => {
    setText(next);
    setInvalid(false);
    const read = kind.read(next, look);
    onChange(read === null ? next : read);
  };

  // Writes what was typed in the field's own form once the person is done with it.
  const settle = () => {
    const read = kind.read(text, look);
    setInvalid(read === null);
    if (read) setText(kind.show(read, look));
  };

  const put = (next: string, part: number | null) => {
    select.current = part;
    setText(kind.show(next, look));
    setInvalid(false);
    onChange(next);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if ((e.key === "ArrowUp" || e.key === "ArrowDown") && !e.altKey && !e.ctrlKey && !e.metaKey) {
      const current = kind.read(text, look);
      if (current === null) return;
      e.preventDefault();
      const part = current === "" ? 0 : partAt(text, e.currentTarget.selectionStart ?? 0);
      put(kind.step(current, part, e.key === "ArrowUp" ? 1 : -1, look), part);
    } else if (e.key === "Enter") {
      settle();
    }
  };

  // What both fields' inputs share.
  const inputProps = {
    ref: input,
    className: "text-input dt-input",
    name: props.name,
    inputMode: "numeric" as const,
    autoComplete: "off",
    spellCheck: false,
    autoFocus: props.autoFocus,
    "aria-label": props.label,
    "aria-invalid": invalid || undefined,
    value: text,
    onChange: (e: ChangeEvent<HTMLInputElement>) => type(e.target.value),
    onBlur: settle,
  };

  return { text, input, inputProps, invalid, settle, put, onKeyDown };
}

export function TimeField(props: FieldProps) {
  const look = useDateLook();
  const t = useT();
  const field = useFieldText(TIME, props, look);
  return (
    <span className="dt-field" data-field="time">
      <input
        {...field.inputProps}
        placeholder={`${props.label} · ${t("timeFieldPattern")}`}
        onKeyDown={field.onKeyDown}
      />
    </span>
  );
}

export function DateField(props: FieldProps) {
  const look = useDateLook();
  const t = useT();
  const field = useFieldText(DATE, props, look);
  const [open, setOpen] = useState(false);
  const hintId = useId();
  const wrapper = useRef<HTMLSpanElement>(null);
  const pattern = dateFieldPattern(look.language, {
    year: t("dateFieldYear"),
    month: t("dateFieldMonth"),
    day: t("dateFieldDay"),
  });

  // A press anywhere outside the field and its calendar closes the calendar.
  useEffect(() => {
    if (!open) return;
    const away = (e: MouseEvent) => {
      if (!wrapper.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", away);
    return () => document.removeEventListener("mousedown", away);
  }, [open]);

  const close = () => {
    setOpen(false);
    field.input.current?.focus();
  };

  return (
    <span className="dt-field" data-field="date" ref={wrapper}>
      <input
        {...field.inputProps}
        aria-haspopup="dialog"
        aria-expanded={open}
        placeholder={`${props.label} · ${pattern}`}
        onKeyDown={(e) => {
          if (e.altKey && e.key === "ArrowDown") {
            e.preventDefault();
            field.settle();
            setOpen(true);
          } else {
            field.onKeyDown(e);
          }
        }}
        aria-describedby={field.invalid ? hintId : undefined}
      />
      {/* A date the field cannot read is answered with the form it reads. */}
      {field.invalid && !open && (
        <span className="dt-hint" id={hintId} role="status">
          {t("dateFieldWants", { pattern })}
        </span>
      )}
      <button
        type="button"
        className="icon-button dt-open"
        aria-label={t("dateFieldCalendar")}
        aria-expanded={open}
        tabIndex={-1}
        onClick={() => (open ? close() : setOpen(true))}
      >
        <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
          <rect x="2.5" y="3.5" width="11" height="10" rx="1.5" fill="none" stroke="currentColor" />
          <path d="M2.5 6.5h11M5.5 2v3M10.5 2v3" fill="none" stroke="currentColor" />
        </svg>
      </button>
      {open && (
        <MonthCalendar
          value={readDateField(field.text, look.language) || props.value}
          look={look}
          onPick={(day) => {
            field.put(day, null);
            close();
          }}
          onClose={close}
        />
      )}
    </span>
  );
}

function Chevron({ back }: { back: boolean }) {
  return (
    <svg className={back ? "dt-chevron back" : "dt-chevron"} width="16" height="16" viewBox="0 0 16 16" aria-hidden>
      <path d="M6 4l4 4-4 4" fill="none" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" />
    </svg>
  );
}

const addDays = (date: Date, days: number) => new Date(date.getFullYear(), date.getMonth(), date.getDate() + days);
const addMonths = (date: Date, months: number) => {
  const last = new Date(date.getFullYear(), date.getMonth() + months + 1, 0).getDate();
  return new Date(date.getFullYear(), date.getMonth() + months, Math.min(date.getDate(), last));
};

/** A month of days: arrows move by day and week, Page Up/Down by month (with Shift by year), Enter picks. */
function MonthCalendar({
  value,
  look,
  onPick,
  onClose,
}: {
  value: string;
  look: DateLook;
  onPick: (day: string) => void;
  onClose: () => void;
}) {
  const t = useT();
  const [focus, setFocus] = useState(() => dateOfDay(value) ?? new Date());
  const grid = useRef<HTMLDivElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const [above, setAbove] = useState(false);
  const today = localDayKey(new Date());

  // Opens upwards where the window ends below the field.
  useLayoutEffect(() => {
    const own = box.current?.getBoundingClientRect();
    const field = box.current?.parentElement?.getBoundingClientRect();
    if (own && field && own.bottom > window.innerHeight - 4 && field.top - own.height - 4 >= 4) setAbove(true);
  }, []);
  const rtl = look.language === "ar";

  useLayoutEffect(() => {
    grid.current?.querySelector<HTMLElement>('[tabindex="0"]')?.focus();
  }, [focus]);

  const first = new Date(focus.getFullYear(), focus.getMonth(), 1);
  const lead = (first.getDay() - firstWeekday(look.language) + 7) % 7;
  const days = Array.from({ length: 42 }, (_, i) => addDays(first, i - lead));
  const weeks = Array.from({ length: 6 }, (_, w) => days.slice(w * 7, w * 7 + 7));
  const chosen = localDayKey(focus);

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const sideways = rtl ? -1 : 1;
    const moves: Record<string, () => Date> = {
      ArrowRight: () => addDays(focus, sideways),
      ArrowLeft: () => addDays(focus, -sideways),
      ArrowDown: () => addDays(focus, 7),
      ArrowUp: () => addDays(focus, -7),
      PageDown: () => addMonths(focus, e.shiftKey ? 12 : 1),
      PageUp: () => addMonths(focus, e.shiftKey ? -12 : -1),
      Home: () => addDays(focus, -((focus.getDay() - firstWeekday(look.language) + 7) % 7)),
      End: () => addDays(focus, 6 - ((focus.getDay() - firstWeekday(look.language) + 7) % 7)),
    };
    if (moves[e.key]) {
      e.preventDefault();
      setFocus(moves[e.key]());
    } else if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      onPick(chosen);
    } else if (e.key === "Escape" || e.key === "Tab") {
      // Closes the calendar only, not the dialog it opened in, and gives the focus back to the field.
      e.preventDefault();
      e.stopPropagation();
      onClose();
    }
  };

  return (
    <div
      ref={box}
      className={above ? "dt-calendar above" : "dt-calendar"}
      // The interface's direction, whatever the text around the field (an English task in Arabic):
      // the arrow keys and the week follow it.
      dir={rtl ? "rtl" : "ltr"}
      role="dialog"
      aria-label={t("dateFieldCalendar")}
      onKeyDown={onKeyDown}
    >
      <div className="dt-calendar-head">
        <button
          type="button"
          className="icon-button"
          tabIndex={-1}
          aria-label={t("previousMonth")}
          onClick={() => setFocus(addMonths(focus, -1))}
        >
          <Chevron back />
        </button>
        <span className="dt-calendar-title" aria-live="polite">
          {showDate(first, "monthYear", look)}
        </span>
        <button
          type="button"
          className="icon-button"
          tabIndex={-1}
          aria-label={t("nextMonth")}
          onClick={() => setFocus(addMonths(focus, 1))}
        >
          <Chevron back={false} />
        </button>
      </div>
      <div className="dt-calendar-grid" role="grid" ref={grid}>
        <div role="row" className="dt-calendar-row">
          {weeks[0].map((d) => (
            <span key={d.getDay()} role="columnheader" className="dt-weekday" title={showDate(d, "weekday", look)}>
              {showDate(d, "narrowWeekday", look)}
            </span>
          ))}
        </div>
        {weeks.map((week) => (
          <div role="row" className="dt-calendar-row" key={localDayKey(week[0])}>
            {week.map((d) => {
              const day = localDayKey(d);
              const classes = ["dt-day"];
              if (d.getMonth() !== focus.getMonth()) classes.push("outside");
              if (day === today) classes.push("today");
              if (day === value) classes.push("picked");
              return (
                <button
                  key={day}
                  type="button"
                  role="gridcell"
                  className={classes.join(" ")}
                  data-day={day}
                  tabIndex={day === chosen ? 0 : -1}
                  aria-selected={day === value}
                  aria-label={showDate(d, "date", look)}
                  onClick={() => onPick(day)}
                >
                  {d.getDate()}
                </button>
              );
            })}
          </div>
        ))}
      </div>
      <div className="dt-calendar-foot">
        <button type="button" className="button small" tabIndex={-1} onClick={() => onPick(today)}>
          {t("today")}
        </button>
      </div>
    </div>
  );
}
