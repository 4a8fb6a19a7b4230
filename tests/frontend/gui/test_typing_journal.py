"""The shell's journal of typing the page had not saved, with real X keys (XTest) and the page's
process killed: each key comes back once, in the note it was typed in, in order, and nothing else
changes; keys whose note is not known are offered rather than lost; a damaged journal neither
freezes the page nor comes back at the next start."""
import json
import os
import re
import time
import unittest

from selenium.webdriver.common.keys import Keys

from support import real_keys
from test_real_typing import BUSY, CLOSE_BUSY_MS, RealTypingCase, paragraphs
from test_table_cells import ONENOTE_TABLE

JOURNAL_FOLDER = (".local", "share", "com.pemro.notes")

BREAK = '<br data-pemro-soft-break="true">'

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

    def send(self, parts):
        """Types each part: text by real keys, or the chords of a tuple."""
        for part in parts:
            if isinstance(part, tuple):
                self.press(*part)
            else:
                self.type(part, 25)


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


class CaretAfterPutBackTest(JournalCase):
    """After the page comes back with the typing its process died before taking, the caret is
    where the person was typing: after the last key put back, so the next keys go on from there."""

    def test_keys_typed_after_a_put_back_go_on_after_it_in_a_line_and_in_a_table_cell(self):
        """Keys typed at the end of a line, and into a line of a table's cell (an Enter among them,
        which makes a new line of the cell), while the page is busy; its process killed; more real
        keys once the page has put them back, or as soon as the page is loaded again (while the
        notes are still read): they go on right after the put-back keys, and the rest of the file
        is as it was, byte for byte."""
        cases = [
            # Where the keys go, the keys typed while the page is busy (text, or chords in a tuple),
            # the keys typed after the put-back, the note's text they change, before and after, and
            # whether the keys after wait for the put-back to be in the file.
            ("line", '.be-editor > p:nth-child(2)',
             [" K1 Hello World Again"], "QQ",
             ">Second line here.<", ">Second line here. K1 Hello World AgainQQ<", True),
            ("table cell", '.be-cell-input[data-cell="0"] > :nth-child(2)',
             [" Ibis", ("Return",), "Centre"], "QQ",
             "Flights<br>Hotel<br>Car", "Flights<br>Hotel Ibis<br>CentreQQ<br>Car", True),
            ("line, typed on as the page comes back", '.be-editor > p:nth-child(2)',
             [" K1 Hello World Again"], " and on",
             ">Second line here.<", ">Second line here. K1 Hello World Again and on<", False),
            ("table cell, typed on as the page comes back", '.be-cell-input[data-cell="0"] > :nth-child(2)',
             [" Ibis", ("Return",), "Centre"], "QQ",
             "Flights<br>Hotel<br>Car", "Flights<br>Hotel Ibis<br>CentreQQ<br>Car", False),
        ]
        for number, (name, where, typed, after, old, new, wait) in enumerate(cases):
            with self.subTest(name):
                path = self.note_with_lines(f"carets {number}", f"caret {number}", "First line here.",
                                            "Second line here.", "Third line here.")
                if "table" in name:
                    self.paste(ONENOTE_TABLE)
                    self.wait_file(lambda p, text: p == path and "Flights" in text and "Paris" in text)
                # Every key from here on a real one: the test driver's keys reach the page alone;
                # the shell's log says when the page is loaded again.
                log = os.path.join(self.home.path, f"app-{number}.log")
                os.environ["TOVRIN_DRIVER_LOG"] = log
                try:
                    self.restart()
                finally:
                    del os.environ["TOVRIN_DRIVER_LOG"]
                before = self.read(path)
                self.assertIn(old, before)
                element = self.wait_css('.note-body[data-ready="true"] ' + where)
                self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", element)
                real_keys.click_text_end(self.driver, self.display, self.origin, element)
                self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
                    "const s = getSelection(); return s.isCollapsed && s.anchorNode"
                    " && arguments[0].contains(s.anchorNode) && s.anchorOffset === s.anchorNode.textContent.length;",
                    element)), "the caret is not at the end of the line")
                self.driver.execute_script(BUSY, CLOSE_BUSY_MS)
                self.send(typed)
                try:
                    self.assertEqual(self.read(path), before, "the page was not busy")
                    self.kill_page()
                    if wait:
                        put_back = before.replace(old, new.replace(after, ""), 1)
                        self.wait_until(lambda: self.read(path) == put_back, 90)
                        self.assertEqual(self.read(path), put_back)
                    else:
                        self.assertTrue(self.wait_until(
                            lambda: "The page is loaded again" in self.read_log(log), 90), "the page stayed down")
                    # The page that came back has the keyboard where the put-back left it.
                    self.type(after, 40)
                    expected = before.replace(old, new, 1)
                    self.wait_until(lambda: self.read(path) == expected, 60)
                    self.assertEqual(self.read(path), expected)
                finally:
                    self.close_and_start_again()
                self.assertEqual(self.read(path), expected, "the typing was put back more than once")


class DamagedJournalTest(JournalCase):
    """A damaged journal never freezes the page nor reaches saved text, and the person is told."""

    def test_damaged_entries_are_left_out_whole_and_the_rest_goes_back_exactly(self):
        """Before a start, the journal holds two runs typed at the end of a line (one of them saying
        an empty selection there), a count of a million million Backspaces, a billion breaks within
        the line, a byte that is not UTF-8, a typed step of thousands of lines, and 5,000 breaks
        within the line in another note: the page comes up, the damaged entries are left out whole
        and said, with where the journal is kept as found; every other run goes back exactly where
        it was typed, the 5,000 breaks a slice at a time while the page answers; and the journal
        is gone."""
        path = self.note_of_real_keys("repairs", "mended", ["First line of trials.", "Hour line 6 text."])
        note_id = self.note_id("mended")
        self.new_note("breaks", "before breaks")
        breaks = self.wait_file(lambda p, text: p.endswith("/breaks.md") and "before breaks" in text)
        breaks_id = self.note_id("breaks")
        self.restart()
        many = "\n".join(f"row {i}" for i in range(3000))
        entries = [
            {"id": "v1", "noteId": note_id, "line": 2, "offset": 17, "endLine": 2, "end": 17,
             "steps": [{"text": " J1ok"}]},
            {"id": "d1", "noteId": note_id, "line": 1, "offset": 21, "steps": [{"erase": "before", "count": 10 ** 12}]},
            {"id": "d2", "noteId": note_id, "line": 2, "offset": 0, "steps": [{"text": "X"}, {"softBreak": 10 ** 9}]},
            {"id": "d3", "noteId": note_id, "line": 1, "offset": 0, "steps": [{"text": "caf\udce9"}]},
            {"id": "v2", "noteId": note_id, "line": 2, "offset": 22, "steps": [{"text": " J5ok"}]},
            {"id": "v3", "noteId": note_id, "line": 2, "offset": 27, "steps": [{"text": "\n" + many}]},
            {"id": "v4", "noteId": breaks_id, "line": 1, "offset": 13, "steps": [{"softBreak": 5000}, {"text": "end"}]},
        ]
        before, before_breaks = self.read(path), self.read(breaks)
        self.press("alt+F4")
        self.assertTrue(self.wait_until(lambda: not self.window_shown(), 60), "the window stayed")
        os.makedirs(os.path.dirname(self.journal_path()), exist_ok=True)
        written = json.dumps(entries, ensure_ascii=False).encode("utf-8", "surrogateescape")
        with open(self.journal_path(), "wb") as f:
            f.write(written)
        self.restart()
        # The page answers while the breaks go in, and shows them going in.
        shown = set()
        expected_breaks = before_breaks.replace(">before breaks<", ">before breaks" + BREAK * 5000 + "end<", 1)

        def answering():
            started = time.monotonic()
            shown.add(self.driver.execute_script("return document.querySelectorAll('.be-editor br').length"))
            self.assertLess(time.monotonic() - started, 20, "the page was held")
            return self.read(breaks) == expected_breaks
        self.wait_until(answering, 300)
        self.assertEqual(self.read(breaks), expected_breaks)
        self.assertTrue([n for n in shown if 0 < n < 5000], f"the breaks were not seen going in: {sorted(shown)}")
        rows = "".join(f"<p>row {i}</p>" for i in range(3000))
        expected = before.replace(">Hour line 6 text.</p>", ">Hour line 6 text. J1ok J5ok</p>" + rows, 1)
        self.wait_until(lambda: re.sub(r' data-pemro-block-id="\d+"', "", self.read(path))
                        == re.sub(r' data-pemro-block-id="\d+"', "", expected), 120)
        self.assertEqual(re.sub(r' data-pemro-block-id="\d+"', "", self.read(path)),
                         re.sub(r' data-pemro-block-id="\d+"', "", expected))
        self.assertTrue(self.wait_until(lambda: not os.path.exists(self.journal_path()), 60), "the journal stayed")
        said = [n for n in self.driver.execute_script("return window.__tovrinData.raisedNotices();")
                if n["title"] == "noticeTypingDamagedTitle"]
        self.assertEqual([(n["text"], n["params"]) for n in said], [("noticeTypingLeftOut", {"count": 3})])
        kept = said[0]["more"]["params"]["path"]
        self.assertTrue(os.path.basename(kept).startswith("unsaved-typing.json.damaged-"), kept)
        with open(kept, "rb") as f:
            self.assertEqual(f.read(), written, "the journal was not kept as it was found")
        # The page answers, and the next start finds nothing to put back.
        after = self.read(path)
        self.close_and_start_again()
        self.assertEqual(self.read(path), after, "the journal was put back again")
        self.assertEqual(self.read(breaks), expected_breaks, "the journal was put back again")

    def test_a_journal_past_what_is_read_is_kept_and_said(self):
        """A journal of 17 MB, larger than the journal is ever written, holding a small run of
        typing: nothing of it goes into the note, and the person is told where it is kept."""
        path = self.note_of_real_keys("oversize", "large", ["a line"])
        note_id = self.note_id("large")
        before = self.read(path)
        self.press("alt+F4")
        self.assertTrue(self.wait_until(lambda: not self.window_shown(), 60), "the window stayed")
        entries = [{"id": "big", "noteId": note_id, "line": 1, "offset": 6, "steps": [{"paste": "p" * (17 << 20)}]},
                   {"id": "small", "noteId": note_id, "line": 1, "offset": 6, "steps": [{"text": " small"}]}]
        written = json.dumps(entries).encode()
        os.makedirs(os.path.dirname(self.journal_path()), exist_ok=True)
        with open(self.journal_path(), "wb") as f:
            f.write(written)
        self.restart()
        said = self.wait_until(lambda: [n for n in self.driver.execute_script(
            "return window.__tovrinData.raisedNotices();") if n["title"] == "noticeTypingDamagedTitle"], 120)
        self.assertEqual([n["text"] for n in said], ["noticeTypingUnreadable"])
        kept = said[0]["more"]["params"]["path"]
        with open(kept, "rb") as f:
            self.assertEqual(f.read(), written, "the journal was not kept as it was found")
        self.assertTrue(self.wait_until(lambda: not os.path.exists(self.journal_path()), 60), "the journal stayed")
        self.assertEqual(self.read(path), before)

    def note_id(self, title):
        """The id of the note titled `title`, once library.json (written a while after) holds it."""
        def notes():
            library = self.stored("library.json") or {}
            return [note["id"] for notebook in library.get("notebooks", []) for section in notebook.get("sections", [])
                    for note in section.get("notes", []) if note.get("title") == title]
        found = self.wait_until(notes, 30) or []
        self.assertEqual(len(found), 1, f"notes titled {title}: {found}")
        return found[0]


if __name__ == "__main__":
    unittest.main()
