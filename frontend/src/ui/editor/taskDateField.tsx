// The due dates of Tasks blocks in the interface's one date field: typed in the language's order,
// stepped with the arrow keys, and picked from its calendar (Alt+Down), as every form's dates are.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import type { DateFieldPort } from "../../blockeditor/types";
import { DateField } from "../../shared/DateTimeFields";

const WHOLE_DAY = /^\d{4}-\d{2}-\d{2}$/;

function DueDate({ value, label, commit }: { value: string; label: string; commit: (value: string) => void }) {
  const [shown, setShown] = useState(value);
  return (
    <DateField
      value={shown}
      label={label}
      onChange={(next) => {
        setShown(next);
        // A day typed halfway is the field's until it names one.
        if (next === "" || WHOLE_DAY.test(next)) commit(next);
      }}
    />
  );
}

export const taskDateField: DateFieldPort = {
  mount(host, value, label, commit) {
    const root = createRoot(host);
    root.render(<DueDate value={value} label={label} commit={commit} />);
    return () => root.unmount();
  },
};
