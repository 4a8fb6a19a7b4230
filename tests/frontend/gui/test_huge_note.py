"""A 20 MB note in the real application, driven by real X keys: it opens editable, drawn only near
the view; typing at its start, at a line in its middle (Ctrl+G) and at its end, a find and replace
over all of it and an undo from the find bar each reach the note's file, the rest of which stays as
it was."""
import json
import os
import re
import time

from support.ui_driver import SharedUiTest, library_note, one_notebook_library, save_x_screens
from test_keyboard_paths import real_keys

CREATED = 1769847300000
DAY = time.strftime("%Y-%m-%d", time.localtime(CREATED / 1000))
NOTE_BYTES = 20_000_000
FILLER = "words of a long note that stays whole while it is edited " * 3
# Lines holding the word the find bar replaces: the first, one in the middle and the last.
NEEDLE = "needle"


def giant_lines():
    line = f"<p>Line 0: {FILLER}</p>"
    count = NOTE_BYTES // len(line) + 1
    marked = {0, count // 2, count - 1}
    return [f"<p>Line {n}: {FILLER}{NEEDLE if n in marked else 'hay'}</p>" for n in range(count)]


LINES = giant_lines()
MIDDLE = len(LINES) // 2


class HugeNoteTest(SharedUiTest):
    @classmethod
    def prepare_home(cls, home):
        root = os.path.join(home.path, "Documents", "Tovrin")
        folder = os.path.join(root, "Big", "Everything", DAY)
        os.makedirs(folder)
        with open(os.path.join(folder, "Giant.md"), "w", encoding="utf-8") as f:
            f.write("".join(LINES))
        notes = [library_note("n0", "Giant", f"Big/Everything/{DAY}/Giant.md", CREATED, CREATED)]
        with open(os.path.join(root, "library.json"), "w", encoding="utf-8") as f:
            json.dump(one_notebook_library("nb-big", "Big", [("s-all", "Everything", notes)], CREATED), f)

    def setUp(self):
        self.driver.set_script_timeout(300)
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 120), "the notes were never read")
        self.reset_look()
        self.wait_css(".note-row", 30)

    def editor_holds(self, script):
        return self.driver.execute_script("const e = document.querySelector('.note-document .be-editor'); return " + script)

    def drawn_text(self):
        return self.editor_holds("e ? Array.from(e.querySelectorAll('.be-block:not(.be-undrawn)'), b => b.textContent).join('\\n') : ''")

    def focused_in_note(self):
        return self.driver.execute_script("const a = document.activeElement; return !!a && a.classList.contains('be-editor')")

    def wait_saved(self, path, check):
        """The note's text once `check` holds for it (with the paragraphs' attributes left out)."""
        self.wait_file(lambda p, text: p == path and check(re.sub(r"<p[^>]*>", "<p>", text)), 240)
        return re.sub(r"<p[^>]*>", "<p>", self.read(path))

    def test_a_20_mb_note_is_edited_at_its_start_middle_and_end_and_replaced_in(self):
        self.note_row("Giant").click()
        self.wait_css('.note-body[data-ready="true"] [contenteditable="true"]', 240)
        self.assertIsNone(self.driver.execute_script("return document.querySelector('.note-size-notice')"),
                          "the note opened read-only")
        # Only what is near the view is drawn; the rest are empty boxes, one per block.
        counts = self.editor_holds("[e.querySelectorAll('.be-block').length, e.querySelectorAll('.be-undrawn').length]")
        self.assertEqual(counts[0], len(LINES))
        self.assertGreater(counts[1], len(LINES) - 2000)
        path = os.path.join("Big", "Everything", DAY, "Giant.md")

        # At its start.
        self.css(".note-document .be-editor > p:not(.be-undrawn)").click()
        real_keys("ctrl+Home", text="Start ")
        self.wait_saved(path, lambda text: text.startswith("<p>Start Line 0: "))

        # In its middle, at a line found with Ctrl+G.
        real_keys("ctrl+g")
        self.wait_css(".dialog input", 60).click()
        real_keys("ctrl+a", text=str(MIDDLE + 1))
        self.assertTrue(self.wait_until(lambda: self.css(".dialog input").get_attribute("value") == str(MIDDLE + 1)))
        real_keys("Return")
        self.wait_gone(".dialog", 120)
        self.assertTrue(self.wait_until(self.focused_in_note, 60), "the caret did not come back to the note")
        self.assertTrue(self.wait_until(lambda: f"Line {MIDDLE}: " in self.drawn_text(), 60), "the middle line was not drawn")
        real_keys(text="Middle ")
        self.wait_saved(path, lambda text: f"<p>Middle Line {MIDDLE}: " in text)

        # At its end.
        real_keys("ctrl+End", text=" End")
        self.wait_saved(path, lambda text: text.endswith(f"{NEEDLE} End</p>"))
        self.assertIn(f"{NEEDLE} End", self.drawn_text())
        save_x_screens(self.driver, "huge-note-end")

        # Find and replace over the whole note, most of which is not drawn.
        real_keys("ctrl+f")
        self.wait_css(".find-input").send_keys(NEEDLE)
        self.css(".replace-input").send_keys("pin")
        self.css('[data-action="replace-all"]').click()
        text = self.wait_saved(path, lambda text: NEEDLE not in text)
        self.assertEqual(text.count("pin"), 3)
        self.assertTrue(text.startswith(f"<p>Start Line 0: {FILLER}pin</p>"), text[:300])
        self.assertIn(f"<p>Middle Line {MIDDLE}: {FILLER}pin</p>", text)
        self.assertTrue(text.endswith(f"{FILLER}pin End</p>"), text[-300:])

        # Undo from the find bar takes the replace back, and only it.
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const a = document.activeElement; return !!a && !!a.closest('.find-bar')")), "the find bar lost the focus")
        real_keys("ctrl+z")
        text = self.wait_saved(path, lambda text: "pin" not in text)
        self.assertEqual(text.count("<p"), len(LINES))
        self.assertEqual(text.count(NEEDLE), 3)
        expected = LINES[:]
        expected[0] = expected[0].replace("<p>Line 0", "<p>Start Line 0")
        expected[MIDDLE] = expected[MIDDLE].replace(f"<p>Line {MIDDLE}", f"<p>Middle Line {MIDDLE}")
        expected[-1] = expected[-1].replace("</p>", " End</p>")
        self.assertEqual(text, "".join(expected))
