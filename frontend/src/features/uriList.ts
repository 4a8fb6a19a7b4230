// A dropped address list ("text/uri-list"): one address a line, lines starting with "#" are comments.
export function uriListLines(uriList: string): string[] {
  return uriList
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line && !line.startsWith("#"));
}

/** The local files the list names, as paths; an address that cannot be read is left out. */
export function uriListPaths(uriList: string): string[] {
  return uriListLines(uriList)
    .filter((line) => line.startsWith("file://"))
    .map((line) => {
      try {
        return decodeURIComponent(new URL(line).pathname);
      } catch {
        return "";
      }
    })
    .filter(Boolean);
}
