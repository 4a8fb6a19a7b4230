import { DateField, TimeField } from "../../shared/DateTimeFields";
import type { Translate } from "../../shared/i18n";

// A day and a time of day, as the reminder form and the snooze ask for them.
export function WhenFields(props: {
  names: [string, string];
  date: string;
  time: string;
  onChange(part: { date: string } | { time: string }): void;
  t: Translate;
}) {
  const { names, date, time, onChange, t } = props;
  return (
    <>
      <DateField name={names[0]} label={t("remindersFieldDate")} value={date} onChange={(d) => onChange({ date: d })} />
      <TimeField name={names[1]} label={t("remindersFieldTime")} value={time} onChange={(h) => onChange({ time: h })} />
    </>
  );
}
