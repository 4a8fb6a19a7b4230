import type { Tag } from "../../store/types";

// A tag as a small chip: its colour, then its name, cut with an ellipsis when long.
export function TagChip({ tag, onRemove, removeLabel }: { tag: Tag; onRemove?: () => void; removeLabel?: string }) {
  return (
    <span className="tag-chip" data-tag-id={tag.id} title={tag.name}>
      <span className="tag-dot" style={{ background: tag.color ?? "var(--text-faint)" }} />
      <span className="tag-name" dir="auto">
        {tag.name}
      </span>
      {onRemove && (
        <button
          className="tag-remove"
          aria-label={removeLabel}
          title={removeLabel}
          tabIndex={-1}
          onClick={(e) => {
            e.stopPropagation();
            onRemove();
          }}
        >
          ×
        </button>
      )}
    </span>
  );
}

// The first few tags of a note in a list row or card; the rest are counted.
export function TagLine({ tags, max = 3 }: { tags: Tag[]; max?: number }) {
  if (!tags.length) return null;
  return (
    <span className="tag-line">
      {tags.slice(0, max).map((tag) => (
        <TagChip key={tag.id} tag={tag} />
      ))}
      {tags.length > max && <span className="tag-more">+{tags.length - max}</span>}
    </span>
  );
}
