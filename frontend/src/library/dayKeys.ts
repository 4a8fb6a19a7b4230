// The "YYYY-MM-DD" key of a day. The local one is the day the user sees (backups, reminders,
// groups by day, date fields); the UTC one names a note's day folder, as notes were always filed.

const pad = (n: number) => String(n).padStart(2, "0");

export function localDayKey(date = new Date()): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export function utcDayKey(time: number): string {
  return new Date(time).toISOString().slice(0, 10);
}
