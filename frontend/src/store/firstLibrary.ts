// The library of a first start: one notebook with one short guide note.
import { newId } from "../library/ids";
import type { HubState, Notebook, NotebookType } from "./types";

export const GETTING_STARTED_HTML = [
  "<p>Welcome. Tovrin keeps your notes in notebooks, and each notebook in sections.</p>",
  "<p>Every note is a file in the Tovrin folder of your Documents, so your notes stay yours.</p>",
  "<ul><li><p>Press Ctrl+N for a new note.</p></li><li><p>Press Ctrl+F to find and replace words in a note.</p></li>",
  "<li><p>Press Ctrl+S to keep a version you can go back to.</p></li></ul>",
  '<p>New here? Click a link for a short guide: <a href="pemro://guide/tour">show me around</a>, ',
  '<a href="pemro://guide/new-note">write a note</a>, <a href="pemro://guide/search">find a note</a>, ',
  '<a href="pemro://guide/import">bring notes in</a>, or <a href="pemro://guide/onenote-import">import from OneNote</a>.</p>',
  "<p>Tovrin saves as you type. Delete this note whenever you like.</p>",
].join("");

export const FIRST_NOTEBOOK_TYPES: NotebookType[] = [
  {
    id: "marketing-tools",
    name: "Marketing Tools",
    description: "Tools and software used for marketing",
    assignedNotebookIds: [],
  },
  {
    id: "target-audience",
    name: "Target Audience",
    description: "Customer avatars and demographics",
    assignedNotebookIds: [],
  },
  { id: "competitors", name: "Competitors", description: "Competitor analysis and research", assignedNotebookIds: [] },
];

export function emptyHub(): HubState {
  return {
    activeProfileId: null,
    skipCount: 0,
    dontShowAgain: false,
    mutedNoteIds: [],
    researchOnIds: [],
    researchMeta: {},
    aiItems: [],
  };
}

export function firstLibrary(now = Date.now()) {
  const notebookId = newId();
  const folderId = newId();
  const noteId = newId();
  const notebook: Notebook = {
    id: notebookId,
    name: "Getting Started",
    createdAt: now,
    updatedAt: now,
    folders: [
      {
        id: folderId,
        name: "Start here",
        notes: [
          {
            id: noteId,
            title: "Getting Started with Tovrin",
            titleSource: "manual",
            content: GETTING_STARTED_HTML,
            includeInAiContext: true,
            titleDirection: "ltr",
            createdAt: now,
            updatedAt: now,
          },
        ],
      },
    ],
  };
  return { notebook, folderId, noteId };
}
