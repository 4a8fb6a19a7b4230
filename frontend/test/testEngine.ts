// Tests load the engine module the native build made, straight from disk.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { BlockDocument, loadEngine } from "../src/blockeditor/engineLoader";
import { encodeImportText, type BlockRecord } from "../src/blockeditor/model";

// Vitest runs in the front-end folder.
const ENGINE_PATH = join(process.cwd(), "src/blockeditor/engine/blockeditor_engine_bg.wasm");
export const engineBuilt = existsSync(ENGINE_PATH);
if (!engineBuilt) console.warn(`skipped: the engine module is not built (${ENGINE_PATH}); build the project first`);

export async function loadTestEngine(): Promise<void> {
  await loadEngine(readFileSync(ENGINE_PATH));
}

export function documentOf(records: BlockRecord[]): BlockDocument {
  const doc = new BlockDocument();
  doc.import_text(encodeImportText(records));
  return doc;
}
