import { useMemo, useState } from "react";
import { deleteTag, renameTag, setTagColor, tagCounts } from "../../library";
import { useTagsStore } from "../../store";
import { useStore } from "../../store";
import { currentT, useT } from "../../shared/i18n";
import { ask, toast, useOverlays, type MenuItem } from "../../shared/overlays";
import { chooseColor } from "../common/ColorDialog";
import { TreeGroup } from "../common/TreeGroup";
import { useView } from "../state/view";
import { showTag, useTagFilter } from "./tagFilter";
import type { Tag } from "../../store/types";
import "../library.css";

async function renameTagAsked(tag: Tag): Promise<void> {
  const t = currentT();
  const name = await ask({ title: t("renameTag"), label: t("name"), input: true, initial: tag.name });
  if (name === null) return;
  const error = renameTag(tag.id, name);
  if (error === "exists") toast(t("tagNameInUse"), { tone: "warning" });
}

async function colourTagAsked(tag: Tag): Promise<void> {
  const color = await chooseColor(currentT()("tagColourTitle", { name: tag.name }), tag.color ?? "#8a8f98");
  if (color) setTagColor(tag.id, color);
}

async function deleteTagAsked(tag: Tag, count: number): Promise<void> {
  const t = currentT();
  const ok = await ask({
    title: t("deleteTagTitle", { name: tag.name }),
    body: t("deleteTagBody", { count }),
    confirmLabel: t("deleteTag"),
    danger: true,
  });
  if (!ok) return;
  if (useTagFilter.getState().tagId === tag.id) showTag(null);
  deleteTag(tag.id);
}

function tagMenu(tag: Tag, count: number): MenuItem[] {
  const t = currentT();
  return [
    { label: t("renameTag"), action: () => void renameTagAsked(tag) },
    { label: t("tagColour"), action: () => void colourTagAsked(tag) },
    { separator: true, label: "" },
    { label: t("deleteTag"), danger: true, action: () => void deleteTagAsked(tag, count) },
  ];
}

const NO_COUNTS = new Map<string, number>();

// The Tags group of the navigation column: each tag with its colour and how many notes carry it.
export function TagsNav() {
  const t = useT();
  const tags = useTagsStore((s) => s.tags);
  const notebooks = useStore((s) => s.notebooks);
  const language = useStore((s) => s.language);
  const current = useTagFilter((s) => s.tagId);
  const openMenu = useOverlays((s) => s.openMenu);
  const setView = useView((s) => s.setView);
  const [collapsed, setCollapsed] = useState(false);
  // Counted only when tag rows are drawn: the count goes over every note.
  const rowsShown = !collapsed && tags.length > 0;
  const counts = useMemo(() => (rowsShown ? tagCounts(notebooks) : NO_COUNTS), [rowsShown, notebooks]);
  const sorted = useMemo(() => {
    const collator = new Intl.Collator(language, { sensitivity: "base", numeric: true });
    return [...tags].sort((a, b) => collator.compare(a.name, b.name));
  }, [tags, language]);

  return (
    <TreeGroup
      label={t("tags")}
      className="tags-group"
      heading="data-tags-heading"
      icon="tag"
      collapsed={collapsed}
      onToggle={() => setCollapsed(!collapsed)}
    >
      {() => (
        <>
          {sorted.length === 0 && <p className="empty-hint tags-empty">{t("noTags")}</p>}
          {sorted.map((tag) => {
            const count = counts.get(tag.id) ?? 0;
            return (
              <div
                key={tag.id}
                role="treeitem"
                aria-selected={current === tag.id}
                tabIndex={current === tag.id ? 0 : -1}
                className={current === tag.id ? "tree-row tag-row active" : "tree-row tag-row"}
                data-tag-id={tag.id}
                style={{ paddingInlineStart: 28 }}
                onClick={() => {
                  showTag(tag.id);
                  setView("library");
                  useStore.getState().update({ lastViewWasArchive: false });
                }}
                onContextMenu={(e) => {
                  e.preventDefault();
                  openMenu(e.clientX, e.clientY, tagMenu(tag, count));
                }}
              >
                <span className="tag-dot" style={{ background: tag.color ?? "var(--text-faint)" }} />
                <span className="row-label" dir="auto">
                  {tag.name}
                </span>
                <span className="row-count">{count || ""}</span>
              </div>
            );
          })}
        </>
      )}
    </TreeGroup>
  );
}
