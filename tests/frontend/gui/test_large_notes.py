"""Large notes in the real application: a long note shows its first screen at once, drawn only near
the view, typing at its start keeps both the typing and the whole tail in the file, and Ctrl+End
draws its end; a note too large to edit opens read-only with a notice and its file stays as it was."""
import json
import os
import re
import shutil
import subprocess
import time

from selenium.webdriver.common.keys import Keys

from support.ui_driver import SharedUiTest, library_note, one_notebook_library, x_screenshot

CREATED = 1769847300000
# Notes are kept in a folder for the day they were made.
DAY = time.strftime("%Y-%m-%d", time.localtime(CREATED / 1000))
LONG_LINES = 30_000  # about 2.4 MB of note HTML
HUGE_BYTES = 51_000_000  # above the largest note the editor edits
PRINTED_LINES = 3_500  # drawn near the view, yet short enough to print in a test


def long_line(n):
    return f"<p>Line {n} of the long note, kept whole while it opens.</p>"


def library_index(titles):
    notes = [library_note(f"n{i}", t, f"Big/Everything/{DAY}/{t}.md", CREATED, CREATED + i) for i, t in enumerate(titles)]
    return one_notebook_library("nb-big", "Big", [("s-all", "Everything", notes)], CREATED)


class LargeNotesTest(SharedUiTest):
    @classmethod
    def prepare_home(cls, home):
        root = os.path.join(home.path, "Documents", "Tovrin")
        folder = os.path.join(root, "Big", "Everything", DAY)
        os.makedirs(folder)
        with open(os.path.join(folder, "Long.md"), "w", encoding="utf-8") as f:
            f.write("".join(long_line(n) for n in range(LONG_LINES)))
        line = "<p>" + "A line of the huge note. " * 40 + "</p>"
        with open(os.path.join(folder, "Huge.md"), "w", encoding="utf-8") as f:
            f.write(line * (HUGE_BYTES // len(line) + 1))
        with open(os.path.join(folder, "Printed.md"), "w", encoding="utf-8") as f:
            f.write("".join(f"<p>Printed line {n}</p>" for n in range(PRINTED_LINES)))
        with open(os.path.join(root, "library.json"), "w", encoding="utf-8") as f:
            json.dump(library_index(["Long", "Huge", "Printed"]), f)

    def setUp(self):
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 120), "the notes were never read")
        self.reset_look()
        self.wait_css(".note-row", 30)

    def document_holds(self, text):
        return self.driver.execute_script(
            "const d = document.querySelector('.note-document'); return !!d && d.textContent.includes(arguments[0])", text)

    def test_typing_at_the_start_of_a_long_note_before_the_rest_arrives_keeps_both(self):
        last = f"Line {LONG_LINES - 1} of the long note"
        self.note_row("Long").click()
        self.wait_css('.note-body[data-ready="true"] [contenteditable="true"]', 30)
        self.assertTrue(self.document_holds("Line 0 of the long note"))
        self.assertFalse(self.document_holds(last), "the whole note was drawn before the first screen showed")
        x_screenshot("large-note-opening.png")
        self.css(".note-document .be-editor > p").click()
        self.keys(Keys.HOME)
        self.keys("Typed-first:")
        path = self.wait_file(lambda p, text: p.endswith("Long.md") and "Typed-first:" in text, 60)
        text = self.read(path)
        self.assertTrue(re.match(r"<p[^>]*>Typed-first:Line 0 of the long note", text), text[max(0, text.find("Typed-first:") - 200):text.find("Typed-first:") + 100])
        self.assertIn(last, text)
        self.assertEqual(text.count("<p"), LONG_LINES)
        self.chord(Keys.CONTROL, Keys.END)
        self.assertTrue(self.wait_until(lambda: self.document_holds(last), 120), "the note's end was never drawn")

    def test_a_note_too_large_to_edit_opens_read_only_with_a_notice(self):
        path = os.path.join(self.notes_root(), "Big", "Everything", DAY, "Huge.md")
        before = os.stat(path)
        self.note_row("Huge").click()
        notice = self.wait_css(".note-size-notice", 60)
        self.assertIn("51 MB, too large to edit here", self.text(notice))
        x_screenshot("large-note-read-only.png")
        document = self.wait_css('.note-body[data-ready="true"] .be-editor')
        self.assertEqual(document.get_attribute("contenteditable"), "false")
        self.assertTrue(self.document_holds("A line of the huge note."))
        document.click()
        self.keys("not written")
        self.chord(Keys.CONTROL, Keys.END)
        self.keys(Keys.ENTER)
        # Another note opened and closed again: nothing was written over the huge note meanwhile.
        self.note_row("Long").click()
        self.wait_css('.note-body[data-ready="true"] [contenteditable="true"]', 30)
        self.note_row("Huge").click()
        self.wait_css(".note-size-notice", 60)
        after = os.stat(path)
        self.assertEqual((after.st_size, after.st_mtime_ns), (before.st_size, before.st_mtime_ns))
        self.assertFalse(self.document_holds("not written"))

        # The notice speaks the interface language.
        self.keys(Keys.F4)
        self.wait_css('[data-pref="language"] [data-value="ar"]').click()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "rtl"))
        self.note_row("Huge").click()
        self.assertTrue(self.wait_until(lambda: "للقراءة فقط" in self.text(self.css(".note-size-notice")), 60),
                        self.text(self.css(".note-size-notice")))
        x_screenshot("large-note-read-only-arabic.png")

    def test_a_long_note_prints_whole_though_drawn_near_the_view(self):
        if not shutil.which("pdftotext"):
            self.skipTest("poppler-utils is not installed (scripts/install-deps installs it)")
        last = f"Printed line {PRINTED_LINES - 1}"
        self.note_row("Printed").click()
        self.wait_css('.note-body[data-ready="true"] [contenteditable="true"]', 30)
        self.assertFalse(self.document_holds(last), "the note was drawn whole, not near the view")
        printed = os.path.join(self.home.path, "printed.pdf")
        self.assertEqual(self.invoke("automation_answer_dialog", {"answer": printed}), {"ok": None})
        self.css('.editor-frame [data-action="print"]').click()

        def text():
            if not os.path.exists(printed) or os.path.getsize(printed) == 0:
                return ""
            return subprocess.run(["pdftotext", printed, "-"], capture_output=True, text=True, timeout=60).stdout
        self.assertTrue(self.wait_until(lambda: last in text(), 120), text()[-300:])
        self.assertIn("Printed line 0", text())
        # Once printed, the note is drawn near the view again.
        self.assertTrue(self.wait_until(lambda: not self.document_holds(last), 60))
