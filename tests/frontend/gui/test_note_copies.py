"""A note's version copies removed from its version history, and a note discarded as its tab closes,
end to end in the real application with real X keys and clicks, in English and in Arabic: each asks
first, and the notes folder shows the chosen file gone and every other one kept."""
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from support.ui_driver import RealKeysTest, set_look


class NoteFilesTest(RealKeysTest):
    def prompt_buttons(self):
        """The Cancel and confirm buttons of the question asked, once it is shown."""
        dialog = self.wait_css('.dialog-backdrop .dialog:not(.history)')
        return dialog.find_elements(By.CSS_SELECTOR, ".dialog-actions button")

    def prompt_title(self):
        return self.text(self.wait_css('.dialog-backdrop .dialog:not(.history) .dialog-title'))


class VersionCopiesTest(NoteFilesTest):
    def versions(self):
        return self.finished_files(".backups")

    def note_with_two_versions(self):
        """A note saved as a version twice, with other text each time: (older copy, newer copy)."""
        self.new_notebook("drafts")
        document = self.new_note("essay", "first draft")
        path = self.wait_file(lambda p, text: p.endswith("/essay.md") and "first draft" in text)
        self.ctrl("s")
        self.assertTrue(self.wait_until(lambda: len(self.versions()) == 1), self.versions())
        older = self.versions()[0]
        document.send_keys(Keys.CONTROL, "a")
        document.send_keys("second draft")
        self.wait_file(lambda p, text: p == path and "second draft" in text and "first" not in text)
        self.ctrl("s")
        self.assertTrue(self.wait_until(lambda: len(self.versions()) == 2), self.versions())
        newer = next(name for name in self.versions() if name != older)
        return older, newer

    def test_a_version_is_deleted_with_the_pointer_after_a_question_in_arabic(self):
        older, newer = self.note_with_two_versions()
        set_look(self.driver, "ar", "light")
        self.css('[data-action="history"]').click()
        self.assertTrue(self.wait_until(lambda: len(self.all(".history-item")) == 2))
        delete = self.css('[data-action="delete-version"]')
        self.assertEqual(self.text(delete), "حذف هذه النسخة")
        self.all(".history-item")[1].click()

        # Cancelled, nothing goes.
        delete.click()
        self.assertEqual(self.prompt_title(), "أتحذف هذه النسخة؟")
        self.prompt_buttons()[0].click()
        self.wait_gone(".dialog:not(.history)")
        self.assertEqual(self.versions(), sorted([older, newer]))

        delete.click()
        self.prompt_buttons()[1].click()
        self.assertTrue(self.wait_until(lambda: self.versions() == [newer]), self.versions())
        self.assertTrue(self.wait_until(lambda: len(self.all(".history-item")) == 1))
        self.assertTrue(self.wait_until(lambda: "second draft" in self.text(self.css(".note-document"))))

    def test_a_version_is_deleted_from_the_keyboard(self):
        older, newer = self.note_with_two_versions()
        self.run_from_palette("version history", "version-history")
        self.assertTrue(self.wait_until(lambda: len(self.all(".history-item")) == 2))
        # Saved within moments of each other, the two still read apart.
        names = [self.text(i) for i in self.all(".history-item")]
        self.assertEqual(len(set(names)), 2, names)
        # Tab takes the keyboard into the list, to the newest version; Delete asks about it.
        self.press("Tab")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('history-item')")))
        self.press("Delete")
        self.assertEqual(self.prompt_title(), "Delete this version?")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('danger')")))
        self.press("Return")
        self.assertTrue(self.wait_until(lambda: self.versions() == [older]), self.versions())
        self.assertTrue(self.wait_until(lambda: len(self.all(".history-item")) == 1))


class DiscardOnCloseTest(NoteFilesTest):
    def tab(self, title):
        tabs = self.wait_until(lambda: [t for t in self.all(".tab") if self.text(t) == title])
        self.assertTrue(tabs, f"no tab {title}")
        return tabs[0]

    def two_notes(self):
        """Two notes with text, each open in a tab of its own: the paths of their files."""
        self.new_notebook("scraps")
        self.new_note("scratch", "throwaway words")
        scratch = self.wait_file(lambda p, text: p.endswith("/scratch.md") and "throwaway words" in text)
        self.new_note("keep", "words to keep")
        keep = self.wait_file(lambda p, text: p.endswith("/keep.md") and "words to keep" in text)
        self.tab("scratch")
        self.tab("keep")
        return scratch, keep

    def scraps(self):
        """The note files of the notebook the cases make."""
        return [p for p in self.note_files() if p.startswith("scraps/")]

    def menu_labels(self):
        self.wait_css(".menu")
        return [self.text(i.find_element(By.CSS_SELECTOR, "span")) for i in self.all(".menu-item")]

    def test_a_note_chosen_while_closing_its_tab_is_discarded_with_its_file(self):
        scratch, keep = self.two_notes()
        # Closing a tab from its menu keeps the note with text.
        self.context_menu(self.tab("keep"), "Close tab")
        self.assertTrue(self.wait_until(lambda: not [t for t in self.all(".tab") if self.text(t) == "keep"]))
        self.assertIn(keep, self.note_files())

        # Discarding asks first; cancelled, the note stays open.
        self.context_menu(self.tab("scratch"), "Close and discard note…")
        self.assertEqual(self.prompt_title(), "Discard this note?")
        self.prompt_buttons()[0].click()
        self.wait_gone(".dialog-backdrop")
        self.tab("scratch")
        self.assertIn(scratch, self.note_files())

        self.context_menu(self.tab("scratch"), "Close and discard note…")
        self.prompt_buttons()[1].click()
        self.assertTrue(self.wait_until(lambda: scratch not in self.note_files()), self.note_files())
        self.assertTrue(self.wait_until(lambda: not [t for t in self.all(".tab") if self.text(t) == "scratch"]))
        self.assertTrue(self.wait_until(lambda: not [r for r in self.all(".note-row .note-row-title") if self.text(r) == "scratch"]))
        self.assertEqual(self.scraps(), [keep])

        # Home is no note: its tab has no menu.
        ActionChains(self.driver).context_click(self.css('[data-tab-note="__home__"]')).perform()
        self.next_frames()
        self.assertFalse(self.all(".menu"), "the Home tab has a menu")

    def test_the_active_notes_tab_is_discarded_from_the_keyboard_in_arabic(self):
        scratch, keep = self.two_notes()
        set_look(self.driver, "ar", "dark")
        # Shift+Tab walks back from the note's title to its tab, the one tab in the Tab order.
        self.css("input.note-title").click()
        for _ in range(400):
            if self.focused("e.getAttribute('role') === 'tab' && e.classList.contains('active')"):
                break
            self.press("shift+Tab")
        self.assertTrue(self.focused("e.getAttribute('role') === 'tab' && e.textContent.trim() === 'keep'"))
        self.press("shift+F10")
        self.assertEqual(self.menu_labels(), ["إغلاق التبويب", "إغلاق الملاحظة والتخلص منها…"])
        self.press("Down", "Return")
        self.assertEqual(self.prompt_title(), "أتتخلص من هذه الملاحظة؟")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('danger')")))
        self.press("Return")
        self.assertTrue(self.wait_until(lambda: keep not in self.note_files()), self.note_files())
        self.assertEqual(self.scraps(), [scratch])
        self.assertTrue(self.wait_until(lambda: not [t for t in self.all(".tab") if self.text(t) == "keep"]))
