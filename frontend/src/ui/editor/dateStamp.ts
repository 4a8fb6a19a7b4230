// The texts "Insert date", "Insert time" and "Insert date & time" type into a note. The date
// pattern is the user's: yyyy, yy, mm, m, dd, d stand for the year, month and day, ddd and dddd
// for the short and long weekday name; anything else is copied as written.
type TimeFormat = "12h" | "24h";

const pad = (n: number) => String(n).padStart(2, "0");

export function formatDate(date: Date, pattern: string, locale: string): string {
  const weekday = (style: "short" | "long") => new Intl.DateTimeFormat(locale, { weekday: style }).format(date);
  return pattern.replace(/yyyy|yy|dddd|ddd|dd|d|mm|m/g, (token) => {
    switch (token) {
      case "yyyy":
        return String(date.getFullYear());
      case "yy":
        return pad(date.getFullYear() % 100);
      case "mm":
        return pad(date.getMonth() + 1);
      case "m":
        return String(date.getMonth() + 1);
      case "dd":
        return pad(date.getDate());
      case "d":
        return String(date.getDate());
      case "ddd":
        return weekday("short");
      default:
        return weekday("long");
    }
  });
}

export function formatTime(date: Date, format: TimeFormat): string {
  const minutes = pad(date.getMinutes());
  if (format === "24h") return `${pad(date.getHours())}:${minutes}`;
  const hours = date.getHours() % 12 || 12;
  return `${hours}:${minutes} ${date.getHours() < 12 ? "AM" : "PM"}`;
}
