"""What the AI assistant promises, driven with real keys against the fake service on 127.0.0.1: a note
kept from the AI never reaches the service on any path (chat, edits, reviews, recaps, the daily recap,
and a conversation's history that quoted it, holds a review's suggestion of it or asked to edit it)
and the request says so; Ctrl+Enter in the chat input sends while the note has open changes, and acts
on them only from the note; an oversized answer is cut, the state is still stored and nothing said
before it is lost after a restart; a service that stalls ends with a message; a hub dialog closes with
Escape and its own button while it waits, dropping its request, and the window's close button works
over it. One start per suite."""
import json
import time

from selenium.webdriver.common.keys import Keys

from support import harness, real_keys
from support.ui_driver import save_x_screens
from test_feature_ai import MODEL
from test_feature_recaps import AssistantTest

KEPT = "This note is kept from the AI. Allow it in the AI guide to use it here."
SECRET = "marmalade"


class AiPromisesTest(AssistantTest):
    # ---- helpers ----
    def open_note(self, title, content):
        note = self.data("""
            const s = d.state(); const nb = s.notebooks[0]; const sec = nb.folders[0];
            return (await d.createNote(nb.id, sec.id, {title: args[0], content: args[1]})).id;""", title, content)
        self.wait_css(f'.note-row[data-note-id="{note}"]').click()
        self.wait_css(f'.editor-frame[data-note-id="{note}"] .note-body[data-ready="true"] .be-editor')
        path = self.wait_file(lambda p, text: p.endswith(f"/{title}.md") and "The end." in text)
        return note, path

    def keep_from_ai(self, note):
        self.data("""const s = d.state();
            d.update({notebooks: s.notebooks.map((nb) => ({...nb, folders: nb.folders.map((f) => ({...f,
              notes: f.notes.map((n) => n.id === args[0] ? {...n, includeInAiContext: false} : n)}))}))});""", note)

        def included():
            for notebook in (self.stored("library.json") or {}).get("notebooks", []):
                for section in notebook.get("sections", []):
                    for n in section.get("notes", []):
                        if n["id"] == note:
                            return n.get("includeInAiContext")
            return None
        self.assertTrue(self.wait_until(lambda: included() is False, 15), "library.json still lets the AI read it")

    def quote_line(self, note, word):
        """Alt+K, with real keys, on the line of the note that holds `word`."""
        self.driver.execute_script("""
            const editor = document.querySelector(`.editor-frame[data-note-id="${arguments[0]}"] .be-editor`);
            editor.focus();
            const p = [...editor.querySelectorAll('p')].find(x => x.textContent.includes(arguments[1]));
            const r = document.createRange(); r.selectNodeContents(p);
            const sel = getSelection(); sel.removeAllRanges(); sel.addRange(r);""", note, word)
        self.press("alt+k")

    def sent_text(self):
        return json.dumps([r["body"] for r in self.server.chats()], ensure_ascii=False)

    def chat_panel(self):
        if not self.all(".ai-panel"):
            self.press("ctrl+k")
        return self.wait_css(".ai-panel")

    def chat_input(self):
        field = self.wait_css(".ai-panel .ai-input-text")
        self.driver.execute_script("arguments[0].focus()", field)
        return field

    def notices(self):
        return [self.text(n) for n in self.all(".notice, .toast")]

    def shot(self, name):
        save_x_screens(self.driver, f"ai-promises-{name}")

    # ---- cases ----
    def test_a_a_note_kept_from_the_ai_never_leaves_the_machine(self):
        friend, _ = self.open_note("Allotment", "<p>Plant leeks in rows.</p><p>The end.</p>")
        note, _ = self.open_note("Vault", f"<p>The code word is {SECRET}.</p><p>Buy mlik.</p><p>The end.</p>")
        self.keep_from_ai(note)
        asked = len(self.server.chats())

        def refused_in_chat():
            answer = self.wait_answer_done()
            self.assertIn(KEPT, self.text(answer))

        def refused_in_review():
            self.assertTrue(self.wait_until(lambda: KEPT in self.text(self.wait_css(".ai-review-panel"))),
                            self.text(self.css(".ai-review-panel")))

        def refused_in_recap():
            self.css('[data-tab-note="__home__"]').click()
            self.wait_css(f'[data-action="recap-note"][data-note-id="{note}"]').click()
            recap = self.wait_css(f'.recap[data-recap-note="{note}"][data-recap-state="failed"]', 15)
            self.assertIn(KEPT, self.text(recap))

        self.chat_panel()
        paths = [
            ("edit", lambda: self.wait_css('.ai-panel [data-action="ai-edit-fixSpelling"]').click(), refused_in_chat),
            ("review", lambda: self.wait_css('.ai-panel [data-action="ai-review-note"]').click(), refused_in_review),
            ("recap", lambda: None, refused_in_recap),
        ]
        for name, act, check in paths:
            with self.subTest(name):
                act()
                check()
                self.assertEqual(len(self.server.chats()), asked, f"{name} reached the service")
                self.shot(f"kept-{name}")
        # The chat leaves it out and sends the rest.
        self.wait_css(f'.note-row[data-note-id="{note}"]').click()
        self.new_chat()
        self.wait_css('.ai-panel [data-action="add-notes"]').click()
        self.wait_css(".ai-picker-filter").send_keys("l")
        for n in (friend, note):
            self.wait_css(f'.ai-picker input[data-note-id="{n}"]').click()
        self.wait_css('.ai-picker [data-action="add-picked"]').click()
        self.wait_gone(".ai-picker")
        self.ask("when do leeks go in")
        self.wait_answer_done()
        self.assertIn("Plant leeks in rows.", json.dumps(self.server.chats()[-1]["body"]))
        # Yesterday's recap reads the other note and not this one.
        yesterday = (time.time() - 86400) * 1000
        self.data("const w = d.state().continueWork; d.update({continueWork: {...w, contentActivity:"
                  " {...w.contentActivity, [args[0]]: args[2], [args[1]]: args[2] + 1000}, dailyConsent: 'granted',"
                  " dailyLastCheck: null, dailyPrepared: null}});", friend, note, yesterday)
        marker = "Recap what I did yesterday"
        self.server.answer_when(marker, "Yesterday you planned leeks (line 1).")
        self.css('[data-tab-note="__home__"]').click()
        self.assertTrue(self.wait_until(lambda: [r for r in self.server.chats() if marker in json.dumps(r["body"])], 20),
                        "the daily recap was never asked for")
        daily = json.dumps([r["body"] for r in self.server.chats() if marker in json.dumps(r["body"])],
                           ensure_ascii=False)
        self.assertIn("Plant leeks in rows.", daily)
        self.assertNotIn("Vault", daily)
        # Over every path, nothing of the kept note reached the service.
        self.assertNotIn(SECRET, self.sent_text())
        self.assertNotIn("mlik", self.sent_text())
        self.shot("kept-daily")

    def test_b_ctrl_enter_sends_from_the_chat_and_decides_only_from_the_note(self):
        note, path = self.open_note("Errands", "<p>buy mlik</p><p>call Sam abuot the party</p><p>The end.</p>")
        self.chat_panel()
        self.server.answer_edit([("buy mlik", "buy milk", "spelling"),
                                 ("call Sam abuot the party", "call Sam about the party", "spelling")])
        self.wait_css('.ai-panel [data-action="ai-edit-fixSpelling"]').click()
        self.assertTrue(self.wait_until(lambda: len(self.all(".be-editor .be-ai-new")) == 2, 15), "no changes shown")
        field = self.chat_input()
        field.send_keys("is the party on friday")
        self.wait_until(lambda: field.get_attribute("value") == "is the party on friday")
        asked = len(self.server.chats())
        self.press("ctrl+Return")
        self.assertTrue(self.wait_until(lambda: len(self.server.chats()) == asked + 1, 15), "Ctrl+Enter sent nothing")
        self.assertEqual(self.server.chats()[-1]["body"]["messages"][-1]["content"], "is the party on friday")
        self.wait_answer_done()
        self.assertEqual(len(self.all(".be-editor .be-ai-new")), 2, "Ctrl+Enter in the chat decided on the changes")
        self.assertIn("mlik", self.read(path))
        self.shot("ctrl-enter-chat")
        # In the note, Ctrl+Enter accepts them all.
        self.driver.execute_script(
            "document.querySelector(`.editor-frame[data-note-id='${arguments[0]}'] .be-editor`).focus()", note)
        self.press("ctrl+Return")
        self.assertTrue(self.wait_until(lambda: "buy milk" in self.read(path) and "about the party" in self.read(path),
                                        15), "Ctrl+Enter in the note accepted nothing")
        self.wait_gone(".be-editor .be-ai-new")

    def test_c_an_oversized_answer_is_cut_and_nothing_before_it_is_lost(self):
        conversation = self.new_chat()
        self.ask("a first small question")
        self.wait_answer_done()
        self.server.answer_next(size=20 * 1024 * 1024)
        self.ask("write me everything")
        answer = self.wait_answer_done(60)
        self.assertIn("The answer was too long", self.text(answer))
        length = self.driver.execute_script(
            "return document.querySelector('.ai-panel .ai-answer:last-child .ai-answer-body').textContent.length")
        self.assertLessEqual(length, 1_000_100)
        self.assertGreater(length, 900_000)
        self.ask("and after that")
        self.wait_answer_done()
        # The next question does not carry the oversized answer back.
        self.assertLess(len(json.dumps(self.server.chats()[-1]["body"])), 300_000)
        self.data("d.flush();")

        def contents(state):
            c = next(c for c in state["conversations"] if c["id"] == conversation)
            return [m["content"][:40] for m in c["messages"]]
        self.wait_stored(lambda s: len(contents(s)) == 6 or None, "every message of the chat")
        self.assertFalse([n for n in self.notices() if "Storage quota" in n], self.notices())
        self.shot("oversized")
        harness.quit_app(self.driver)
        type(self).driver = self.driver = harness.start_app(self.home)
        self.connect(aiConnectionMode="local", localAiProvider="custom",
                     localBaseUrlByProvider={"custom": self.server.base_url}, localModelByProvider={"custom": MODEL})
        after = contents(self.stored_state())
        self.assertEqual([after[0], after[2], after[4]], ["a first small question", "write me everything",
                                                          "and after that"])
        self.assertTrue(after[3].startswith("lorem ipsum"))
        panel_text = self.text(self.wait_css(".ai-panel .ai-messages"))
        self.assertIn("and after that", panel_text)

    def test_d_a_stalled_service_ends_with_a_message(self):
        self.driver.execute_script("window.__tovrinAiServices = {limits: {connectMs: 2000, idleMs: 2000}};")
        try:
            self.new_chat()
            for stall in ("headers", "midway"):
                with self.subTest(stall):
                    self.server.stalled.clear()
                    self.server.answer_next(text="first then nothing", stall=stall)
                    self.ask(f"stall at {stall}")
                    self.assertTrue(self.wait_until(self.server.stalled.is_set, 15), "the service was never asked")
                    answer = self.wait_answer_done(30)
                    self.assertIn("The AI service stopped answering", self.text(answer))
                    self.assertIn("failed", answer.get_attribute("class"))
                    self.wait_css('.ai-panel [data-action="send-chat"]')
                    # The chat follows to the failure told.
                    self.assertTrue(self.wait_until(lambda: self.driver.execute_script("""
                        const list = document.querySelector('.ai-panel .ai-messages').getBoundingClientRect();
                        const told = [...document.querySelectorAll('.ai-panel .ai-failure')].pop().getBoundingClientRect();
                        return told.bottom <= list.bottom + 1;""")), "the failure is out of view")
            self.shot("stalled")
        finally:
            self.driver.execute_script("delete window.__tovrinAiServices;")
        # The chat goes on as before.
        self.ask("anyone there now")
        self.assertIn("Echo: anyone there now", self.text(self.wait_answer_done()))

    def test_d2_alt_k_on_a_kept_note_quotes_nothing(self):
        note, _ = self.open_note("Locker", f"<p>The locker code is {SECRET}.</p><p>The end.</p>")
        self.keep_from_ai(note)
        self.quote_line(note, "locker")
        self.assertTrue(self.wait_until(lambda: any(KEPT in n for n in self.notices())), self.notices())
        self.shot("kept-alt-k")
        drafts = json.dumps(self.stored_state().get("chatDrafts", {}))
        self.assertNotIn(SECRET, drafts)
        self.assertNotIn(note, json.dumps(self.stored_state().get("noteChats", {})))
        for field in self.all(".ai-panel .ai-input-text"):
            self.assertNotIn(SECRET, field.get_attribute("value") or "")

    def test_d3_a_kept_note_never_leaves_through_a_chats_history(self):
        """Each route puts a note's text into a conversation while the AI may read it; once the note
        is kept, the next questions there send none of its words nor its title, and say so."""
        routes = {}
        # Alt+K: a quote of the note, sent with a question and echoed by the answer.
        quoted, _ = self.open_note("Quince", "<p>The jelly sets at periwinkle heat.</p><p>The end.</p>")
        self.chat_panel()
        self.quote_line(quoted, "periwinkle")
        field = self.wait_css(".ai-panel .ai-input-text")
        self.assertTrue(self.wait_until(lambda: "> The jelly sets" in (field.get_attribute("value") or "")))
        self.chat_input().send_keys("how hot is that")
        self.assertTrue(self.wait_until(lambda: field.get_attribute("value").endswith("how hot is that")))
        field.send_keys(Keys.ENTER)
        self.wait_answer_done()
        routes["quote"] = (quoted, self.shown_chat(), "periwinkle", ["periwinkle", "Quince"])
        # "Review the note" -> Apply: the suggestion's line goes into the note's conversation.
        ledger, _ = self.open_note("Ledger", "<p>pay the tangerine invoice</p><p>The end.</p>")
        self.server.answer_review([("pay the tangerine invoice", "pay the invoice", "shorter")])
        self.wait_css('.ai-panel [data-action="ai-review-note"]').click()
        self.wait_css('.ai-review-items li [data-action="suggestion-apply"]', 15).click()
        self.assertTrue(self.wait_until(lambda: self.all(".be-editor .be-ai-new"), 15), "the suggestion shows no change")
        self.wait_css('[data-action="review-close"]').click()
        conversation = self.wait_stored(lambda s: s["noteChats"][ledger], "the note's conversation")
        routes["review"] = (ledger, conversation, "tangerine", ["tangerine", "Ledger"])
        # An edit request: the request names the note.
        almanac, _ = self.open_note("Almanac", "<p>the quokka hops at dawn</p><p>The end.</p>")
        self.server.answer_edit([("the quokka hops at dawn", "the quokka hops at dusk", "later")])
        self.wait_css('.ai-panel [data-action="ai-edit-rewrite"]').click()
        self.assertTrue(self.wait_until(lambda: self.all(".be-editor .be-ai-new"), 15), "the edit shows no change")
        conversation = self.wait_stored(lambda s: s["noteChats"][almanac], "the note's conversation")
        routes["edit"] = (almanac, conversation, "Almanac", ["quokka", "Almanac"])

        def ask_in(conversation, question):
            tab = self.wait_css(f'.ai-tab[data-conversation-id="{conversation}"] .ai-tab-title')
            self.driver.execute_script("arguments[0].click()", tab)
            self.assertTrue(self.wait_until(lambda: self.shown_chat() == conversation))
            asked = len(self.server.chats())
            self.ask(question)
            answer = self.wait_answer_done()
            self.assertEqual(len(self.server.chats()), asked + 1, f"{question} was not sent")
            return answer, json.dumps(self.server.chats()[-1]["body"], ensure_ascii=False)

        # While the notes may be read, what each route put there goes along.
        for name, (_note, conversation, carried, _words) in routes.items():
            with self.subTest(f"{name} allowed"):
                _answer, sent = ask_in(conversation, f"tell me more {name}")
                self.assertIn(carried, sent)
        start = len(self.server.chats())
        for note, *_rest in routes.values():
            self.keep_from_ai(note)
        # An edit refused because the note is kept adds its request to the conversation too.
        self.wait_css('.ai-panel [data-action="ai-edit-rewrite"]').click()
        self.assertIn(KEPT, self.text(self.wait_answer_done()))
        self.assertEqual(len(self.server.chats()), start, "the refused edit reached the service")
        for name, (_note, conversation, *_rest) in routes.items():
            with self.subTest(f"{name} kept"):
                answer, _sent = ask_in(conversation, f"anything else {name}")
                told = answer.find_element("css selector", ".ai-left-out")
                self.assertIn("left out", self.text(told))
                self.shot(f"history-kept-{name}")
        sent = json.dumps([r["body"] for r in self.server.chats()[start:]], ensure_ascii=False)
        self.assertEqual(len(self.server.chats()), start + len(routes))
        for *_rest, words in routes.values():
            for word in words:
                self.assertNotIn(word, sent)

    def test_e_a_waiting_hub_dialog_closes_and_drops_its_request(self):
        if self.wait_css("[data-hub-heading]").get_attribute("aria-expanded") != "true":
            self.css("[data-hub-heading]").click()
        for how in ("escape", "button"):
            with self.subTest(how):
                self.server.dropped.clear()
                self.server.stalled.clear()
                self.wait_css('[data-hub-action="goal"]').click()
                field = self.wait_css('.hub-dialog[data-hub-flow="goal"] [data-hub-field="request"]')
                if not field.get_attribute("value"):
                    field.click()
                    real_keys.focus_window(self.display, "Tovrin")
                    real_keys.type_text(self.display, "learn the cello", 15)
                    self.assertTrue(self.wait_until(lambda: field.get_attribute("value") == "learn the cello"))
                self.server.answer_next(stall="headers")
                self.css('[data-action="goal-plan"]').click()
                self.assertTrue(self.wait_until(self.server.stalled.is_set, 15), "the plan was never asked for")
                self.shot(f"hub-waiting-{how}")
                if how == "escape":
                    self.press("Escape")
                else:
                    self.css('.hub-dialog [data-action="hub-dismiss"]').click()
                self.wait_gone(".hub-dialog")
                self.assertTrue(self.wait_until(self.server.dropped.is_set, 15), "closing the dialog left its request running")
        # What was typed is kept for the next time.
        self.wait_css('[data-hub-action="goal"]').click()
        self.assertEqual(self.wait_css('.hub-dialog [data-hub-field="request"]').get_attribute("value"),
                         "learn the cello")
        # The window's own close button works over the dialog, with the real pointer.
        window = real_keys.focus_window(self.display, "Tovrin")
        origin = real_keys.page_origin(self.driver, self.display, window)
        real_keys.click_element(self.driver, self.display, origin, self.css(".window-button.close"))
        self.assertTrue(self.wait_until(lambda: not harness._window_open(self.driver), 15),
                        "the window stayed open")
        harness.quit_app(self.driver)
        type(self).driver = self.driver = harness.start_app(self.home)
        self.wait_css(".app")


if __name__ == "__main__":
    import unittest
    unittest.main()
