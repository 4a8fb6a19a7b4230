// The names of a note's versions in its history: the moment each was saved, to the minute; versions
// saved within one minute show their seconds, and those saved within one second are numbered in
// the list's order, so that no two read alike.
import { showDate, type DateLook } from "../../shared/dates";

export function versionLabels(savedAt: number[], look: DateLook): string[] {
  const count = (labels: string[], label: string) => labels.filter((l) => l === label).length;
  const minutes = savedAt.map((at) => showDate(at, "dateTime", look));
  const labels = savedAt.map((at, i) =>
    count(minutes, minutes[i]) > 1 ? showDate(at, "dateTimeSeconds", look) : minutes[i],
  );
  return labels.map((label, i) =>
    count(labels, label) > 1 ? `${label} (${count(labels.slice(0, i + 1), label)})` : label,
  );
}
