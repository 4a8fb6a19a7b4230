// Which link addresses a note may carry: web, mail and telephone addresses, in-page anchors and paths
// ("#…", "/…"), and the application's own links to a block of a note or to a step of the guide. Any
// other address (javascript:, data:, file:, vbscript:) could run code or open something in the window
// on a click, so the reader, the writer, the paste path and the import path all drop it and keep the
// linked text.

const NOTE_LINK = /^pemro:\/\/note\/[^/]+\/block\/(\d+)$/;
const GUIDE_LINK = /^pemro:\/\/guide\/([A-Za-z0-9_-]{1,64})\/?$/;
const OUTSIDE_LINK = /^(?:(?:https?|mailto|tel):|[#/])/i;
const LAST_BLOCK_ID = 4294967294;

/** The guide step a link address starts, or null when it is not a guide link. */
export function guideOfLink(href: string): string | null {
  return GUIDE_LINK.exec(href.trim())?.[1] ?? null;
}

/** True for an address a note may keep as a link. */
export function allowedLink(href: string): boolean {
  const h = href.trim();
  const note = NOTE_LINK.exec(h);
  if (note) {
    const id = Number(note[1]);
    return id >= 1 && id <= LAST_BLOCK_ID;
  }
  return GUIDE_LINK.test(h) || OUTSIDE_LINK.test(h);
}
