"""A note of nearly 20 MB edited with real keys in the real application: typing at its start, in its
middle (reached with Ctrl+G) and at its end, a replace over the whole note from the find bar and its
undo, each checked in the note's file, which keeps every one of its lines; and a note of 287,000
plain lines typed in at its end and left for another note; Escape out of Find in all notes while it
reads two such notes gives the keys back to the open one."""
import json
import os
import re
import time

from support import harness, real_keys
from support.ui_driver import RealKeysTest, library_note, one_notebook_library, save_x_screen

CREATED = 1769847300000
DAY = time.strftime("%Y-%m-%d", time.localtime(CREATED / 1000))
LINES = 205_000
MIDDLE = LINES // 2
# One line in a thousand holds the word the replace finds.
MARKED = range(250, LINES, 1000)


def huge_line(n):
    word = " gamma" if n % 1000 == 250 else ""
    return f"<p>Line {n}{word} of the huge note, kept whole while it is edited at its start, middle and end.</p>"


def start_with_notes(test, notebook, notes):
    """Starts the application for `test` with `notes` ((title, text) each) in the notes folder before
    its first start, as they would be on a disk, in the section Everything of `notebook`; answers
    each note's path."""
    test.display = harness.start_display()
    test.home = harness.ScratchHome()
    folder = os.path.join(test.notes_root(), notebook, "Everything", DAY)
    os.makedirs(folder)
    paths, records = [], []
    for i, (title, text) in enumerate(notes):
        paths.append(os.path.join(folder, f"{title}.md"))
        with open(paths[-1], "w", encoding="utf-8") as f:
            f.write(text)
        records.append(library_note(title.lower(), title, f"{notebook}/Everything/{DAY}/{title}.md", CREATED,
                                    CREATED + i))
    with open(os.path.join(test.notes_root(), "library.json"), "w", encoding="utf-8") as f:
        json.dump(one_notebook_library(f"nb-{notebook.lower()}", notebook, [("s-all", "Everything", records)], CREATED),
                  f)
    test.driver = harness.start_app(test.home, test.first_start)
    test.manager = harness.start_window_manager(test.home)
    test.focus_app()
    return paths


class HugeNoteTest(RealKeysTest):
    def setUp(self):
        [self.path] = start_with_notes(self, "Huge", [("Huge", "".join(huge_line(n) for n in range(LINES)))])
        # Nearly 20 MB, without the block ids its first save gives every line (about 25 MB then).
        self.assertGreater(os.path.getsize(self.path), 19_000_000)
        self.assertLess(os.path.getsize(self.path), 20_000_000)

    def file_holds(self, check, timeout=120):
        """Waits until the note's file, read whole, passes `check`; answers its text."""
        seen = {}

        def read():
            with open(self.path, encoding="utf-8") as f:
                seen["text"] = f.read()
            return check(seen["text"])
        held = harness.wait_until(read, timeout, 0.5)
        text = seen.get("text", "")
        typed = [text[max(0, i - 150):i + 150] for i in (text.find(t) for t in ("Middle:", ":End", "delta")) if i >= 0]
        self.assertTrue(held, " … ".join([text[:300], *typed, text[-300:]]))
        # No line is lost or doubled however the note was edited.
        self.assertEqual(text.count("<p"), LINES)
        return text

    def test_typing_find_replace_and_undo_in_a_note_of_nearly_20_mb(self):
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 120), "the notes were never read")
        self.wait_css(".note-row", 60)
        self.note_row("Huge").click()
        self.wait_css('.note-body[data-ready="true"] .be-editor[contenteditable="true"]', 120)
        # The editor holds the first lines only, and one box for the rest.
        self.assertLess(len(self.all(".note-document .be-editor > .be-block")), 1_000)

        # At its start: a real click on the first line, Ctrl+Home (its line wraps), and typing.
        first = self.css(".note-document .be-editor > p")
        real_keys.click_element(self.driver, self.display, real_keys.page_origin(self.driver, self.display, self.window), first)
        self.press("ctrl+Home")
        self.type("Start:")
        save_x_screen("huge-note-start.png")
        self.file_holds(lambda text: re.match(r"<p[^>]*>Start:Line 0 of the huge note", text))

        # In its middle, reached by line number.
        self.press("ctrl+g")
        self.wait_css(".dialog input")
        self.press("ctrl+a")
        self.type(f"{MIDDLE + 1}\n")
        self.wait_gone(".dialog")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('be-editor')")))
        self.type("Middle:")
        save_x_screen("huge-note-middle.png")
        self.file_holds(lambda text: re.search(rf"<p[^>]*>Line {MIDDLE - 1} of [^<]*</p><p[^>]*>Middle:Line {MIDDLE} of", text))

        # At its end.
        self.press("ctrl+End")
        self.type(":End")
        self.file_holds(lambda text: re.search(rf"<p[^>]*>Line {LINES - 1} of [^<]*:End</p>$", text))

        # A replace over the whole note, from the find bar.
        self.press("ctrl+f")
        self.wait_css(".find-input")
        self.type("gamma")
        self.assertTrue(self.wait_until(lambda: self.css(".find-input").get_attribute("value") == "gamma", 30))
        self.assertTrue(self.wait_until(lambda: f"of {len(MARKED)} matches" in self.text(self.css(".find-status")), 120),
                        self.text(self.css(".find-status")))
        self.css(".replace-input").click()
        self.type("delta")
        self.assertTrue(self.wait_until(lambda: self.css(".replace-input").get_attribute("value") == "delta", 30))
        self.css('[data-action="replace-all"]').click()
        replaced = self.file_holds(lambda text: "gamma" not in text)
        self.assertEqual(replaced.count(" delta of the huge note"), len(MARKED))
        self.assertTrue(re.search(r"<p[^>]*>Line 250 delta of the huge note", replaced))
        for typed in ("Start:Line 0 ", f"Middle:Line {MIDDLE} ", ":End</p>"):
            self.assertIn(typed, replaced)

        # Undo from the find bar takes the whole replace back, and only it.
        self.assertTrue(self.wait_until(lambda: self.focused("!!e.closest('.find-bar')")), "the find bar lost the focus")
        self.press("ctrl+z")
        undone = self.file_holds(lambda text: "delta" not in text)
        self.assertEqual(undone.count(" gamma of the huge note"), len(MARKED))
        for typed in ("Start:Line 0 ", f"Middle:Line {MIDDLE} ", ":End</p>"):
            self.assertIn(typed, undone)


PLAIN_LINES = 287_000


def plain_line(n):
    """A paragraph of nothing but about 60 characters of text, as a long log or list is kept."""
    return f"<p>Plain line {n} of a long log, one short line after another.</p>"


class PlainLinesNoteTest(RealKeysTest):
    """A note of 287,000 plain lines (about 20 MB) opened from its file: keys typed at its end with
    real keys, then another note clicked; the file then holds the note as it was with the typing at
    its end, and nothing else changed."""

    def setUp(self):
        self.path, self.other = start_with_notes(self, "Logs", [
            ("Log", "".join(plain_line(n) for n in range(PLAIN_LINES))), ("Other", "<p>Another note</p>")])
        self.assertGreater(os.path.getsize(self.path), 19_000_000)

    def test_typing_at_the_end_of_a_note_of_287000_plain_lines_then_leaving_it(self):
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 120), "the notes were never read")
        self.note_row("Log").click()
        self.wait_css('.note-body[data-ready="true"] .be-editor[contenteditable="true"]', 120)
        # A real click into its text, then Ctrl+End.
        origin = real_keys.page_origin(self.driver, self.display, self.window)
        real_keys.click_element(self.driver, self.display, origin, self.css(".note-document .be-editor > p"))
        self.press("ctrl+End")
        last = f"Plain line {PLAIN_LINES - 1} of"
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return document.querySelector('.note-document .be-editor').textContent.includes(arguments[0])", last), 60),
            "the note's end was never drawn")
        typed = " Typed at the End, then Left: ok."
        self.type(typed)
        real_keys.click_element(self.driver, self.display, origin, self.note_row("Other"))
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const e = document.querySelector('.note-body[data-ready=\"true\"] .be-editor');"
            "return !!e && e.textContent === 'Another note'"), 60), "the other note never opened")
        expected = [plain_line(n) for n in range(PLAIN_LINES)]
        expected[-1] = expected[-1].replace("</p>", typed + "</p>")

        def held():
            with open(self.path, encoding="utf-8") as f:
                text = f.read()
            # The first save gives every line its block id; the lines are otherwise the same.
            return re.sub(r' data-pemro-block-id="\d+"', "", text) == "".join(expected) and text
        text = harness.wait_until(held, 60, 0.5)
        if not text:
            with open(self.path, encoding="utf-8") as f:
                text = f.read()
            self.fail(f"the note's file is not the note with the typing at its end: {text.count('<p')} lines, "
                      f"ending {text[-300:]!r}")
        with open(self.other, encoding="utf-8") as f:
            self.assertEqual(re.sub(r' data-pemro-block-id="\d+"', "", f.read()), "<p>Another note</p>")


class FindOverHugeNotesTest(RealKeysTest):
    """Find in all notes over two notes of nearly 20 MB, one of them open: Escape closes it at once
    while it reads them, the keys typed after it go into the open note where its caret was, and the
    answers that come after it open no note."""

    def setUp(self):
        text = "".join(huge_line(n) for n in range(LINES))
        self.path, self.second = start_with_notes(self, "Huge", [("Huge", text), ("Second", text)])
        self.assertGreater(os.path.getsize(self.second), 19_000_000)

    def note_file(self, check, timeout=120):
        """Waits until the open note's file, read whole, passes `check`; answers its text."""
        seen = {}

        def read():
            with open(self.path, encoding="utf-8") as f:
                seen["text"] = f.read()
            return check(seen["text"])
        self.assertTrue(harness.wait_until(read, timeout, 0.5), seen.get("text", "")[:300])
        return seen["text"]

    def open_find_and_type(self, words):
        self.press("ctrl+shift+f")
        self.wait_css(".search-panel .search-input")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('search-input')")))
        self.type(words)

    def test_escape_while_finding_in_large_notes_gives_the_keys_back_to_the_note(self):
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 120), "the notes were never read")
        self.note_row("Huge").click()
        self.wait_css('.note-body[data-ready="true"] .be-editor[contenteditable="true"]', 120)
        origin = real_keys.page_origin(self.driver, self.display, self.window)
        real_keys.click_element(self.driver, self.display, origin, self.css(".note-document .be-editor > p"))
        self.press("ctrl+Home")
        self.type("Start:")
        saved = self.note_file(lambda text: re.match(r"<p[^>]*>Start:Line 0 of the huge note", text))
        with open(self.second, "rb") as f:
            second = f.read()

        # Escape right behind the typed words, with no wait between the keys, while the core still
        # reads both notes.
        self.open_find_and_type("gamma")
        self.press("Escape")
        self.type("After:")
        self.wait_gone(".search-panel", 30)
        typed = self.note_file(lambda text: "After:" in text)
        self.assertEqual(typed, saved.replace("Start:", "Start:After:", 1))

        # A search answered in full, then Escape: the late answers opened nothing, and the keys
        # still go into the same note at its caret.
        self.open_find_and_type("gamma")
        self.assertTrue(self.wait_until(lambda: self.css(".search-status").get_attribute("data-waiting") == "false", 120))
        self.assertEqual(len(self.all(".search-result")), 2)
        self.press("Escape")
        self.wait_gone(".search-panel", 30)
        self.type("Again:")
        again = self.note_file(lambda text: "Again:" in text)
        self.assertEqual(again, saved.replace("Start:", "Start:After:Again:", 1))
        self.assertEqual([f.get_attribute("value") for f in self.all("input.note-title")], ["Huge"])
        self.assertEqual(self.all(".find-input"), [])
        with open(self.second, "rb") as f:
            self.assertEqual(f.read(), second)
