// The tag whose notes the list shows instead of a section's; choosing a section clears it.
import { create } from "zustand";

export const useTagFilter = create<{ tagId: string | null }>()(() => ({ tagId: null }));

export function showTag(tagId: string | null): void {
  useTagFilter.setState({ tagId });
}
