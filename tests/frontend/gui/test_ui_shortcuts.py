"""The keyboard shortcuts of the catalogue pressed in the running application: each changes the
screen, and those that edit a note change its file; the shortcuts screen marks the actions that
cannot run yet; a floating panel shows its background opacity."""
import datetime
import os
import re

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from test_feature_task_timers import tasks_data
from support.ui_driver import SELECT_LAST_BLOCK, SharedUiTest, save_page_screenshot

SHOTS = os.environ.get("TOVRIN_SHOTS", "")


class ShortcutsTest(SharedUiTest):
    """One start of the application for the suite; each case makes the notes it edits."""

    def shot(self, name):
        if SHOTS:
            # Scrolling a row into view may have moved the frame sideways; a user's view is not.
            self.driver.execute_script("""
                for (const el of [document.scrollingElement, ...document.querySelectorAll('*')]) {
                  if (el && el.scrollLeft) el.scrollLeft = 0;
                }
                return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));""")
            save_page_screenshot(self.driver, os.path.join(SHOTS, name))

    def press(self, keys):
        self.chord(*keys) if len(keys) > 1 else self.keys(*keys)

    def note_file(self, path):
        return self.read(path)

    def open_note(self, notebook, title, body):
        self.new_notebook(notebook)
        self.new_note(title, body)
        return self.wait_file(lambda p, text: body in text)

    def test_editing_shortcuts_change_the_note_and_its_file(self):
        path = self.open_note("keys", "formats", "first line")
        today = datetime.date.today()
        # text typed on a new line, the keys pressed (after selecting the line when asked), what the file then holds
        cases = [
            ("heading one", False, [Keys.CONTROL, Keys.ALT, "1"], r"<h1[^>]*>heading one</h1>"),
            ("to the right", False, [Keys.CONTROL, "r"], r'<p[^>]*style="text-align:right"[^>]*>to the right</p>'),
            ("strong words", True, [Keys.CONTROL, "b"], r"<p[^>]*><strong>strong words</strong></p>"),
            ("slanted", True, [Keys.CONTROL, "i"], r"<p[^>]*><em>slanted</em></p>"),
            ("pushed in", False, [Keys.TAB], r'<p[^>]*data-pemro-indent="1"[^>]*>pushed in</p>'),
            ("due ", False, [Keys.CONTROL, ";"],
             re.escape("due " + today.strftime("%Y/%m/%d - ") + today.strftime("%a")) + "</p>"),
        ]
        for text, select, keys, expected in cases:
            with self.subTest(text=text):
                self.new_line(text)
                if select:
                    self.driver.execute_script(SELECT_LAST_BLOCK)
                self.press(keys)
                self.wait_file(lambda p, body: p == path and re.search(expected, body))

        # The link dialog asks for the address and links the selected words.
        self.new_line("the site")
        self.driver.execute_script(SELECT_LAST_BLOCK)
        self.chord(Keys.CONTROL, Keys.SHIFT, "k")
        self.answer_prompt("https://example.org/page")
        self.wait_file(lambda p, body: p == path and re.search(r'<a href="https://example.org/page"[^>]*>the site</a>', body))

        # A menu of the catalogue's actions opens at the caret, and its choice edits the note.
        self.new_line("in the middle")
        self.ctrl("e")
        menu = self.wait_css(".menu")
        labels = [self.text(i.find_element(By.CSS_SELECTOR, "span")) for i in self.all(".menu-item")]
        self.assertEqual(labels, ["Align left", "Align center", "Align right", "Align justify"])
        self.shot("shortcut-alignment-menu-dark-en.png")
        [i for i in menu.find_elements(By.CSS_SELECTOR, ".menu-item") if "Align center" in self.text(i)][0].click()
        self.wait_file(lambda p, body: p == path and re.search(r'<p[^>]*style="text-align:center"[^>]*>in the middle</p>', body))

        # Undo takes the last change back, in the file too.
        self.focus_end_of_note()
        self.ctrl("z")
        self.wait_file(lambda p, body: p == path and re.search(r"<p[^>]*>in the middle</p>", body) and "text-align:center" not in body)
        self.assertNotIn("text-align:center", self.note_file(path))

        # A menu left with Escape gives the keys back to the note.
        self.ctrl("e")
        self.wait_css(".menu")
        self.keys(Keys.ESCAPE)
        self.wait_gone(".menu")
        self.keys(" again")
        self.wait_file(lambda p, body: p == path and re.search(r"<p[^>]*>in the middle again</p>", body))

    def test_a_key_given_to_an_editing_action_in_settings_works_in_the_note(self):
        path = self.open_note("levels", "outline", "intro")
        self.keys(Keys.F4)
        self.wait_css('[data-shortcut="heading3"] .kbd-button').click()
        self.wait_css("[data-recording-shortcut]")
        ActionChains(self.driver).key_down(Keys.CONTROL).key_down(Keys.ALT).send_keys("h").key_up(Keys.ALT).key_up(Keys.CONTROL).perform()
        self.assertTrue(self.wait_until(lambda: self.text(self.css('[data-shortcut="heading3"] .kbd-button')) == "Ctrl+Alt+H"))
        self.ctrl("w")  # closes the settings tab, back to the note
        self.wait_gone(".settings")
        self.new_line("third level")
        self.chord(Keys.CONTROL, Keys.ALT, "h")
        self.wait_file(lambda p, body: p == path and re.search(r"<h3[^>]*>third level</h3>", body))

    def bind(self, action, keys, shown):
        """Gives `action` the keys `keys` on the shortcuts screen, as a user does, and goes back to the note."""
        self.keys(Keys.F4)
        self.wait_css(f'[data-shortcut="{action}"] .kbd-button').click()
        self.wait_css("[data-recording-shortcut]")
        self.chord(*keys)
        self.assertTrue(self.wait_until(lambda: self.text(self.css(f'[data-shortcut="{action}"] .kbd-button')) == shown))
        self.ctrl("w")
        self.wait_gone(".settings")

    def keep_shortcuts(self):
        """Puts the shortcut entries back as they are now when the case ends, so later cases meet them."""
        kept = self.driver.execute_script(
            "return Object.fromEntries(Object.keys(localStorage).filter(k => k.startsWith('pemro.shortcut.'))"
            ".map(k => [k, localStorage.getItem(k)]))")
        self.addCleanup(self.driver.execute_script, """
            for (const k of Object.keys(localStorage)) if (k.startsWith('pemro.shortcut.')) localStorage.removeItem(k);
            for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);
            window.dispatchEvent(new Event('shortcuts-updated'));""", kept)

    def field_holds(self, selector, value, focused=True):
        """Whether the note's first `selector` field shows `value` (and has the caret, when `focused`)."""
        return self.driver.execute_script(
            "const e = document.querySelector('.note-body[data-ready=\"true\"] .be-editor ' + arguments[0]);"
            " return !!e && ('value' in e ? e.value : e.textContent) === arguments[1]"
            " && (!arguments[2] || document.activeElement === e)",
            selector, value, focused)

    def test_undo_and_redo_keys_given_in_settings_reach_the_note_from_table_and_tasks_fields(self):
        path = self.open_note("rebound", "fields", "top line")
        self.keep_shortcuts()
        undo, redo = (Keys.CONTROL, Keys.ALT, "u"), (Keys.CONTROL, Keys.ALT, "y")
        self.bind("undo", undo, "Ctrl+Alt+U")
        self.bind("redo", redo, "Ctrl+Alt+Y")
        cell = lambda text: [c.replace("<br>", "") for c in re.findall(r"<t[dh](?: [^>]*)?>(.*?)</t[dh]>", text)][:1]
        title = lambda text: [t["title"] for t in (tasks_data(text) or {}).get("tasks", [])][:1]
        # the "/" entry, the field it puts the caret in, and what of the file that field shows
        cases = (("/table", ".be-cell-input", cell), ("/tasks", ".be-task-title", title))
        for typed, field, stored in cases:
            with self.subTest(typed):
                self.new_line(typed)
                self.wait_css('[data-feature="slash-menu"]')
                self.keys(Keys.ENTER)
                self.wait_gone('[data-feature="slash-menu"]')
                self.assertTrue(self.wait_until(lambda: self.field_holds(field, "")), f"no caret in {field}")
                # One letter: one step of the note's history, however slowly the keys arrive.
                self.keys("k")
                self.assertTrue(self.wait_until(lambda: stored(self.read(path)) == ["k"]), self.read(path))
                self.chord(*undo)
                self.assertTrue(self.wait_until(lambda: stored(self.read(path)) == [""]), self.read(path))
                self.assertTrue(self.wait_until(lambda: self.field_holds(field, "", focused=False)), "the field still shows the letter")
                self.css(f".be-editor {field}").click()
                self.assertTrue(self.wait_until(lambda: self.field_holds(field, "")), f"no caret in {field}")
                self.chord(*redo)
                self.assertTrue(self.wait_until(lambda: stored(self.read(path)) == ["k"]), self.read(path))
                self.assertTrue(self.wait_until(lambda: self.field_holds(field, "k", focused=False)), "the field does not show the letter again")

        # A timer's length not yet entered keeps its own undo: the keys leave the note as it is.
        self.css(".be-tasks .be-timer-open").click()
        self.assertTrue(self.wait_until(lambda: self.field_holds(".be-timer-length", "")), "no caret in the timer's length")
        self.keys("5")
        self.chord(*undo)
        self.keys("m")
        self.assertTrue(self.wait_until(lambda: self.field_holds(".be-timer-length", "5m")))
        self.assertTrue(self.field_holds(".be-task-title", "k", focused=False))
        self.assertEqual(title(self.read(path)), ["k"])

    def test_window_shortcuts_change_the_screen(self):
        self.open_note("tabs", "tabbed", "tab body")
        note_tabs = lambda: [t for t in self.all('[role="tab"]') if self.text(t) == "tabbed"]
        self.assertTrue(note_tabs())
        # table: keys, what the screen then shows
        cases = [
            ([Keys.CONTROL, "j"], lambda: not self.all(".explorer")),
            ([Keys.CONTROL, "j"], lambda: self.all(".explorer")),
            ([Keys.CONTROL, "w"], lambda: not note_tabs()),
            ([Keys.CONTROL, Keys.SHIFT, "t"], lambda: note_tabs()),
            ([Keys.ALT, Keys.HOME], lambda: self.text(self.css('[role="tab"][aria-selected="true"]')) == "Home"),
            ([Keys.CONTROL, "q"], lambda: self.all('[data-panel="quick"]')),
        ]
        for keys, shown in cases:
            with self.subTest(keys=keys):
                self.press(keys)
                self.assertTrue(self.wait_until(shown), f"{keys} did not change the screen")

        # In the quick-notes panel, Ctrl+Shift+A adds a quick note instead of opening the insert menu.
        before = len(self.all(".quick-list .note-row"))
        self.chord(Keys.CONTROL, Keys.SHIFT, "a")
        self.assertTrue(self.wait_until(lambda: len(self.all(".quick-list .note-row")) == before + 1))
        # A quick note with no text yet is named as one.
        active = lambda: [self.text(r) for r in self.all(".quick-list .note-row.active .note-row-title")]
        self.assertTrue(self.wait_until(lambda: active() == ["Untitled quick note"]), active())
        self.assertFalse(self.all(".menu"))
        self.css('[data-action="close-dock"]').click()

        # Zoom keys change the window's zoom, kept in settings.json.
        self.ctrl("=")
        self.wait_setting(lambda s: s["app"]["appScale"], 105)
        self.ctrl("0")
        self.wait_setting(lambda s: s["app"]["appScale"], 100)

    def test_the_shortcuts_screen_marks_no_action_as_unavailable(self):
        # Every shortcut of the catalogue now does something: none is marked, in either language.
        self.keys(Keys.F4)
        minimap = self.wait_css('[data-shortcut="toggle-minimap"]')
        minimap.location_once_scrolled_into_view
        for wired in ("bold", "heading1", "open-alignment-menu", "new-note", "palette", "toggle-ai-chat", "reference-ai",
                      "toggle-minimap", "acceptai", "rejectai", "prev-change", "next-change"):
            self.assertIsNone(self.css(f'[data-shortcut="{wired}"]').get_attribute("data-available"), wired)
        self.assertFalse(self.all(".shortcut-unavailable"))
        self.ctrl("j")  # the explorer out of the way, so the whole screen shows
        self.wait_gone(".explorer")
        self.shot("shortcuts-dark-en.png")
        self.css('[data-pref="language"] [data-value="ar"]').click()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "rtl"))
        self.assertFalse(self.all(".shortcut-unavailable"))
        self.css('[data-shortcut="acceptai"]').location_once_scrolled_into_view
        self.shot("shortcuts-dark-ar.png")
        self.css('[data-pref="language"] [data-value="en"]').click()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "ltr"))
        self.ctrl("j")
        self.wait_css(".explorer")
        self.ctrl("w")

    def test_a_floating_panel_stays_opaque_whatever_its_opacity_setting(self):
        self.keys(Keys.F4)
        slider = self.wait_css('[data-quick-pref="backgroundOpacity"]')
        slider.location_once_scrolled_into_view
        self.assertEqual(slider.get_attribute("value"), "60")
        slider.click()
        self.keys(Keys.END)  # the slider's own key for its maximum
        self.keys(Keys.ARROW_LEFT, Keys.ARROW_LEFT)
        self.wait_setting(lambda s: s["quickNotes"]["appearance"]["backgroundOpacity"], 90)
        self.ctrl("w")
        self.ctrl("q")
        dock = self.wait_css('.dock-floating[data-panel="quick"]')
        background = self.driver.execute_script("return getComputedStyle(arguments[0]).backgroundColor", dock)
        # The web view draws no backdrop blur, so a see-through panel would show the note behind through its text.
        self.assertRegex(background, r"^rgb\(", background)
        self.shot("quick-notes-floating-opacity-dark-en.png")
        self.css('[data-action="close-dock"]').click()
