"""The interface end to end in the real application: each flow checks the screen and the files
that the notes folder holds afterwards."""
import json
import os

from selenium.webdriver.common.by import By
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from support import harness
from support.ui_driver import UiTest


class FirstStartTest(UiTest):
    def test_first_start_shows_the_getting_started_library(self):
        self.assertEqual(self.tree_row("Getting Started").get_attribute("aria-expanded"), "true")
        self.tree_row("Start here")
        self.assertEqual(self.css(".note-title").get_attribute("value"), "Getting Started with Tovrin")
        path = self.wait_file(lambda p, text: p.endswith("Getting Started with Tovrin.md"))
        self.assertEqual(os.path.dirname(os.path.dirname(path)), "Getting Started/Start here")
        self.assertIn("Press Ctrl+N for a new note.", self.read(path))
        self.assertIn("Press Ctrl+N for a new note.", self.text(self.wait_css('.note-body[data-ready="true"]')))

    def test_the_web_views_own_context_menu_never_shows(self):
        prevented = self.driver.execute_script(
            "const e = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});"
            "document.querySelector('.explorer-header').dispatchEvent(e); return e.defaultPrevented;")
        self.assertTrue(prevented)
        self.assertFalse(self.all(".menu"))

    def test_text_has_our_own_menu_with_copy_and_paste(self):
        title = self.wait_css("input.note-title")
        self.driver.execute_script("arguments[0].focus(); arguments[0].select()", title)
        self.context_menu(title, "Copy")
        self.assertTrue(self.wait_until(lambda: self.invoke("plugin:clipboard-manager|read_text", {}).get("ok")
                                        == "Getting Started with Tovrin"))
        self.context_menu(title, "Select all")
        self.context_menu(title, "Paste")
        self.assertEqual(title.get_attribute("value"), "Getting Started with Tovrin")

    def test_the_tree_and_the_list_work_from_the_keyboard(self):
        notebook = self.tree_row("Getting Started")
        self.driver.execute_script("arguments[0].focus()", notebook)
        self.keys(Keys.ARROW_LEFT)
        self.assertTrue(self.wait_until(lambda: notebook.get_attribute("aria-expanded") == "false"))
        self.assertFalse([r for r in self.all(".section-row") if self.text(r) == "Start here1"])
        self.keys(Keys.ARROW_RIGHT, Keys.ARROW_DOWN, Keys.ENTER)
        self.assertEqual(self.tree_row("Start here").get_attribute("aria-selected"), "true")
        row = self.note_row("Getting Started with Tovrin")
        self.driver.execute_script("arguments[0].focus()", row)
        self.keys(Keys.F2)
        self.answer_prompt("guide")
        self.wait_file(lambda p, text: p.endswith("/guide.md") and "Press Ctrl+N" in text)

    def test_about_shows_the_version(self):
        self.keys(Keys.F4)
        self.wait_css('[data-action="about"]').click()
        self.assertTrue(self.wait_until(lambda: self.text(self.css("[data-about-version]")) == "Version 0.1.2"))
        self.keys(Keys.ESCAPE)
        self.wait_gone(".dialog.about")


class LibraryFlowTest(UiTest):
    def test_create_type_rename_and_move(self):
        self.new_notebook("work")
        self.assertEqual(self.text(self.css(".explorer-section")), "Notes")
        self.new_note("plan: q1/q2", "first line of the plan")
        path = self.wait_file(lambda p, text: "first line of the plan" in text)
        self.assertTrue(path.startswith("work/Notes/"), path)
        self.assertTrue(path.endswith("/plan q1 q2.md"), path)
        self.assertRegex(self.read(path), r"^<p[^>]*>first line of the plan</p>$")

        # Renaming the note moves its file; the old one is gone.
        self.context_menu(self.note_row("plan: q1/q2"), "Rename")
        self.answer_prompt("roadmap")
        renamed = self.wait_file(lambda p, text: p.endswith("/roadmap.md") and "first line of the plan" in text)
        self.assertNotIn(path, self.wait_until(lambda: path not in self.note_files() and self.note_files()) or self.note_files())

        # A second section, then the note moves there through the menu's section list.
        self.context_menu(self.tree_row("work"), "New section")
        self.answer_prompt("archive 2025")
        self.tree_row("Notes").click()
        self.context_menu(self.note_row("roadmap"), "Move to…")
        choices = [c for c in self.all(".choice") if self.text(c) == "work / archive 2025"]
        choices[0].click()
        self.css(".dialog-actions .primary").click()
        moved = self.wait_file(lambda p, text: p.startswith("work/archive 2025/") and p.endswith("/roadmap.md"))
        self.assertIn("first line of the plan", self.read(moved))
        self.assertTrue(self.wait_until(lambda: renamed not in self.note_files()))

        # Renaming the section renames its folder with the notes in it.
        self.context_menu(self.tree_row("archive 2025"), "Rename")
        self.answer_prompt("done")
        self.wait_file(lambda p, text: p.startswith("work/done/") and p.endswith("/roadmap.md"))
        self.assertFalse(os.path.exists(os.path.join(self.notes_root(), "work", "archive 2025")))

    def test_drag_a_note_onto_another_section(self):
        self.new_notebook("home")
        self.new_note("groceries", "milk")
        source = self.wait_file(lambda p, text: p.endswith("/groceries.md") and "milk" in text)
        self.context_menu(self.tree_row("home"), "New section")
        self.answer_prompt("errands")
        self.tree_row("Notes").click()
        # WebDriver cannot press a native drag; the page receives the same drag events a mouse gives.
        self.driver.execute_script("""
            const [row, target] = arguments;
            const data = new DataTransfer();
            row.dispatchEvent(new DragEvent('dragstart', {bubbles: true, dataTransfer: data}));
            target.dispatchEvent(new DragEvent('dragover', {bubbles: true, cancelable: true, dataTransfer: data}));
            target.dispatchEvent(new DragEvent('drop', {bubbles: true, cancelable: true, dataTransfer: data}));
        """, self.note_row("groceries"), self.tree_row("errands"))
        moved = self.wait_file(lambda p, text: p.startswith("home/errands/") and "milk" in text)
        self.assertTrue(moved.endswith("/groceries.md"))
        self.assertTrue(self.wait_until(lambda: source not in self.note_files()))

    def test_archive_restore_and_delete(self):
        self.new_notebook("trips")
        self.new_note("lisbon", "tram 28")
        path = self.wait_file(lambda p, text: "tram 28" in text)
        self.context_menu(self.note_row("lisbon"), "Move to archive")
        self.css(".dialog-actions .primary").click()
        self.wait_gone('.note-row[data-note-id]:not(.archive-row)')
        self.assertIn(path, self.note_files())  # archived notes keep their file

        self.css('[data-nav="archive"]').click()
        self.wait_css(".archive-row")
        self.assertEqual(self.text(self.css(".archive-row .note-row-title")), "lisbon")
        self.css('.archive-row [data-action="restore"]').click()
        self.wait_gone(".archive-row")
        self.css('[data-nav="archive"]').click()
        self.note_row("lisbon")

        self.context_menu(self.note_row("lisbon"), "Move to archive")
        self.css(".dialog-actions .primary").click()
        self.css('[data-nav="archive"]').click()
        self.css('.archive-row [data-action="delete"]').click()
        self.css(".dialog-actions .primary").click()
        self.wait_gone(".archive-row")
        self.assertTrue(self.wait_until(lambda: path not in self.note_files()), "the deleted note's file is still there")


class EditingTest(UiTest):
    def test_find_and_replace_in_a_note(self):
        self.new_notebook("words")
        self.new_note("animals", "cat and cat and dog")
        self.wait_file(lambda p, text: "cat and cat and dog" in text)
        self.ctrl("f")
        find = self.wait_css(".find-input")
        find.send_keys("cat")
        self.assertTrue(self.wait_until(lambda: self.text(self.css(".find-status")) == "1 of 2 matches"))
        self.css(".replace-input").send_keys("owl")
        self.css('[data-action="replace-all"]').click()
        self.assertEqual(self.text(self.css(".find-status")), "Replaced 2 matches")
        self.wait_file(lambda p, text: "owl and owl and dog" in text)
        self.keys(Keys.ESCAPE)
        self.wait_gone(".find-bar")

    def test_version_history_restores_an_earlier_text(self):
        self.new_notebook("drafts")
        document = self.new_note("essay", "first draft")
        path = self.wait_file(lambda p, text: "first draft" in text)
        self.ctrl("s")
        self.assertTrue(self.wait_until(lambda: self.finished_files(".backups")))
        document.send_keys(Keys.CONTROL, "a")
        document.send_keys("second draft")
        self.wait_file(lambda p, text: p == path and "second draft" in text and "first" not in text)

        self.css('[data-action="history"]').click()
        self.wait_css(".history-item")
        # The comparison is drawn after the list, by a module loaded on first use.
        self.assertTrue(self.wait_until(lambda: any("1 line removed, 1 line added" in self.text(e)
                                                    for e in self.all(".history-summary"))))
        self.css('[data-action="restore-version"]').click()
        self.wait_gone(".history")
        self.wait_file(lambda p, text: p == path and "first draft" in text and "second" not in text)
        self.assertIn("first draft", self.text(self.css(".note-document")))
        # The text it replaced is kept as a version too.
        self.assertTrue(self.wait_until(lambda: len(self.finished_files(".backups")) == 2), self.finished_files(".backups"))


class PreferencesTest(UiTest):
    def test_arabic_mirrors_the_layout(self):
        self.keys(Keys.F4)
        self.wait_css('[data-pref="language"] [data-value="ar"]').click()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "rtl"))
        nav = self.css(".nav").rect
        explorer = self.css(".explorer").rect
        width = self.driver.execute_script("return window.innerWidth")
        self.assertGreater(nav["x"], width / 2, "the navigation column sits on the right")
        self.assertLess(explorer["x"], nav["x"])
        self.assertEqual(self.text(self.css('[data-nav="settings"]')), "الإعدادات")
        buttons = self.css(".window-buttons").rect
        self.assertLess(buttons["x"], 200, "window buttons move to the leading end")

    def test_a_shortcut_changed_in_settings_works(self):
        self.keys(Keys.F4)
        self.wait_css('[data-shortcut="new-note"] .kbd-button').click()
        self.wait_css("[data-recording-shortcut]")
        ActionChains(self.driver).key_down(Keys.CONTROL).key_down(Keys.ALT).send_keys("m").key_up(Keys.ALT).key_up(Keys.CONTROL).perform()
        self.assertTrue(self.wait_until(lambda: self.text(self.css('[data-shortcut="new-note"] .kbd-button')) == "Ctrl+Alt+M"))
        stored = json.loads(self.driver.execute_script("return localStorage.getItem('pemro.shortcut.bindings')"))
        self.assertEqual(stored["new-note"], ["Ctrl", "Alt", "M"])

        # A key list another action has is refused until the user gives it over.
        self.css('[data-shortcut="closetab"] .kbd-button').click()
        self.wait_css("[data-recording-shortcut]")
        self.chord(Keys.CONTROL, Keys.ALT, "m")
        self.assertIn("New note", self.text(self.wait_css('[data-shortcut="closetab"] .shortcut-clash')))
        self.css('[data-shortcut="closetab"] .shortcut-clash .button:not(.primary)').click()

        before = len(self.note_files())
        self.tree_row("Start here").click()
        self.ctrl("n")  # the old keys no longer make a note
        self.chord(Keys.CONTROL, Keys.ALT, "m")
        self.assertTrue(self.wait_until(lambda: len(self.note_files()) == before + 1))
        self.assertFalse(self.wait_until(lambda: len(self.note_files()) > before + 1, 1), "the old keys made a note too")
        self.assertEqual(self.css(".note-title").get_attribute("value"), "Untitled")


class SettingsFileTest(UiTest):
    def settings_file(self):
        return self.stored("settings.json")

    def answer_dialog(self, path):
        self.assertEqual(self.invoke("automation_answer_dialog", {"answer": path}), {"ok": None})

    def test_a_preference_survives_a_restart_and_is_in_settings_json(self):
        self.keys(Keys.F4)
        self.wait_css('[data-pref="theme"] [data-value="light"]').click()
        self.assertFalse(self.driver.execute_script("return document.documentElement.classList.contains('dark')"))
        self.assertTrue(self.wait_until(lambda: (self.settings_file() or {}).get("app", {}).get("theme") == "light", 15),
                        self.settings_file())
        harness.quit_app(self.driver)
        self.driver = harness.start_app(self.home)
        self.assertFalse(self.driver.execute_script("return document.documentElement.classList.contains('dark')"))
        self.keys(Keys.F4)
        self.assertEqual(self.wait_css('[data-pref="theme"] [data-value="light"]').get_attribute("aria-checked"), "true")

    def test_export_then_import_settings(self):
        exported = os.path.join(self.home.path, "exported settings.json")
        self.keys(Keys.F4)
        self.wait_css('[data-pref="language"] [data-value="ar"]').click()
        self.answer_dialog(exported)
        self.css('[data-action="export-settings"]').click()
        self.assertTrue(self.wait_until(lambda: os.path.exists(exported)))
        with open(exported, encoding="utf-8") as f:
            snapshot = json.load(f)
        self.assertEqual((snapshot["format"], snapshot["app"]["language"]), ("pemro-settings", "ar"))

        self.css('[data-pref="language"] [data-value="en"]').click()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "ltr"))
        self.answer_dialog(exported)
        self.css('[data-action="import-settings"]').click()
        self.wait_css(".dialog-actions .primary").click()
        # The page reloads with the imported settings.
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "rtl", 15))


class ViewsTest(UiTest):
    def test_a_quick_note_is_kept_in_its_file_and_becomes_a_note(self):
        self.new_quick_note("buy bread")
        self.css('[data-action="promote-quick-note"]').click()
        self.wait_file(lambda p, text: p.startswith("Getting Started/Start here/") and "buy bread" in text)
        self.assertTrue(self.wait_until(lambda: not self.finished_files(".quick-notes")), self.finished_files(".quick-notes"))

    def test_the_split_editor_edits_a_second_note(self):
        self.new_notebook("pair")
        self.new_note("left", "alpha")
        self.wait_file(lambda p, text: p.endswith("/left.md") and "alpha" in text)
        self.new_note("right", "beta")
        self.css('[data-action="split"]').click()
        [row] = [r for r in self.wait_until(lambda: self.all(".split-chooser .note-row"))
                 if self.text(r.find_element(By.CSS_SELECTOR, ".note-row-title")) == "left"]
        row.click()
        second = self.wait_css('.split-pane .note-body[data-ready="true"] [contenteditable="true"]')
        self.assertEqual(len(self.all('.note-body[data-ready="true"]')), 2)
        second.send_keys(Keys.END, " gamma")
        self.wait_file(lambda p, text: p.endswith("/left.md") and "alpha gamma" in text)
        self.assertIn("beta", self.read(self.wait_file(lambda p, text: p.endswith("/right.md"))))

    def test_the_calendar_lists_the_notes_of_a_day(self):
        self.css('[data-nav="calendar"]').click()
        today = self.wait_css(".day.today")
        self.assertTrue(today.find_elements(By.CSS_SELECTOR, ".dot"))
        [row] = self.all(".calendar-day .note-row")
        self.assertEqual(self.text(row), "Getting Started with Tovrin")
        row.click()
        self.wait_css('.note-body[data-ready="true"]')
        self.assertEqual(self.css("input.note-title").get_attribute("value"), "Getting Started with Tovrin")

    def test_focus_mode_fills_the_screen_and_escape_leaves_it(self):
        document = self.new_note("quiet", "calm")
        self.wait_file(lambda p, text: p.endswith("/quiet.md") and "calm" in text)
        self.keys(Keys.F11)
        self.wait_css(".app.focus-mode")
        self.assertFalse(self.all(".nav"))
        self.assertFalse(self.all(".explorer"))
        document.send_keys(" and focused")
        self.wait_file(lambda p, text: p.endswith("/quiet.md") and "calm and focused" in text)
        self.keys(Keys.ESCAPE)
        self.wait_css(".nav")
        self.wait_gone(".app.focus-mode")
