// The one layer of transient interface: context menu, dialog, toast. Escape closes the innermost.
import { create } from "zustand";
import type { ReactNode } from "react";

export interface MenuItem {
  label: string;
  action?: () => void;
  /** For an entry that asks something first: the change to make with the answer, or null when it
   *  was cancelled. The "/" menu replaces its typed text only with that change. */
  ask?: () => Promise<(() => void) | null>;
  danger?: boolean;
  disabled?: boolean;
  shortcut?: string;
  separator?: boolean;
  /** A colour shown as a small square before the label. */
  swatch?: string;
  /** The item that has the focus when the menu opens (else the first). */
  focused?: boolean;
}

export interface PromptRequest {
  id: number;
  title: string;
  label?: string;
  initial?: string;
  confirmLabel?: string;
  body?: string;
  danger?: boolean;
  input?: boolean;
  choices?: Array<{ value: string; label: string; depth?: number }>;
  resolve: (value: string | null) => void;
}

interface Toast {
  id: number;
  text: string;
  tone: "info" | "warning" | "error";
  actionLabel?: string;
  action?: () => void;
  timeoutMs: number;
}

interface Overlays {
  menu: { x: number; y: number; items: MenuItem[] } | null;
  prompt: PromptRequest | null;
  toasts: Toast[];
  panel: ReactNode | null;
  openMenu(x: number, y: number, items: MenuItem[]): void;
  closeMenu(): void;
  closePrompt(value: string | null): void;
  dismissToast(id: number): void;
  setPanel(panel: ReactNode | null): void;
}

export const useOverlays = create<Overlays>()((set, get) => ({
  menu: null,
  prompt: null,
  toasts: [],
  panel: null,
  openMenu: (x, y, items) => set({ menu: { x, y, items } }),
  closeMenu: () => set({ menu: null }),
  closePrompt: (value) => {
    const prompt = get().prompt;
    set({ prompt: null });
    prompt?.resolve(value);
  },
  dismissToast: (id) => set({ toasts: get().toasts.filter((t) => t.id !== id) }),
  setPanel: (panel) => set({ panel }),
}));

let promptId = 0;
export function ask(request: Omit<PromptRequest, "resolve" | "id">): Promise<string | null> {
  return new Promise((resolve) => {
    useOverlays.getState().prompt?.resolve(null);
    useOverlays.setState({ prompt: { ...request, id: ++promptId, resolve } });
  });
}

let toastId = 0;
export function toast(text: string, options: Partial<Omit<Toast, "id" | "text">> = {}): void {
  const id = ++toastId;
  const item: Toast = { id, text, tone: options.tone ?? "info", timeoutMs: options.timeoutMs ?? 5000, ...options };
  useOverlays.setState((s) => ({ toasts: [...s.toasts.slice(-3), item] }));
  window.setTimeout(() => useOverlays.getState().dismissToast(id), item.timeoutMs);
}
