// The AI chat panel beside the note: chat tabs, the conversation with streamed answers, the notes
// it reads and the input with its draft.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { libraryContext } from "../../library/context";
import { loadNoteTexts } from "../../library/noteTexts";
import { useStore } from "../../store";
import type { AiConversation, AiMessage } from "../../store/conversations";
import type { ContextItem } from "../../store/types";
import { numberText, useT, type Translate } from "../../shared/i18n";
import { toast } from "../../shared/overlays";
import { writeText } from "../../host/clipboard";
import { openUrl } from "../../host/opener";
import type { StringKey } from "../../strings";
import { PanelEdge } from "../../shared/PanelEdge";
import { clampWidth, type Edge } from "../../shared/panelEdge";
import { answerHtml, linkAddresses } from "./answerHtml";
import {
  activateChat,
  addNotesToChat,
  answerToNote,
  closeChatTab,
  conversationNotes,
  isAnswering,
  openNewChat,
  sendMessage,
  setChatContext,
  setChatDraft,
  stopAnswer,
} from "./chat";
import { sentNotes } from "./context";
import { VoiceTypingButton } from "./VoiceTypingButton";
import { NotePicker } from "./NotePicker";
import { SavedPrompts } from "./SavedPrompts";
import { ChatHistoryButton, chatTitle } from "./ChatHistory";
import { EditActions, EditCard } from "./edits/EditCard";
import "./chat.css";

const CHAT_EDGE: Edge = { side: "end", min: 240, max: 720 };

const SERVICE_NAMES: Record<string, StringKey> = {
  pemro: "aiServicePemro",
  openai: "aiServiceOpenai",
  local: "aiServiceLocal",
};

function Answer({ message, t, openNote }: { message: AiMessage; t: Translate; openNote: (id: string) => void }) {
  const body = useRef<HTMLDivElement>(null);
  const html = useMemo(() => answerHtml(message.content), [message.content]);
  useLayoutEffect(() => {
    if (body.current) linkAddresses(body.current);
  }, [html]);
  const thinking = message.thinking?.map((s) => s.text).join("\n\n") ?? "";
  const done = message.status === undefined || message.status === "stopped";
  return (
    <div className={`ai-message ai-answer${message.status ? ` ${message.status}` : ""}`} data-message-id={message.id}>
      {message.leftOut ? (
        <p className="ai-left-out" data-left-out={message.leftOut}>
          {t("aiHistoryLeftOut", { count: message.leftOut })}
        </p>
      ) : null}
      {thinking && (
        <details className="ai-thinking">
          <summary>{t("aiThinking")}</summary>
          <p>{thinking}</p>
        </details>
      )}
      {message.content && (
        <div
          ref={body}
          className="ai-answer-body"
          // Written by the text converter from an escaped answer; see answerHtml.
          dangerouslySetInnerHTML={{ __html: html }}
          onClick={(e) => {
            const link = (e.target as HTMLElement).closest("a");
            if (!link) return;
            e.preventDefault();
            openUrl(link.getAttribute("href") ?? "").catch((error) => console.warn("Link not opened:", error));
          }}
        />
      )}
      <EditCard message={message} openNote={openNote} />
      {message.status === "streaming" && !message.content && <span className="ai-typing" aria-hidden="true" />}
      {message.status === "failed" && message.failure && (
        <p className="ai-failure" role="alert">
          {t(message.failure.key as StringKey, { status: message.failure.status ?? "" })}
        </p>
      )}
      {message.status === "stopped" && <p className="ai-stopped">{t("aiStopped")}</p>}
      {done && message.content && (
        <div className="ai-message-actions">
          <button
            type="button"
            data-action="copy-answer"
            onClick={() =>
              void writeText(message.content).then(
                () => toast(t("aiCopied")),
                (error) => console.warn("Answer not copied:", error),
              )
            }
          >
            {t("aiCopy")}
          </button>
          <button
            type="button"
            data-action="answer-to-note"
            onClick={() =>
              void answerToNote(message.content, openNote).then((title) => {
                if (title) toast(t("aiSavedAsNote", { title }));
              })
            }
          >
            {t("aiToNote")}
          </button>
        </div>
      )}
    </div>
  );
}

function ContextBar({ conversation, t }: { conversation: AiConversation; t: Translate }) {
  const [picking, setPicking] = useState(false);
  const activeNoteId = useStore((s) => s.activeNoteId);
  const mode = useStore((s) => s.aiConnectionMode);
  const language = useStore((s) => s.language);
  // Re-read when the library changes, so an excluded or edited note shows as it is now.
  const notebooks = useStore((s) => s.notebooks);
  const configs = useStore((s) => s.noteAiConfigs);
  // The texts of the conversation's notes still in their files, for what is shown and sent.
  useEffect(
    () =>
      void loadNoteTexts(
        libraryContext(),
        conversation.contextItems.map((item) => item.noteId),
      ),
    [conversation.contextItems],
  );
  const notes = useMemo(
    () => conversationNotes(conversation.contextItems),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [conversation.contextItems, notebooks, configs],
  );
  const sent = sentNotes(notes);
  const chars = sent.reduce((n, note) => n + note.text.length, 0);
  const firstRequest = !conversation.messages.some((m) => m.role === "user");
  const service = t(SERVICE_NAMES[mode]);
  const setItems = (items: ContextItem[]) => setChatContext(conversation.id, items);
  return (
    <div className="ai-context" aria-label={t("aiContext")}>
      <ul className="ai-context-notes">
        {notes.map((note) => (
          <li
            key={note.noteId}
            className={note.leftOut ? "left-out" : ""}
            data-note-id={note.noteId}
            title={note.leftOut === "excluded" ? t("aiExcludedNote") : undefined}
          >
            <button
              type="button"
              className="ai-role"
              data-action="switch-role"
              data-role={note.role}
              onClick={() =>
                setItems(
                  conversation.contextItems.map((i) =>
                    i.noteId === note.noteId ? { ...i, role: i.role === "rules" ? "context" : "rules" } : i,
                  ),
                )
              }
            >
              {t(note.role === "rules" ? "aiRoleRules" : "aiRoleContext")}
            </button>
            <span className="ai-context-title" dir="auto">
              {note.title || "…"}
            </span>
            {note.leftOut === null && <span className="ai-context-size">{numberText(note.text.length, language)}</span>}
            <button
              type="button"
              className="ai-context-remove"
              aria-label={t("aiRemoveContext", { title: note.title })}
              title={t("aiRemoveContext", { title: note.title })}
              data-action="remove-context"
              onClick={() => setItems(conversation.contextItems.filter((i) => i.noteId !== note.noteId))}
            >
              ×
            </button>
          </li>
        ))}
      </ul>
      <div className="ai-context-actions">
        {activeNoteId && !conversation.contextItems.some((i) => i.noteId === activeNoteId) && (
          <button
            type="button"
            data-action="add-open-note"
            onClick={() => addNotesToChat(conversation.id, [activeNoteId])}
          >
            {t("aiAddOpenNote")}
          </button>
        )}
        <button type="button" data-action="add-notes" onClick={() => setPicking(true)}>
          {t("aiAddNotes")}
        </button>
      </div>
      {firstRequest && (
        <p className="ai-will-send" data-notes={sent.length} data-chars={chars}>
          {sent.length
            ? t("aiWillSend", { count: sent.length, chars: numberText(chars, language), service })
            : t("aiWillSendNone", { service })}
        </p>
      )}
      {picking && (
        <NotePicker
          chosen={conversation.contextItems.map((i) => i.noteId)}
          onDone={(ids) => {
            setPicking(false);
            if (ids) addNotesToChat(conversation.id, ids);
          }}
        />
      )}
    </div>
  );
}

function Conversation({ conversation, openNote }: { conversation: AiConversation; openNote: (id: string) => void }) {
  const t = useT();
  const draft = useStore((s) => s.chatDrafts[conversation.id] ?? "");
  const list = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLTextAreaElement>(null);
  const last = conversation.messages[conversation.messages.length - 1];
  const answering = last?.status === "streaming" || isAnswering(conversation.id);

  // Follows a streaming answer, its end (a failure, an edit's card) and every new message while the
  // reader was at the end of the list before the change; where the reader was is kept on scrolling.
  const atEnd = useRef(true);
  useLayoutEffect(() => {
    const el = list.current;
    if (el && atEnd.current) el.scrollTop = el.scrollHeight;
  }, [last?.content, last?.status, last?.proposedEdit, conversation.messages.length]);
  const onScroll = () => {
    const el = list.current;
    if (el) atEnd.current = el.scrollHeight - el.scrollTop - el.clientHeight < 80;
  };

  useEffect(() => {
    input.current?.focus();
  }, [conversation.id]);

  const send = () => {
    if (!answering && draft.trim()) void sendMessage(conversation.id, draft);
  };
  const onKey = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      send();
    }
  };

  return (
    <>
      <div className="ai-messages" ref={list} aria-live="polite" onScroll={onScroll}>
        {conversation.messages.length === 0 && <p className="ai-empty">{t("aiEmptyChat")}</p>}
        {conversation.messages.map((m) =>
          m.role === "user" ? (
            <div key={m.id} className="ai-message ai-question" data-message-id={m.id}>
              {m.content}
            </div>
          ) : (
            <Answer key={m.id} message={m} t={t} openNote={openNote} />
          ),
        )}
      </div>
      <ContextBar conversation={conversation} t={t} />
      <EditActions
        draft={draft}
        quoted={conversation.draftNotes ?? []}
        busy={answering}
        onAsked={() => setChatDraft(conversation.id, "")}
      />
      <div className="ai-input">
        <textarea
          ref={input}
          className="ai-input-text"
          data-chat-input={conversation.id}
          value={draft}
          rows={3}
          placeholder={t("aiInputPlaceholder")}
          aria-label={t("aiInputPlaceholder")}
          onChange={(e) => setChatDraft(conversation.id, e.target.value)}
          onKeyDown={onKey}
        />
        <div className="ai-input-actions">
          <SavedPrompts draft={draft} onPick={(text) => setChatDraft(conversation.id, text)} />
          <VoiceTypingButton input={input} conversationId={conversation.id} />
          {answering ? (
            <button
              type="button"
              className="ai-stop"
              data-action="stop-answer"
              onClick={() => stopAnswer(conversation.id)}
            >
              {t("aiStop")}
            </button>
          ) : (
            <button type="button" className="ai-send" data-action="send-chat" disabled={!draft.trim()} onClick={send}>
              {t("aiSend")}
            </button>
          )}
        </div>
      </div>
    </>
  );
}

export function ChatPanel({ openNote }: { openNote: (noteId: string) => void }) {
  const t = useT();
  const open = useStore((s) => s.isAiChatOpen);
  const openIds = useStore((s) => s.openConversationIds);
  const activeId = useStore((s) => s.activeConversationId);
  const conversations = useStore((s) => s.conversations);
  const width = clampWidth(
    CHAT_EDGE,
    useStore((s) => s.aiChatPanelWidth),
  );
  // A tab opened at the end of a long strip is scrolled into view.
  useEffect(() => {
    document.querySelector(".ai-tab.active")?.scrollIntoView({ block: "nearest", inline: "nearest" });
  }, [activeId, open]);
  if (!open || openIds.length === 0) return null;
  const tabs = openIds.map((id) => conversations.find((c) => c.id === id)).filter((c): c is AiConversation => !!c);
  const active = tabs.find((c) => c.id === activeId) ?? tabs[0];
  return (
    <aside className="ai-panel" style={{ width }} aria-label={t("aiChat")} data-conversation-id={active?.id}>
      <PanelEdge
        edge={CHAT_EDGE}
        width={width}
        label={t("aiResizePanel")}
        action="resize-chat"
        onResize={(next) => useStore.getState().update({ aiChatPanelWidth: next })}
      />
      <div className="ai-header">
        <div className="ai-tabs" role="tablist">
          {tabs.map((c) => (
            <div key={c.id} className={c.id === active?.id ? "ai-tab active" : "ai-tab"} data-conversation-id={c.id}>
              <button
                type="button"
                role="tab"
                aria-selected={c.id === active?.id}
                className="ai-tab-title"
                dir="auto"
                title={chatTitle(c, t)}
                onClick={() => activateChat(c.id)}
              >
                {chatTitle(c, t)}
              </button>
              <button
                type="button"
                className="ai-tab-close"
                aria-label={t("aiCloseChat")}
                title={t("aiCloseChat")}
                data-action="close-chat"
                onClick={() => closeChatTab(c.id)}
              >
                ×
              </button>
            </div>
          ))}
        </div>
        <ChatHistoryButton t={t} />
        <button
          type="button"
          className="ai-new-chat"
          aria-label={t("aiNewChat")}
          title={t("aiNewChat")}
          data-action="new-chat"
          onClick={() => openNewChat()}
        >
          +
        </button>
        <button
          type="button"
          className="ai-close-panel"
          aria-label={t("aiClosePanel")}
          title={t("aiClosePanel")}
          data-action="close-chat-panel"
          onClick={() => useStore.getState().update({ isAiChatOpen: false })}
        >
          ⟩
        </button>
      </div>
      {active && <Conversation key={active.id} conversation={active} openNote={openNote} />}
    </aside>
  );
}
