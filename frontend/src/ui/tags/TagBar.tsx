import { useMemo, useRef, useState } from "react";
import { cleanTagName, ensureTag, findTagByName, tagNote, tagsOfNote, untagNote } from "../../library";
import { useTagsStore } from "../../store";
import { findNote } from "../../library/tree";
import { useStore } from "../../store";
import { useT } from "../../shared/i18n";
import { Icon } from "../common/Icon";
import { TagChip } from "./TagChip";
import "../library.css";

type Choice = { kind: "tag"; id: string; name: string; color?: string } | { kind: "create"; name: string };

// Type to find a tag or make one; arrows choose, Enter adds, Escape leaves.
function TagPicker({
  noteId,
  taken,
  onClose,
}: {
  noteId: string;
  taken: Set<string>;
  onClose: (refocus: boolean) => void;
}) {
  const t = useT();
  const tags = useTagsStore((s) => s.tags);
  const [text, setText] = useState("");
  const [index, setIndex] = useState(0);
  const clean = cleanTagName(text);

  const choices = useMemo<Choice[]>(() => {
    const wanted = clean.toLocaleLowerCase();
    const found: Choice[] = tags
      .filter((tag) => !taken.has(tag.id) && tag.name.toLocaleLowerCase().includes(wanted))
      .slice(0, 8)
      .map((tag) => ({ kind: "tag", id: tag.id, name: tag.name, color: tag.color }));
    if (clean && !findTagByName(tags, clean)) found.push({ kind: "create", name: clean });
    return found;
  }, [tags, taken, clean]);

  const choose = (choice: Choice | undefined) => {
    if (!choice) return;
    const tag = choice.kind === "tag" ? tags.find((x) => x.id === choice.id) : ensureTag(choice.name);
    if (tag && typeof tag !== "string") tagNote(noteId, tag.id);
    setText("");
    setIndex(0);
  };

  return (
    <div
      className="tag-picker"
      onBlur={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node)) onClose(false);
      }}
    >
      <input
        className="tag-input"
        autoFocus
        dir="auto"
        value={text}
        placeholder={t("tagPlaceholder")}
        aria-label={t("addTag")}
        role="combobox"
        aria-expanded={choices.length > 0}
        aria-controls={`tag-choices-${noteId}`}
        data-tag-input
        onChange={(e) => {
          setText(e.target.value);
          setIndex(0);
        }}
        onKeyDown={(e) => {
          if (e.key === "ArrowDown") setIndex((i) => Math.min(choices.length - 1, i + 1));
          else if (e.key === "ArrowUp") setIndex((i) => Math.max(0, i - 1));
          else if (e.key === "Enter") choose(choices[index]);
          else if (e.key === "Escape") onClose(true);
          else if (e.key === "Backspace" && !text) {
            const last = [...taken].pop();
            if (last) untagNote(noteId, last);
          } else return;
          e.preventDefault();
          e.stopPropagation();
        }}
      />
      {choices.length > 0 && (
        <div className="tag-choices" role="listbox" id={`tag-choices-${noteId}`}>
          {choices.map((choice, i) => (
            <button
              key={choice.kind === "tag" ? choice.id : "create"}
              role="option"
              aria-selected={i === index}
              tabIndex={-1}
              className={i === index ? "tag-choice selected" : "tag-choice"}
              data-choice={choice.kind}
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => choose(choice)}
            >
              {choice.kind === "tag" ? (
                <>
                  <span className="tag-dot" style={{ background: choice.color ?? "var(--text-faint)" }} />
                  <span className="tag-name" dir="auto">
                    {choice.name}
                  </span>
                </>
              ) : (
                <>
                  <Icon name="plus" size={12} />
                  <span className="tag-name" dir="auto">
                    {t("createTag", { name: choice.name })}
                  </span>
                </>
              )}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

// The note's tags under its title; always one line high, so the note never moves when tags change.
export function TagBar({ noteId }: { noteId: string }) {
  const t = useT();
  const tagIds = useStore((s) => findNote(s.notebooks, noteId)?.note.tagIds);
  const allTags = useTagsStore((s) => s.tags);
  const tags = useMemo(() => tagsOfNote({ tagIds }, allTags), [tagIds, allTags]);
  const [picking, setPicking] = useState(false);
  const addButton = useRef<HTMLButtonElement>(null);

  return (
    <div className="tag-bar" data-note-tags={noteId}>
      {tags.map((tag) => (
        <TagChip
          key={tag.id}
          tag={tag}
          onRemove={() => untagNote(noteId, tag.id)}
          removeLabel={t("removeTagFromNote", { name: tag.name })}
        />
      ))}
      {picking ? (
        <TagPicker
          noteId={noteId}
          taken={new Set(tags.map((x) => x.id))}
          onClose={(refocus) => {
            setPicking(false);
            if (refocus) requestAnimationFrame(() => addButton.current?.focus());
          }}
        />
      ) : (
        <button ref={addButton} className="tag-add" data-action="add-tag" onClick={() => setPicking(true)}>
          <Icon name="tag" size={13} />
          <span>{t("addTag")}</span>
        </button>
      )}
    </div>
  );
}
