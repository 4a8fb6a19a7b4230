// Tests load the engine module the native build made, straight from disk.
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { BlockDocument, loadEngine } from "./engineLoader";
import { encodeImportText, type BlockRecord } from "./model";

export const ENGINE_PATH = fileURLToPath(new URL("./engine/blockeditor_engine_bg.wasm", import.meta.url));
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
