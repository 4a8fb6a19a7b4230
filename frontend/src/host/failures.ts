// How the page reads a failure text of the core: a missing file or folder, a name clash, or
// anything else (shown or logged unchanged).
type FailureClass = "missing" | "clash" | "other";

// Whole error numbers only: a plain "os error 2" test would also take "os error 28" (disk full)
// for a missing file. ENOTDIR (20) is this system's "path not found".
const MISSING_CODE = /os error (2|3|20)(?!\d)/;
const MISSING_TEXTS = ["cannot find the file specified", "cannot find the path specified"];

export function failureText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

export function classifyFailure(error: unknown): FailureClass {
  const text = failureText(error);
  if (MISSING_CODE.test(text) || MISSING_TEXTS.some((mark) => text.includes(mark))) return "missing";
  if (/already exists/i.test(text)) return "clash";
  return "other";
}

export const isMissingFailure = (error: unknown): boolean => classifyFailure(error) === "missing";

// The system's error number helps the log, not the user: "(os error 1)" is dropped from what is shown.
const OS_CODE = /\s*\(os error \d+\)/g;

export function shownFailureText(text: string): string {
  return text.replace(OS_CODE, "");
}
