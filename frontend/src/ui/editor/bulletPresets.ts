// The bullet presets in a note: a preset's keys turn the selected lines into its bullets, and the
// note's own menu offers every preset after the text actions (not on a picture).
import { keysOfPress } from "../../library/shortcutMatching";
import { useStore } from "../../store";
import { currentT } from "../../shared/i18n";
import { useOverlays, type MenuItem } from "../../shared/overlays";
import { textMenu } from "../../shared/textMenu";
import { builtinNameKey, glyphSample, presetForKeys } from "../look/bullets";
import type { NoteEditorHandle } from "./editorSurface";
import { setBulletGlyph } from "./lastChoices";

export function bulletKeyDown(event: React.KeyboardEvent, editor: NoteEditorHandle | null): void {
  if (!editor) return;
  const preset = presetForKeys(useStore.getState().bulletPresets, keysOfPress(event.nativeEvent));
  if (!preset) return;
  event.preventDefault();
  event.stopPropagation();
  setBulletGlyph(editor, preset.glyph);
}

export function bulletMenu(event: React.MouseEvent, editor: NoteEditorHandle | null, lineItems: MenuItem[] = []): void {
  // A misspelt word has its own menu.
  if (event.defaultPrevented) return;
  const target = (event.target as HTMLElement).closest<HTMLElement>("[contenteditable=true]");
  if (!editor || !target) return;
  event.preventDefault();
  const t = currentT();
  // A picture is no line of bullets: its menu offers what acts on the picture and its line.
  const onPicture = (event.target as HTMLElement).closest(".be-image") !== null;
  const presets = (onPicture ? [] : useStore.getState().bulletPresets).map((preset) => {
    const key = builtinNameKey(preset);
    return {
      label: `${glyphSample(preset.glyph)}  ${t("bulletMenu", { name: key ? t(key) : preset.name })}`,
      shortcut: preset.shortcut?.join("+"),
      action: () => void setBulletGlyph(editor, preset.glyph),
    };
  });
  useOverlays
    .getState()
    .openMenu(event.clientX, event.clientY, [
      ...textMenu(target),
      { separator: true, label: "" },
      ...lineItems,
      ...(lineItems.length > 0 && presets.length > 0 ? [{ separator: true, label: "" }] : []),
      ...presets,
    ]);
}
