"""The formatting bubble over selected text and the "/" insert menu, driven by keys and clicks in the
running application and checked in the note file: the bubble bolds the selection and stands clear of
it, in both directions; "/" and a few letters insert a block, one Ctrl+Z takes the block back and
gives the typed "/…" back, and Escape leaves the typed text; an entry that asks something first (a
table's size, a link's address, a picture's file) leaves the typed text until it has its answer."""
import os
import re

from selenium.webdriver.common.keys import Keys

from support import harness
from test_feature_pictures import png
from support.ui_driver import SharedUiTest, x_screenshot

# The selection's box and the bubble's, as the page draws them.
BOXES = """
const box = (r) => ({left: r.left, right: r.right, top: r.top, bottom: r.bottom});
const selection = getSelection();
const bubble = document.querySelector('[data-feature="selection-bubble"]');
return {
  selection: selection.rangeCount ? box(selection.getRangeAt(0).getBoundingClientRect()) : null,
  bubble: bubble && getComputedStyle(bubble).visibility === 'visible' ? box(bubble.getBoundingClientRect()) : null,
  text: selection.toString(),
};"""


class EditorPopupsTest(SharedUiTest):
    def setUp(self):
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 20), "the notes were never read")

    def select_line(self):
        """Selects the caret's line with Shift+Home, as a person does."""
        self.chord(Keys.SHIFT, Keys.HOME)

    def boxes(self):
        return self.driver.execute_script(BOXES)

    def shown_bubble(self, text):
        """Waits for the bubble over the selection `text` and answers both boxes."""
        found = self.wait_until(lambda: (lambda b: b if b["bubble"] and b["text"] == text else None)(self.boxes()))
        self.assertTrue(found, f"no bubble over {text!r}: {self.boxes()}")
        return found

    def assert_clear_of_selection(self, boxes):
        s, b = boxes["selection"], boxes["bubble"]
        overlap = b["left"] < s["right"] and s["left"] < b["right"] and b["top"] < s["bottom"] and s["top"] < b["bottom"]
        self.assertFalse(overlap, f"the bubble covers the selection: {boxes}")

    def slash_labels(self):
        return [self.text(o) for o in self.all('[data-feature="slash-menu"] [role="option"] span')]

    def test_the_bubble_bolds_the_selection_without_covering_it(self):
        self.new_notebook("bubbles")
        self.new_note("bubble", "first line stays")
        path = self.wait_file(lambda p, text: p.endswith("/bubble.md") and "first line stays" in text)
        self.new_line("make this bold")
        self.select_line()
        boxes = self.shown_bubble("make this bold")
        self.assert_clear_of_selection(boxes)
        x_screenshot("bubble-dark-x.png")
        self.css('[data-feature="selection-bubble"] [data-action="bold"]').click()
        self.wait_file(lambda p, text: p == path and "<strong>make this bold</strong>" in text)
        # The selection is kept, so a second press takes the bold off again.
        self.shown_bubble("make this bold")
        self.css('[data-feature="selection-bubble"] [data-action="bold"]').click()
        self.wait_file(lambda p, text: p == path and "make this bold" in text and "<strong>" not in text)
        # A caret without a selection shows no bubble.
        self.keys(Keys.END)
        self.assertTrue(self.wait_until(lambda: not self.boxes()["bubble"]), "the bubble stayed without a selection")

    def test_the_bubble_mirrors_in_arabic_and_shows_in_the_light_theme(self):
        answer = harness.run_async(self.driver, "await window.__tovrinDataReady;"
                                   " window.__tovrinData.update({language: 'ar', theme: 'light'});")
        self.assertNotIn("error", answer)
        try:
            self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "rtl"))
            self.new_notebook("mirrored")
            self.new_note("mirror", "first line")
            self.new_line("right to left")
            self.select_line()
            boxes = self.shown_bubble("right to left")
            self.assert_clear_of_selection(boxes)
            bold = self.css('[data-feature="selection-bubble"] [data-action="bold"]').rect
            more = self.css('[data-feature="selection-bubble"] [data-action="open-format-menu"]').rect
            self.assertGreater(bold["x"], more["x"], "the bubble's buttons run from the right in Arabic")
            x_screenshot("bubble-light-arabic-x.png")
            # "More" opens the whole format menu, in Arabic.
            self.css('[data-feature="selection-bubble"] [data-action="open-format-menu"]').click()
            self.wait_css(".menu")
            self.assertIn("غامق", [self.text(i) for i in self.all(".menu-item span")])
            self.keys(Keys.ESCAPE)
            self.wait_gone(".menu")
        finally:
            self.reset_look()

    def test_slash_and_a_few_letters_insert_a_block(self):
        self.new_notebook("slashes")
        self.new_note("slash", "top line")
        path = self.wait_file(lambda p, text: p.endswith("/slash.md") and "top line" in text)

        # Inside a word the "/" is only text.
        self.new_line("and/or")
        self.wait_file(lambda p, text: p == path and "and/or" in text)
        self.assertEqual(self.all('[data-feature="slash-menu"]'), [])

        # "/" opens the menu, the letters narrow it, Enter inserts a table in place of "/tab".
        self.new_line("/")
        self.wait_css('[data-feature="slash-menu"]')
        self.assertIn("Table", self.slash_labels())
        x_screenshot("slash-menu-dark-x.png")
        self.keys("tab")
        self.assertTrue(self.wait_until(lambda: self.slash_labels()[:1] == ["Table"]), self.slash_labels())
        self.keys(Keys.ENTER)
        self.wait_gone('[data-feature="slash-menu"]')
        self.wait_file(lambda p, text: p == path and "<table" in text)
        # The table took the place of the line's "/tab" ("</table>" holds the same letters).
        self.assertNotIn(">/tab<", self.read(path))

        # The arrows choose among the matches: the second heading, then the text typed goes into it.
        self.new_line("/heading")
        self.assertTrue(self.wait_until(lambda: self.slash_labels()[:2] == ["Heading 1", "Heading 2"]), self.slash_labels())
        self.keys(Keys.ARROW_DOWN, Keys.ENTER)
        self.wait_gone('[data-feature="slash-menu"]')
        self.keys("section two")
        self.wait_file(lambda p, text: p == path and re.search(r"<h2[^>]*>section two</h2>", text))

        # Escape closes the menu and leaves what was typed.
        self.new_line("/ta")
        self.wait_css('[data-feature="slash-menu"]')
        self.keys(Keys.ESCAPE)
        self.wait_gone('[data-feature="slash-menu"]')
        self.keys("sks later")
        self.wait_file(lambda p, text: p == path and "/tasks later" in text)
        self.assertEqual(self.read(path).count("<table"), 1)

    def blocks_shown(self, selector):
        return self.driver.execute_script(
            "return document.querySelectorAll('.note-body[data-ready=\"true\"] .be-editor > ' + arguments[0]).length",
            selector)

    def last_line_is(self, typed):
        return self.driver.execute_script(
            "const b = document.querySelectorAll('.be-editor > *'); const last = b[b.length - 1];"
            " return last.tagName === 'P' && last.textContent === arguments[0]", typed)

    def test_one_undo_takes_back_a_chosen_entry_and_gives_the_typed_text_back(self):
        self.new_notebook("slash undo")
        self.new_note("undone", "top line")
        path = self.wait_file(lambda p, text: p.endswith("/undone.md") and "top line" in text)
        redo_y, redo_shift_z = (Keys.CONTROL, "y"), (Keys.CONTROL, Keys.SHIFT, "z")
        # A block put in at the line, the line itself turned into a heading, and the blocks that
        # take the caret into a field of their own (the table's first cell, the first task).
        cases = (
            ("/divider", "Horizontal divider", "<hr", ".be-divider", None, redo_y),
            ("/heading", "Heading 1", "<h1", "h1", None, redo_shift_z),
            ("/table", "Table", "<table", ".be-table", ".be-cell-input", redo_y),
            ("/tasks", "Tasks", "data-pemro-tasks=", ".be-tasks", ".be-task-title", redo_shift_z),
        )
        for typed, first, made, shown, field, redo in cases:
            with self.subTest(typed):
                self.new_line(typed)
                self.assertTrue(self.wait_until(lambda: self.slash_labels()[:1] == [first]), self.slash_labels())
                before, before_shown = self.read(path).count(made), self.blocks_shown(shown)
                self.keys(Keys.ENTER)
                self.wait_gone('[data-feature="slash-menu"]')
                self.wait_file(lambda p, text: p == path and text.count(made) == before + 1 and f">{typed}<" not in text)
                if field:
                    self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
                        "const e = document.activeElement; return !!e && e.matches(arguments[0])", field)),
                        f"{typed}: the new block's field has no caret")
                self.chord(Keys.CONTROL, "z")
                self.wait_file(lambda p, text: p == path and text.count(made) == before and f">{typed}</p>" in text)
                self.assertTrue(self.wait_until(lambda: self.last_line_is(typed)), f"the note does not end with the line {typed!r} again")
                self.assertEqual(self.blocks_shown(shown), before_shown, f"{typed}: the block is still shown")
                # The caret is back at the end of the typed line, so the keys go on to redo there.
                self.assertTrue(self.driver.execute_script(
                    "return document.activeElement && document.activeElement.classList.contains('be-editor')"),
                    f"{typed}: the note lost the caret")
                self.chord(*redo)
                self.wait_file(lambda p, text: p == path and text.count(made) == before + 1 and f">{typed}<" not in text)
                self.assertTrue(self.wait_until(lambda: self.blocks_shown(shown) == before_shown + 1 and not self.last_line_is(typed)),
                                f"{typed}: redo did not bring the block back on screen")

    def reply_in_prompt(self, answer):
        """Enter on the chosen entry, then its question answered with `answer`, or cancelled when None."""
        self.keys(Keys.ENTER)
        if answer is not None:
            return self.answer_prompt(answer)
        self.wait_css(".dialog input")
        self.keys(Keys.ESCAPE)
        self.wait_gone(".dialog-backdrop")

    def reply_in_file_dialog(self, answer):
        """Enter on the chosen entry, then its file dialog answered with the path `answer`, or cancelled when None."""
        asked = len(self.invoke("automation_dialogs")["ok"])
        self.assertEqual(self.invoke("automation_answer_dialog", {"answer": answer}), {"ok": None})
        self.keys(Keys.ENTER)
        self.assertTrue(self.wait_until(lambda: len(self.invoke("automation_dialogs")["ok"]) > asked), "no file dialog was opened")

    def holds_picture(self, text, picture):
        """Whether the note's text shows a picture stored in the notes folder with the bytes `picture`."""
        def stored(name):
            with open(os.path.join(self.notes_root(), ".assets", name), "rb") as f:
                return f.read()
        return any(stored(name) == picture for name in re.findall(r"<img[^>]*asset://([^\"'\s]+)", text))

    def shown(self, selector):
        """Whether the note shows `selector`, a picture only once it is drawn."""
        return self.driver.execute_script(
            "const e = document.querySelector('.note-body[data-ready=\"true\"] .be-editor ' + arguments[0]);"
            " return !!e && (e.tagName !== 'IMG' || (e.complete && e.naturalWidth > 0))", selector)

    def test_an_entry_that_asks_first_replaces_the_typed_text_with_its_answer_in_one_step(self):
        self.new_notebook("asked undo")
        self.new_note("asked", "top line")
        path = self.wait_file(lambda p, text: p.endswith("/asked.md") and "top line" in text)
        picture = os.path.join(self.home.path, "Red Dot.png")
        with open(picture, "wb") as f:
            f.write(png(3, 2))
        cases = (
            ("chosen", "Table of a chosen size…", self.reply_in_prompt, "3x2",
             lambda text: text.count("<td") == 3, ".be-table", ".be-cell-input"),
            ("link", "Add / edit link", self.reply_in_prompt, "https://example.org/page",
             lambda text: '<a href="https://example.org/page"' in text, 'a[href="https://example.org/page"]', ".be-editor"),
            ("image", "Insert image", self.reply_in_file_dialog, picture,
             lambda text: self.holds_picture(text, png(3, 2)), ".be-image img", ".be-editor"),
        )
        for word, label, reply, answer, made, shown, caret in cases:
            with self.subTest(word):
                # Cancelled, the question leaves the typed text as it was, as Escape on the menu does.
                cancelled, answered = f"/{word}", f"/a {word}"
                self.new_line(cancelled)
                self.assertTrue(self.wait_until(lambda: self.slash_labels() == [label]), self.slash_labels())
                reply(None)
                self.assertTrue(self.wait_until(lambda: self.last_line_is(cancelled)), "the typed text is not shown as it was")
                # Answered, the answer replaces the text; one Ctrl+Z gives the text back, Ctrl+Y the answer.
                self.new_line(answered)
                self.assertTrue(self.wait_until(lambda: self.slash_labels() == [label]), self.slash_labels())
                reply(answer)
                self.wait_file(lambda p, text: p == path and made(text) and f">{answered}<" not in text
                               and f">{cancelled}</p>" in text)
                self.assertTrue(self.wait_until(lambda: self.shown(shown)), f"{shown} is not shown")
                self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
                    "const e = document.activeElement; return !!e && e.matches(arguments[0])", caret)),
                    f"the caret is not in {caret}")
                self.chord(Keys.CONTROL, "z")
                self.wait_file(lambda p, text: p == path and not made(text) and f">{answered}</p>" in text)
                self.assertTrue(self.wait_until(lambda: self.last_line_is(answered)), "the typed text did not come back")
                self.assertFalse(self.shown(shown), f"{shown} is still shown")
                self.chord(Keys.CONTROL, "y")
                self.wait_file(lambda p, text: p == path and made(text) and f">{answered}<" not in text
                               and f">{cancelled}</p>" in text)
                self.assertTrue(self.wait_until(lambda: self.shown(shown)), f"redo did not show {shown} again")
                # Left undone, so the next entry starts from a note without it.
                self.chord(Keys.CONTROL, "z")
                self.wait_file(lambda p, text: p == path and not made(text))
