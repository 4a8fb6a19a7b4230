"""The shell's journal of typing the page had not saved, with real X keys (XTest) and the page's
process killed: each key comes back once, in the note it was typed in, in order, and nothing else
changes; keys whose note is not known are offered rather than lost; a damaged journal neither
freezes the page nor comes back at the next start."""
import json
import os
import time
import unittest

from selenium.webdriver.common.keys import Keys

from support import real_keys
from test_real_typing import BUSY, CLOSE_BUSY_MS, RealTypingCase, paragraphs

JOURNAL_FOLDER = (".local", "share", "com.pemro.notes")

# Longer than any case takes: the page stays busy until its process is killed.
HELD_UNTIL_KILLED_MS = 900_000


class JournalCase(RealTypingCase):
    """What the journal suites share: a note whose every later key is a real one, the page killed."""

    def note_of_real_keys(self, notebook, title, body):
        """A new note of `body` (its lines), then a new run of the application, so that every key
        from here on is a real one (the test driver's keys reach the page alone); its file."""
        self.new_notebook(notebook)
        self.new_note(title, Keys.ENTER.join(body))
        path = self.wait_file(lambda p, text: p.endswith(f"/{title}.md") and paragraphs(text) == body)
        self.restart()
        return path

    def caret_at_end_of_line(self, number):
        self.click_end_of(self.wait_css(f'.note-body[data-ready="true"] .be-editor > p:nth-child({number})'))
        self.press("End")

    def close_and_start_again(self):
        """Closed as a person closes it (the driver went with the killed page), then started again."""
        self.press("alt+F4")
        self.assertTrue(self.wait_until(lambda: not self.window_shown(), 60), "the window stayed")
        self.restart()
        self.wait_css('.note-body[data-ready="true"] .be-editor > :first-child', 30)

    def journal_path(self):
        return os.path.join(self.home.path, *JOURNAL_FOLDER, "unsaved-typing.json")


class CountedKeysPutBackTest(JournalCase):
    """Keys a save held before the page died are not made again: the shell counts the keys the
    page counts, however many modifier keys were pressed on their own or in chords."""

    def test_only_the_keys_no_save_held_come_back_once(self):
        """Keys typed and saved (capitals made with Shift, lone Shift and Ctrl presses, a chord that
        types nothing), then keys typed while the page is busy, then its process killed: the line
        holds each key once, in order, and the rest of the file is as it was."""
        cases = [
            # Saved keys (text, or chords in a tuple), then the keys the page died before taking.
            ("capitals", ["Hello World Again"], [" More Words"], "Hello World Again More Words"),
            ("lone modifiers", [("Shift_L",) * 4, ("Control_L", "ctrl+c"), "abcd"], ["efgh"], "abcdefgh"),
            ("backspaces over saved text", ["Abcdef"], [("BackSpace",) * 3], "Abc"),
        ]
        for number, (name, saved, unsaved, expected) in enumerate(cases):
            with self.subTest(name):
                path = self.note_of_real_keys(f"counted {number}", f"keys {number}", ["", "the line after"])
                self.caret_at_end_of_line(1)
                self.send(saved)
                typed = "".join(part for part in saved if isinstance(part, str))
                self.wait_file(lambda p, text: p == path and paragraphs(text) == [typed, "the line after"], 30)
                before = self.read(path)
                self.driver.execute_script(BUSY, CLOSE_BUSY_MS)
                self.send(unsaved)
                try:
                    self.assertEqual(self.read(path), before, "the page was not busy")
                    self.kill_page()
                    self.wait_until(lambda: paragraphs(self.read(path)) == [expected, "the line after"], 60)
                    self.assertEqual(self.read(path), before.replace(f">{typed}<", f">{expected}<", 1))
                finally:
                    self.close_and_start_again()
                self.assertEqual(self.read(path), before.replace(f">{typed}<", f">{expected}<", 1),
                                 "the typing was put back more than once")

    def send(self, parts):
        for part in parts:
            if isinstance(part, tuple):
                self.press(*part)
            else:
                self.type(part, 25)


class PutBackPlaceTest(JournalCase):
    """Typing comes back into the note it was typed in, never into another."""

    def test_keys_typed_into_a_note_then_another_clicked_stay_in_the_first(self):
        """Keys typed into note A, a real click on note B in the list, the page's process killed a
        moment later: A holds every key once, in order; B is as it was."""
        self.new_notebook("harbours")
        self.new_note("bravo", Keys.ENTER.join(["bravo line one", "bravo line two"]))
        self.new_note("alpha", "alpha line")
        alpha = self.wait_file(lambda p, text: p.endswith("/alpha.md") and paragraphs(text) == ["alpha line"])
        bravo = self.wait_file(lambda p, text: p.endswith("/bravo.md")
                               and paragraphs(text) == ["bravo line one", "bravo line two"])
        self.restart()
        self.caret_at_end_of_line(1)
        before_alpha, before_bravo = self.read(alpha), self.read(bravo)
        sentence = " Typed In Alpha, then the end."
        self.type(sentence, 30)
        real_keys.click_element(self.driver, self.display, self.origin, self.note_row("bravo"))
        # The kill comes while the click's work may still be on its way, as a crash would.
        time.sleep(0.3)
        self.kill_page()
        expected_alpha = before_alpha.replace(">alpha line<", f">alpha line{sentence}<", 1)
        self.wait_until(lambda: self.read(alpha) == expected_alpha, 60)
        self.assertEqual(self.read(alpha), expected_alpha)
        self.assertEqual(self.read(bravo), before_bravo)
        self.close_and_start_again()
        self.assertEqual(self.read(alpha), expected_alpha, "the typing was put back more than once")
        self.assertEqual(self.read(bravo), before_bravo)


class UnknownNoteTypingTest(JournalCase):
    """Keys given to a busy page that had not said which note they were for are kept and offered."""

    def test_keys_typed_while_the_page_is_busy_away_from_any_note_are_offered(self):
        """A click on a note in the list, keys typed while the page is busy, the page's process
        killed: no note changes, and the next start offers the keys to copy."""
        self.new_notebook("inbox")
        self.new_note("second", "second line")
        self.new_note("first", "first line")
        paths = [self.wait_file(lambda p, text, t=title: p.endswith(f"/{t}.md") and line in text)
                 for title, line in (("first", "first line"), ("second", "second line"))]
        self.restart()
        before = [self.read(path) for path in paths]
        real_keys.click_element(self.driver, self.display, self.origin, self.note_row("second"))
        # The note opened, and the keyboard still on its row in the list.
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const t = document.querySelector('.editor-frame input.note-title');"
            " return !!t && t.value === 'second' && !!document.querySelector('.note-body[data-ready=\"true\"]');"), 60))
        # On a loaded machine the start's own note may still hand the keyboard to the note body as it
        # opens; the keyboard goes back to the clicked row, as a person would put it, before typing.
        away = "!e.closest('.note-body') && !e.matches('input')"
        if not self.focused(away):
            self.driver.execute_script("arguments[0].focus()", self.note_row("second"))
        self.assertTrue(self.wait_until(lambda: self.focused(away), 60), "the keyboard stayed in the note")
        typed = "Seventy characters typed while the page is busy opening a large note."
        # Busy until killed: a page that came free would take the keys, into no note.
        self.driver.execute_script(BUSY, HELD_UNTIL_KILLED_MS)
        self.type(typed, 25)
        self.press("alt+F4")
        self.assertTrue(self.wait_until(lambda: not self.window_shown(), 60), "the window stayed")
        self.end_app(True)
        self.restart()
        # Offered once the start's put-back has run, which a loaded machine makes take a while.
        offered = self.wait_until(lambda: [n for n in self.driver.execute_script(
            "return window.__tovrinData.raisedNotices();") if n["title"] == "noticeTypingKeptTitle"], 180)
        self.assertEqual([n["detail"] for n in offered], [typed])
        self.assertEqual([self.read(path) for path in paths], before)


class DamagedJournalTest(JournalCase):
    """A damaged journal never freezes the page, and its damage is met once."""

    def test_a_damaged_journal_is_put_back_as_far_as_it_can_be_and_mended(self):
        """Before a start, the journal holds a count of a million million Backspaces, a billion
        breaks within the line, a byte that is not UTF-8 and a typed step of thousands of lines:
        the page comes up, each usable step goes back once, stopped at what the note holds, and the
        journal is gone."""
        path = self.note_of_real_keys("repairs", "mended", ["kept words", "last"])
        note_id = self.note_id("mended")
        many = "\n".join(f"row {i}" for i in range(3000))
        entries = [
            {"id": "d1", "noteId": note_id, "line": 0, "steps": [{"erase": "before", "count": 10 ** 12}]},
            {"id": "d2", "noteId": note_id, "line": 0, "steps": [{"text": "X"}, {"softBreak": 10 ** 9}]},
            {"id": "d3", "noteId": note_id, "line": 0, "steps": [{"text": "caf\udce9"}]},
            {"id": "d4", "noteId": note_id, "line": 0, "steps": [{"text": "\n" + many}]},
        ]
        self.press("alt+F4")
        self.assertTrue(self.wait_until(lambda: not self.window_shown(), 60), "the window stayed")
        os.makedirs(os.path.dirname(self.journal_path()), exist_ok=True)
        with open(self.journal_path(), "wb") as f:
            f.write(json.dumps(entries, ensure_ascii=False).encode("utf-8", "surrogateescape"))
        self.restart()
        rows = [f"row {i}" for i in range(3000)]
        # The Backspaces stop at the note's start (the line break before "last" is gone with them);
        # the breaks within the line are cut to what can be typed.
        self.wait_until(lambda: paragraphs(self.read(path)) == ["X"] + rows, 120)
        self.assertEqual(paragraphs(self.read(path)), ["X"] + rows)
        self.assertEqual(self.read(path).count("data-pemro-soft-break"), 5000)
        self.assertTrue(self.wait_until(lambda: not os.path.exists(self.journal_path()), 30), "the journal stayed")
        # The page answers, and the next start finds nothing to put back.
        self.close_and_start_again()
        self.assertEqual(paragraphs(self.read(path)), ["X"] + rows, "the journal was put back again")

    def note_id(self, title):
        library = self.wait_until(lambda: self.stored("library.json"), 30)
        found = [note["id"] for notebook in library.get("notebooks", []) for section in notebook.get("sections", [])
                 for note in section.get("notes", []) if note.get("title") == title]
        self.assertEqual(len(found), 1, f"notes titled {title}: {found}")
        return found[0]


if __name__ == "__main__":
    unittest.main()
