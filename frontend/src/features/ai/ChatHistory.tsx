// The chats list of the panel's header: conversations whose tabs were closed, to open again, and
// archiving the chat shown.
import { useStore } from "../../store";
import { NEW_CHAT_TITLE, type AiConversation } from "../../store/conversations";
import type { Translate } from "../../shared/i18n";
import { useOverlays, type MenuItem } from "../../shared/overlays";
import { archiveChat, reopenChat } from "./chat";
import { closedConversations } from "./chatState";

// A long history lists its newest chats.
const LISTED = 20;

// The stored name of a chat not yet named is the system's own English; it shows in the interface's language.
export const chatTitle = (c: AiConversation, t: Translate) => (c.title === NEW_CHAT_TITLE ? t("aiNewChat") : c.title);

function historyItems(t: Translate): MenuItem[] {
  const s = useStore.getState();
  const { recent, archived } = closedConversations(s, LISTED);
  const items: MenuItem[] = recent.map((c) => ({ label: chatTitle(c, t), action: () => reopenChat(c.id) }));
  if (archived.length > 0) {
    if (items.length > 0) items.push({ separator: true, label: "" });
    for (const c of archived)
      items.push({ label: `${chatTitle(c, t)} · ${t("aiArchived")}`, action: () => reopenChat(c.id) });
  }
  if (items.length === 0) items.push({ label: t("aiNoOtherChats"), disabled: true });
  const active = s.activeConversationId;
  if (active && s.openConversationIds.includes(active))
    items.push({ separator: true, label: "" }, { label: t("aiArchiveChat"), action: () => archiveChat(active) });
  return items;
}

export function ChatHistoryButton({ t }: { t: Translate }) {
  const openMenu = useOverlays((s) => s.openMenu);
  return (
    <button
      type="button"
      className="ai-history"
      aria-label={t("aiChats")}
      title={t("aiChats")}
      data-action="chat-history"
      onClick={(e) => {
        const r = e.currentTarget.getBoundingClientRect();
        openMenu(r.left, r.bottom + 4, historyItems(t));
      }}
    >
      ≡
    </button>
  );
}
