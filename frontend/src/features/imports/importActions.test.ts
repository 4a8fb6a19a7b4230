// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";

const chosen = vi.hoisted(() => ({ paths: [] as string[][], files: [] as string[][] }));
vi.mock("./importSession", () => ({ importBusy: () => false, runImport: async () => undefined }));
vi.mock("./importSources", async (original) => ({
  ...(await original<typeof import("./importSources")>()),
  droppedPathsSelection: async (paths: string[]) => {
    chosen.paths.push(paths);
    return null;
  },
  droppedFilesSelection: (files: File[]) => {
    chosen.files.push(files.map((f) => f.name));
    return { candidates: [], skipped: [], skippedCount: 0, truncated: false };
  },
}));

import { importDrop } from "./importActions";

// A drop from the file manager as the web view hands it: the files, and their addresses.
function drop(names: string[]): DataTransfer {
  const files = names.map((name) => new File(["x"], name));
  const uris = names.map((name) => `file:///home/u/${encodeURIComponent(name)}`);
  return {
    items: files.map((f) => ({ kind: "file", getAsFile: () => f, webkitGetAsEntry: () => null })),
    files,
    getData: (type: string) => (type === "text/uri-list" ? uris.join("\r\n") : ""),
  } as unknown as DataTransfer;
}

describe("files dropped on the page", () => {
  it.each([
    ["a notebook's table of contents goes by its path", ["Work Book.onetoc2", "notes.md"], "paths"],
    ["sections and pages go by their files", ["Work.one", "notes.md"], "files"],
  ])("%s", async (_name, names, way) => {
    chosen.paths.length = 0;
    chosen.files.length = 0;
    importDrop(drop(names));
    await vi.waitFor(() => expect(chosen.paths.length + chosen.files.length).toBe(1));
    expect(way === "paths" ? chosen.paths : chosen.files).toEqual([
      way === "paths" ? names.map((n) => `/home/u/${n}`) : names,
    ]);
  });
});
