"""The AI chat in the real application against a fake OpenAI-compatible service on 127.0.0.1: the
panel opened with a real Ctrl+K, answers streamed in pieces and stopped, the service's failures in
the app's words, notes as context (an excluded note never sent), an answer saved as a note,
conversations and drafts found again after a restart, and a new chat that reads no notes until
some are added. The own key goes only into the request's header. One start per suite."""
import json
import os
import unittest

from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from support import harness, real_keys
from fake_ai_server import FakeAiServer
from support.ui_driver import UiTest, save_page_screenshot

SHOTS = os.environ.get("TOVRIN_SHOTS", "")
MODEL = "tovrin-test-model"


class ChatTest(harness.SharedAppTest, UiTest):
    """One run of the application and one fake service for the whole suite."""
    server_key = None

    @classmethod
    def setUpClass(cls):
        if not real_keys.have_xdotool():
            raise unittest.SkipTest("xdotool is not installed (scripts/install-deps installs it)")
        cls.server = FakeAiServer(key=cls.server_key)
        try:
            super().setUpClass()
            cls.manager = harness.start_window_manager(cls.home)
        except BaseException:
            cls.server.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            harness.stop_window_manager(cls.manager)
            super().tearDownClass()
        finally:
            cls.server.stop()

    # The application is shared: nothing to start or stop per case.
    def setUp(self):
        self.display = harness.start_display()

    def tearDown(self):
        pass

    # ---- helpers ----
    def data(self, body, *args):
        answer = harness.run_async(self.driver, "await window.__tovrinDataReady; const d = window.__tovrinData;" + body,
                                   *args)
        self.assertNotIn("error", answer, answer.get("error"))
        return answer["ok"]

    def connect(self, **values):
        self.data("d.update(args[0]);", values)

    def stored_state(self):
        text = self.driver.execute_script("return localStorage.getItem('vestimor-storage')")
        return json.loads(text)["state"] if text else {}

    def wait_stored(self, pick, what, timeout=10):
        def value():
            try:
                return pick(self.stored_state())
            except (KeyError, IndexError, TypeError, StopIteration):
                return None
        found = self.wait_until(value, timeout)
        self.assertTrue(found, f"the browser storage never held {what}")
        return found

    def press(self, chord):
        """Presses `chord` with real X keys into the window, once the page has the keyboard focus."""
        real_keys.focus_window(self.display, "Tovrin")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.hasFocus()")),
                        "the page never had the keyboard focus")
        real_keys.press(self.display, chord)

    def shown_chat(self):
        return self.driver.execute_script("return document.querySelector('.ai-panel')?.dataset.conversationId ?? null")

    def new_chat(self):
        """A new chat in the panel, its input focused; answers its id."""
        before = self.shown_chat()
        if before is None:
            self.press("ctrl+k")
        else:
            self.wait_css('[data-action="new-chat"]').click()
        shown = self.wait_until(lambda: self.shown_chat() not in (None, before) and self.shown_chat())
        self.assertTrue(shown, "no new chat shows")
        return shown

    def ask(self, text):
        field = self.wait_css(".ai-panel .ai-input-text")
        field.send_keys(text)
        self.wait_until(lambda: field.get_attribute("value") == text)
        field.send_keys(Keys.ENTER)

    def last_answer(self):
        answers = self.all(".ai-panel .ai-answer")
        return answers[-1] if answers else None

    def wait_answer_done(self, timeout=15):
        """The last answer once it is no longer streaming."""
        self.assertTrue(self.wait_until(
            lambda: self.last_answer() is not None and "streaming" not in self.last_answer().get_attribute("class"),
            timeout), "the answer is still streaming")
        return self.last_answer()

    def shot(self, name):
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, f"ai-{name}.png"))


class LocalChatTest(ChatTest):
    """A local server: no key, plain HTTP on this machine."""

    def setUp(self):
        super().setUp()
        self.connect_local()

    def connect_local(self):
        self.connect(aiConnectionMode="local", localAiProvider="custom",
                     localBaseUrlByProvider={"ollama": "http://localhost:11434/v1", "lmstudio": "http://localhost:1234/v1",
                                             "custom": self.server.base_url},
                     localModelByProvider={"custom": MODEL})

    def test_a_ctrl_k_opens_a_chat_that_streams_an_answer_and_keeps_it(self):
        self.assertFalse(self.all(".ai-panel"), "the panel shows before it was asked for")
        conversation = self.new_chat()
        self.assertTrue(self.driver.execute_script(
            "return document.activeElement && document.activeElement.matches('.ai-input-text')"),
            "the chat input does not have the keyboard focus")
        self.ask("what is in my garden plan")
        answer = self.wait_answer_done()
        self.assertEqual(self.text(answer.find_element("css selector", ".ai-answer-body")),
                         "Echo: what is in my garden plan")
        sent = self.server.chats()[-1]
        self.assertNotIn("Authorization", sent["headers"])
        self.assertEqual(sent["body"]["model"], MODEL)
        self.assertTrue(sent["body"]["stream"])
        self.assertEqual(sent["body"]["messages"][-1], {"role": "user", "content": "what is in my garden plan"})
        # Stored as the conversation: named after its question, both messages, the tab open.
        stored = self.wait_stored(lambda s: next(c for c in s["conversations"] if c["id"] == conversation
                                                 and len(c["messages"]) == 2 and "status" not in c["messages"][1]),
                                  "the answered conversation")
        self.assertEqual(stored["title"], "what is in my garden plan")
        self.assertEqual([m["content"] for m in stored["messages"]],
                         ["what is in my garden plan", "Echo: what is in my garden plan"])
        self.assertIn(conversation, self.stored_state()["openConversationIds"])
        self.assertEqual(self.stored_state()["activeConversationId"], conversation)
        # Ctrl+K again hides the panel, and shows the same chat once more.
        self.press("ctrl+k")
        self.wait_gone(".ai-panel")
        self.press("ctrl+k")
        self.assertEqual(self.wait_css(".ai-panel").get_attribute("data-conversation-id"), conversation)

    def test_b_stop_ends_a_streaming_answer_with_what_came(self):
        self.new_chat()
        self.server.answer_next(text="First words and then a great deal more", hold=True)
        self.ask("tell me a long story")
        self.assertTrue(self.wait_until(self.server.held.is_set, 15), "the service was never asked")
        stop = self.wait_css('.ai-panel [data-action="stop-answer"]')
        self.assertTrue(self.wait_until(lambda: "First" in self.text(self.last_answer())), "no text while streaming")
        self.shot("streaming")
        stop.click()
        self.server.release()
        answer = self.wait_answer_done()
        self.assertIn("stopped", answer.get_attribute("class"))
        self.assertEqual(self.text(answer.find_element("css selector", ".ai-answer-body")), "First")
        self.wait_css('.ai-panel [data-action="send-chat"]')
        self.wait_stored(lambda s: any(m.get("status") == "stopped" and m["content"] == "First "
                                       for c in s["conversations"] for m in c["messages"]), "the stopped answer")

    def test_c_failures_are_told_in_the_apps_words(self):
        cases = [
            ({"status": 429}, "The AI service is busy with too many requests."),
            ({"quota": True}, "Your AI allowance is used up for now."),
            ({"text": "one two three four five six", "cut": True}, "The answer was cut off before it ended."),
            ({"status": 500}, "The AI service had a problem (500)."),
            # A local server that says it does not allow the page's origin, and one that wants a key.
            ({"status": 403}, "Allow the origin tovrin://localhost"),
            ({"status": 401}, "the key is wrong or missing"),
        ]
        self.new_chat()
        for script, words in cases:
            with self.subTest(words):
                self.server.answer_next(**script)
                self.ask("again")
                answer = self.wait_answer_done()
                failure = self.wait_until(lambda: self.all(".ai-panel .ai-answer:last-child .ai-failure"))
                self.assertTrue(failure, f"no failure shown for {script}")
                self.assertIn(words, self.text(failure[0]))
                self.assertIn("failed", answer.get_attribute("class"))
        # A model the server does not have.
        self.connect(localModelByProvider={"custom": "no-such-model"})
        try:
            self.ask("and now")
            self.wait_answer_done()
            self.assertIn("doesn’t have the chosen model", self.text(self.last_answer()))
        finally:
            self.connect(localModelByProvider={"custom": MODEL})
        # Nobody listening at the address.
        self.connect(localBaseUrlByProvider={"custom": "http://127.0.0.1:9/v1"})
        try:
            self.ask("anyone there")
            self.wait_answer_done()
            self.assertIn("couldn’t reach your local AI server", self.text(self.last_answer()))
        finally:
            self.connect_local()
        self.shot("failures")

    def test_d_notes_read_by_the_chat_and_a_note_kept_from_it(self):
        ids = self.data("""
            const s = d.state(); const nb = s.notebooks[0]; const sec = nb.folders[0];
            const a = await d.createNote(nb.id, sec.id, {title: 'Garden plan', content: '<p>Tomatoes go by the south wall.</p>'});
            const b = await d.createNote(nb.id, sec.id, {title: 'Private diary', content: '<p>The secret word is marmalade.</p>'});
            return [a.id, b.id];""")
        # The diary is kept from the AI in the AI guide, and library.json says so.
        self.wait_css('[data-nav="settings"]').click()
        guide = self.wait_css('[data-feature="ai-guide"]')
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'start'})", guide)
        guide.find_element("css selector", ".ai-guide-filter").send_keys("diary")
        self.wait_css(f'.ai-guide-list li[data-note-id="{ids[1]}"] [data-action="include-in-ai"]').click()
        self.shot("guide")

        def included(note_id):
            for notebook in (self.stored("library.json") or {}).get("notebooks", []):
                for section in notebook.get("sections", []):
                    for note in section.get("notes", []):
                        if note["id"] == note_id:
                            return note.get("includeInAiContext")
            return None
        self.assertTrue(self.wait_until(lambda: included(ids[1]) is False, 15), "library.json still includes the diary")
        self.assertIs(included(ids[0]), True)
        conversation = self.new_chat()
        self.wait_css('.ai-panel [data-action="add-notes"]').click()
        self.wait_css(".ai-picker-filter").send_keys("a")
        for note in ids:
            self.wait_css(f'.ai-picker input[data-note-id="{note}"]').click()
        self.wait_css('.ai-picker [data-action="add-picked"]').click()
        self.wait_gone(".ai-picker")
        # What the first message sends is shown before it goes: one note, its characters.
        line = self.wait_css(".ai-panel .ai-will-send")
        chars = len("Tomatoes go by the south wall.")
        self.assertEqual(line.get_attribute("data-notes"), "1")
        self.assertEqual(line.get_attribute("data-chars"), str(chars))
        self.assertIn(f"1 note ({chars} characters)", self.text(line))
        kept_out = self.wait_css(f'.ai-panel .ai-context-notes li[data-note-id="{ids[1]}"]')
        self.assertIn("left-out", kept_out.get_attribute("class"))
        self.shot("context")
        self.ask("where do tomatoes go")
        self.wait_answer_done()
        sent = json.dumps(self.server.chats()[-1]["body"], ensure_ascii=False)
        self.assertIn("Tomatoes go by the south wall.", sent)
        self.assertIn("Garden plan", sent)
        self.assertNotIn("marmalade", sent)
        self.assertNotIn("Private diary", sent)
        self.wait_gone(".ai-panel .ai-will-send")
        # The storage entry is written once the changes pause: an earlier entry may hold the chat without its notes.
        stored = self.wait_stored(lambda s: next(c for c in s["conversations"] if c["id"] == conversation
                                                 and c["contextItems"]), "the conversation with its notes")
        self.assertEqual(sorted(i["noteId"] for i in stored["contextItems"]), sorted(ids))
        # The reference switched to instructions goes as instructions.
        self.wait_css(f'.ai-panel li[data-note-id="{ids[0]}"] [data-action="switch-role"]').click()
        self.ask("and peppers")
        self.wait_answer_done()
        system = [m["content"] for m in self.server.chats()[-1]["body"]["messages"] if m["role"] == "system"]
        self.assertTrue(any(m.startswith("Instructions to follow, from the note “Garden plan”") for m in system), system)

    def test_e_an_answer_becomes_a_note(self):
        self.new_chat()
        self.server.answer_next(text="# Seed list\n\n- basil\n- chard <b>not bold</b>")
        self.ask("make a seed list")
        answer = self.wait_answer_done()
        # Markdown shown as structure, markup in the answer shown as text.
        self.assertEqual(self.text(answer.find_element("css selector", "h1")), "Seed list")
        self.assertFalse(answer.find_elements("css selector", ".ai-answer-body b"))
        self.assertIn("<b>not bold</b>", self.text(answer))
        answer.find_element("css selector", '[data-action="answer-to-note"]').click()
        path = self.wait_file(lambda p, text: p.endswith("/Seed list.md") and "basil" in text)
        text = self.read(path)
        self.assertIn("<li", text)
        self.assertIn("&lt;b&gt;not bold&lt;/b&gt;", text)
        # Read as Markdown: the blank line after the heading parts blocks and makes no empty line.
        self.assertNotRegex(text, r"<p[^>]*>(<br>)?</p>")

    def test_f_alt_k_quotes_the_selection_into_the_chat(self):
        note = self.data("""
            const s = d.state(); const nb = s.notebooks[0]; const sec = nb.folders[0];
            const n = await d.createNote(nb.id, sec.id, {title: 'Recipes', content: '<p>Bake for forty minutes.</p>'});
            return n.id;""")
        self.wait_css(f'.note-row[data-note-id="{note}"]').click()
        body = self.wait_css('.note-body[data-ready="true"] .be-editor')
        self.assertTrue(self.wait_until(lambda: "forty" in self.text(body)))
        self.driver.execute_script("""
            const p = [...document.querySelectorAll('.be-editor p')].find(x => x.textContent.includes('forty'));
            const r = document.createRange(); r.selectNodeContents(p);
            const sel = getSelection(); sel.removeAllRanges(); sel.addRange(r);""")
        self.press("alt+k")
        field = self.wait_css(".ai-panel .ai-input-text")
        self.assertTrue(self.wait_until(lambda: "> Bake for forty minutes." in (field.get_attribute("value") or "")))
        self.assertIn("From “Recipes”:", field.get_attribute("value"))
        conversation = self.wait_css(".ai-panel").get_attribute("data-conversation-id")
        self.wait_css(f'.ai-panel .ai-context-notes li[data-note-id="{note}"]')
        self.wait_stored(lambda s: s["noteChats"].get(note) == conversation, "the note's conversation")
        self.assertTrue(self.driver.execute_script(
            "return document.activeElement && document.activeElement.matches('.ai-input-text')"))

    def test_g_conversations_and_drafts_survive_a_restart(self):
        conversation = self.new_chat()
        field = self.wait_css(".ai-panel .ai-input-text")
        field.send_keys("half a thought")
        self.wait_stored(lambda s: s["chatDrafts"].get(conversation) == "half a thought", "the draft")
        before = self.stored_state()
        harness.quit_app(self.driver)
        # The rest of the suite runs in the new start.
        type(self).driver = self.driver = harness.start_app(self.home)
        self.connect_local()
        panel = self.wait_css(".ai-panel")
        self.assertEqual(panel.get_attribute("data-conversation-id"), conversation)
        self.assertEqual(self.wait_css(".ai-panel .ai-input-text").get_attribute("value"), "half a thought")
        after = self.stored_state()
        self.assertEqual(after["openConversationIds"], before["openConversationIds"])
        self.assertEqual([c["title"] for c in after["conversations"]], [c["title"] for c in before["conversations"]])
        # Sending empties the draft, and an empty draft is not kept.
        self.ask(Keys.END + " finished")
        self.wait_answer_done()
        self.wait_stored(lambda s: conversation not in s["chatDrafts"] or None, "no draft", timeout=10)

    def test_h_settings_connect_a_local_server_and_list_its_models(self):
        self.connect(aiConnectionMode="pemro", localAiProvider="ollama",
                     localBaseUrlByProvider={"ollama": "http://localhost:11434/v1", "custom": ""},
                     localModelByProvider={})
        self.wait_css('[data-nav="settings"]').click()
        panel = self.wait_css('[data-feature="ai"]')
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'start'})", panel)
        self.assertIn("no Tovrin AI service", self.text(self.wait_css("[data-no-service]")))
        # On the AI settings page the text does not send the user to the page they are on.
        self.assertNotIn("Settings ▸ AI", self.text(self.css("[data-no-service]")))
        self.wait_css('[data-pref="aiConnectionMode"] [data-value="local"]').click()
        self.wait_css('[data-pref="localAiProvider"] [data-value="custom"]').click()
        address = self.wait_css('input[name="ai-local-address"]')
        address.send_keys("http://192.168.0.9:8080/v1")
        self.assertIn("on this computer only", self.text(self.wait_css(".ai-settings-problem")))
        self.assertFalse(self.wait_css('[data-action="list-models"]').is_enabled())
        address.click()
        self.chord(Keys.CONTROL, "a")
        address.send_keys(self.server.base_url)
        self.wait_gone(".ai-settings-problem")
        self.wait_css('[data-action="list-models"]').click()
        status = self.wait_css("[data-models-status]")
        self.assertTrue(self.wait_until(lambda: self.text(status) == "2 models found."), self.text(status))
        self.assertEqual(self.server.requests[-1]["path"], "/v1/models")
        Select(self.wait_css('select[name="ai-local-model-list"]')).select_by_value(MODEL)
        self.shot("settings")
        self.wait_setting(lambda s: (s["app"]["aiConnectionMode"], s["app"]["localAiProvider"],
                                     s["app"]["localBaseUrlByProvider"]["custom"], s["app"]["localModelByProvider"]["custom"],
                                     s["app"]["aiProvider"], s["app"]["localModel"]),
                          ("local", "custom", self.server.base_url, MODEL, "custom", MODEL))
        self.new_chat()
        self.ask("set up through the settings")
        self.assertEqual(self.text(self.wait_answer_done().find_element("css selector", ".ai-answer-body")),
                         "Echo: set up through the settings")

    def test_i_the_panel_stands_at_the_inline_end_in_both_directions(self):
        conversation = self.new_chat()
        self.server.answer_next(text="**Bold** point\n\n```\ncode line\n```\n\nSee https://example.org/page.")
        self.ask("show me the look")
        self.wait_answer_done()
        try:
            for language, theme, send in (("en", "dark", "Send"), ("en", "light", "Send"), ("ar", "dark", "إرسال"),
                                          ("ar", "light", "إرسال")):
                with self.subTest(language=language, theme=theme):
                    self.connect(language=language, theme=theme)
                    self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
                        "return document.documentElement.dir") == ("rtl" if language == "ar" else "ltr")))
                    panel = self.wait_css(".ai-panel").rect
                    main = self.css(".main-area").rect
                    if language == "ar":
                        self.assertLessEqual(panel["x"] + panel["width"], main["x"] + 1)
                    else:
                        self.assertGreaterEqual(panel["x"] + 1, main["x"] + main["width"])
                    field = self.wait_css(".ai-panel .ai-input-text")
                    field.send_keys("x")
                    self.assertTrue(self.wait_until(
                        lambda: self.text(self.css('.ai-panel [data-action="send-chat"]')) == send))
                    field.send_keys(Keys.BACKSPACE)
                    link = self.wait_css(".ai-panel .ai-answer:last-child a.ai-link")
                    self.assertEqual(link.get_attribute("href"), "https://example.org/page")
                    self.next_frames()
                    self.shot(f"panel-{theme}-{language}")
        finally:
            self.connect(language="en", theme="dark")
        self.assertEqual(self.wait_css(".ai-panel").get_attribute("data-conversation-id"), conversation)
        # The chat's own zoom area.
        zoom = "return getComputedStyle(document.querySelector('.ai-panel')).zoom"
        self.data("d.update({interfaceScale: {...d.state().interfaceScale, chat: 120}});")
        try:
            self.assertTrue(self.wait_until(lambda: self.driver.execute_script(zoom) == "1.2"),
                            self.driver.execute_script(zoom))
        finally:
            self.data("d.update({interfaceScale: {...d.state().interfaceScale, chat: 100}});")

    def open_guide(self, needle):
        """The AI guide in the settings, filtered to the notes whose titles hold `needle`."""
        self.wait_css('[data-nav="settings"]').click()
        guide = self.wait_css('[data-feature="ai-guide"]')
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'start'})", guide)
        field = guide.find_element("css selector", ".ai-guide-filter")
        field.click()
        self.chord(Keys.CONTROL, "a")
        field.send_keys(needle)
        self.wait_until(lambda: field.get_attribute("value") == needle)
        return guide

    def test_j_the_note_list_groups_notes_by_their_ai_role(self):
        made = self.data("""
            const nb = d.state().notebooks[0];
            const sec = d.createSection(nb.id, 'Roles');
            const ids = [];
            for (const title of ['Alpha facts', 'Bravo style', 'Charlie facts'])
              ids.push((await d.createNote(nb.id, sec.id, {title, content: '<p>' + title + '</p>'})).id);
            return {notebook: nb.id, section: sec.id, notes: ids};""")
        alpha, bravo, charlie = made["notes"]
        self.open_guide("Bravo")
        Select(self.wait_css(f'.ai-guide-list li[data-note-id="{bravo}"] select[data-guide="role"]')).select_by_value("rules")
        self.wait_css(f'[data-section-id="{made["section"]}"]').click()
        self.wait_css(f'.note-row[data-note-id="{alpha}"]')

        def shown():
            return self.driver.execute_script("""
                return [...document.querySelectorAll('.note-list-line')]
                  .sort((a, b) => a.dataset.index - b.dataset.index)
                  .flatMap(line => [...line.querySelectorAll('.group-heading, .note-row')])
                  .map(el => el.dataset.group ? '#' + el.dataset.group : el.dataset.noteId);""")

        def choose(words):
            self.wait_css('.explorer-header [aria-label="Sort"]').click()
            items = self.wait_until(lambda: [i for i in self.all(".menu .menu-item") if words in self.text(i)])
            self.assertTrue(items, f"no menu item {words}")
            items[0].click()
            self.wait_gone(".menu")

        self.assertEqual(shown(), [alpha, bravo, charlie])
        choose("Group by AI role")
        self.assertTrue(self.wait_until(lambda: shown() == ["#rules", bravo, "#context", alpha, charlie]), shown())
        self.assertEqual(self.text(self.css('.group-heading[data-group="rules"]')), "Instructions")
        choose("Reference first")
        self.assertTrue(self.wait_until(lambda: shown() == ["#context", alpha, charlie, "#rules", bravo]), shown())
        # A new order keeps the grouping, and sorts inside each group.
        choose("Title · Descending")
        self.assertTrue(self.wait_until(lambda: shown() == ["#context", charlie, alpha, "#rules", bravo]), shown())
        self.shot("role-groups")
        key = f'{made["notebook"]}:{made["section"]}'

        def kept():
            return (self.stored("library.json") or {}).get("library", {}).get("sectionSortConfigs", {}).get(key)
        self.assertTrue(self.wait_until(lambda: kept() == {"by": "title", "dir": "desc", "roleGroup": True,
                                                           "roleDirRulesFirst": False}, 15), kept())

    def test_k_a_long_latin_title_in_the_arabic_guide_shows_its_start(self):
        title = "Quarterly planning for the vegetable garden and the orchard beyond the old stone wall"
        note = self.data("""
            const s = d.state(); const nb = s.notebooks[0]; const sec = nb.folders[0];
            return (await d.createNote(nb.id, sec.id, {title: args[0], content: '<p>x</p>'})).id;""", title)
        self.connect(language="ar")
        try:
            self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "rtl"))
            self.open_guide("Quarterly")
            span = self.wait_css(f'.ai-guide-list li[data-note-id="{note}"] .ai-guide-title > span:first-child')
            # The settings column is narrow enough that the title is cut; its first letter stays in view.
            self.driver.execute_script("arguments[0].closest('.ai-guide').style.maxWidth = '420px'", span)
            self.next_frames()
            seen = self.driver.execute_script("""
                const span = arguments[0], text = span.firstChild, r = document.createRange();
                r.setStart(text, 0); r.setEnd(text, 1);
                const first = r.getBoundingClientRect(), box = span.getBoundingClientRect();
                return {cut: span.scrollWidth > span.clientWidth, first: [first.left, first.right],
                        box: [box.left, box.right], text: text.data};""", span)
            self.assertEqual(seen["text"], title)
            self.assertTrue(seen["cut"], "the title is not long enough to be cut")
            self.assertGreaterEqual(seen["first"][0], seen["box"][0] - 1, seen)
            self.assertLessEqual(seen["first"][1], seen["box"][1] + 1, seen)
            self.shot("guide-ar-long-title")
        finally:
            self.driver.execute_script("document.querySelector('.ai-guide')?.style.removeProperty('max-width')")
            self.connect(language="en")

    def test_l_the_personality_chosen_in_the_settings_shapes_the_answers(self):
        self.wait_css('[data-nav="settings"]').click()
        panel = self.wait_css('[data-feature="ai"]')
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'start'})", panel)
        self.wait_css('[data-pref="aiPersonality"] [data-value="brief"]').click()
        try:
            self.wait_setting(lambda s: s["app"]["aiPersonality"], "brief")
            self.new_chat()
            self.ask("how long to boil an egg")
            self.wait_answer_done()
            system = self.server.chats()[-1]["body"]["messages"][0]
            self.assertEqual(system["role"], "system")
            self.assertIn("Be brief and direct", system["content"])
            self.assertNotIn("plainly and precisely", system["content"])
        finally:
            self.connect(aiPersonality="russell")

    def test_m_a_closed_chat_opens_again_from_the_chats_list_and_can_be_archived(self):
        first = self.new_chat()
        self.ask("remember the trellis")
        self.wait_answer_done()
        self.new_chat()

        def pick(words):
            self.wait_css('.ai-panel [data-action="chat-history"]').click()
            items = self.wait_until(lambda: [i for i in self.all(".menu .menu-item") if self.text(i) == words])
            self.assertTrue(items, f"no item {words} in {[self.text(i) for i in self.all('.menu .menu-item')]}")
            items[0].click()
            self.wait_gone(".menu")

        def stored_first():
            return next(c for c in self.stored_state()["conversations"] if c["id"] == first)

        # A closed tab keeps its chat, and the chats list opens it again.
        self.wait_css(f'.ai-tab[data-conversation-id="{first}"] [data-action="close-chat"]').click()
        self.wait_gone(f'.ai-tab[data-conversation-id="{first}"]')
        pick("remember the trellis")
        self.assertTrue(self.wait_until(lambda: self.shown_chat() == first), self.shown_chat())
        self.assertIn("Echo: remember the trellis", self.text(self.css(".ai-panel .ai-messages")))
        # Archiving closes its tab and marks it; choosing it again takes the mark away.
        pick("Archive this chat")
        self.assertTrue(self.wait_until(lambda: self.shown_chat() not in (None, first)), self.shown_chat())
        self.wait_stored(lambda s: first not in s["openConversationIds"] and stored_first()["archived"] is True,
                         "the archived chat")
        self.shot("chats-list")
        pick("remember the trellis · archived")
        self.assertTrue(self.wait_until(lambda: self.shown_chat() == first), self.shown_chat())
        self.wait_stored(lambda s: first in s["openConversationIds"] and stored_first()["archived"] is False,
                         "the chat open again")

    def test_n_a_new_chat_starts_with_no_notes(self):
        note = self.data("""
            const s = d.state(); const nb = s.notebooks[0]; const sec = nb.folders[0];
            return (await d.createNote(nb.id, sec.id, {title: 'Seeds', content: '<p>Sow the chard.</p>'})).id;""")
        before = self.new_chat()
        self.wait_css('.ai-panel [data-action="add-notes"]').click()
        self.wait_css(".ai-picker-filter").send_keys("Seeds")
        self.wait_css(f'.ai-picker input[data-note-id="{note}"]').click()
        self.wait_css('.ai-picker [data-action="add-picked"]').click()
        self.wait_gone(".ai-picker")
        self.wait_css(f'.ai-panel .ai-context-notes li[data-note-id="{note}"]')
        self.wait_stored(lambda s: next(c for c in s["conversations"] if c["id"] == before)["contextItems"],
                         "the first chat's notes")
        for how in ("button", "ctrl+k"):
            with self.subTest(how):
                if how == "button":
                    fresh = self.new_chat()
                else:
                    # Ctrl+K without a chat open starts one too.
                    for tab in self.all(".ai-tab [data-action='close-chat']"):
                        tab.click()
                    self.wait_gone(".ai-panel")
                    fresh = self.new_chat()
                self.assertNotEqual(fresh, before)
                self.wait_css('.ai-panel [data-action="add-notes"]')
                self.assertEqual(self.all(".ai-panel .ai-context-notes li"), [])
                self.assertEqual(self.wait_stored(
                    lambda s: [c for c in s["conversations"] if c["id"] == fresh], "the new chat")[0]["contextItems"], [])
                self.ask("anything to sow")
                self.wait_answer_done()
                self.assertNotIn("Sow the chard.", json.dumps(self.server.chats()[-1]["body"]))


class OwnKeyChatTest(ChatTest):
    """The public service with the user's own key, reached at the fake through the test build's hook."""
    server_key = "sk-test-own-key-0123456789abcdef"

    @classmethod
    def prepare_home(cls, home):
        import fake_services
        missing = fake_services.missing_tools()
        if missing:
            raise unittest.SkipTest(f"not installed: {', '.join(missing)}")
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise unittest.SkipTest("no private session bus (run under dbus-run-session)")
        cls.keyring = fake_services.Keyring(home.path)
        cls.keyring.store("Pemro/own-ai-key", cls.server_key)

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            if getattr(cls, "keyring", None):
                cls.keyring.stop()

    def point_at_fake(self):
        self.driver.execute_script("window.__tovrinAiServices = {openai: arguments[0]};", self.server.base_url)
        self.connect(aiConnectionMode="openai", aiModel=MODEL)

    def test_the_key_goes_only_into_the_header(self):
        self.assertTrue(self.wait_until(lambda: self.data("return d.state().ownAiKey;") == self.server_key),
                        "the stored key was not read at start")
        self.point_at_fake()
        self.new_chat()
        self.ask("hello with my key")
        answer = self.wait_answer_done()
        self.assertEqual(self.text(answer.find_element("css selector", ".ai-answer-body")), "Echo: hello with my key")
        sent = self.server.chats()[-1]
        self.assertEqual(sent["headers"].get("Authorization"), f"Bearer {self.server_key}")
        self.assertNotIn(self.server_key, json.dumps(sent["body"]))
        # Never in the page's storage, the settings file or any other file of the notes folder.
        self.data("d.flush();")
        storage = self.driver.execute_script(
            "return JSON.stringify(Object.keys(localStorage).map(k => [k, localStorage.getItem(k)]))")
        self.assertNotIn(self.server_key, storage)
        self.assertNotIn("sk-test-own-key", storage)
        self.wait_setting(lambda s: s["app"]["aiConnectionMode"], "openai")
        for folder, _dirs, files in os.walk(self.home.path):
            if "keyrings" in folder:
                continue
            for name in files:
                try:
                    with open(os.path.join(folder, name), "rb") as f:
                        self.assertNotIn(self.server_key.encode(), f.read(), os.path.join(folder, name))
                except OSError:
                    pass

    def test_a_refused_key_is_said_so(self):
        self.point_at_fake()
        self.connect(ownAiKey="sk-wrong")
        try:
            self.new_chat()
            self.ask("hello")
            self.wait_answer_done()
            self.assertIn("The AI service refused your key.", self.text(self.last_answer()))
            self.assertEqual(self.server.chats()[-1]["headers"].get("Authorization"), "Bearer sk-wrong")
        finally:
            self.connect(ownAiKey=self.server_key)

    def test_the_makers_service_says_plainly_that_this_build_has_none(self):
        self.connect(aiConnectionMode="pemro")
        try:
            count = len(self.server.chats())
            self.new_chat()
            self.ask("hello")
            self.wait_answer_done()
            self.assertIn("This copy of Tovrin has no Tovrin AI service.", self.text(self.last_answer()))
            self.assertEqual(len(self.server.chats()), count)
        finally:
            self.connect(aiConnectionMode="openai")


if __name__ == "__main__":
    unittest.main()
