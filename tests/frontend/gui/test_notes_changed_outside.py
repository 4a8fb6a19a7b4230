"""A note's file changed by another program while Tovrin runs (an editor, a sync tool, git): another
process appends to it or replaces it whole (a rename over it, as editors and sync tools write), while
its tab is open and another note is shown, while it is the note shown, and while it is closed. Tovrin
shows the file's new text and never writes its older copy over it: what is typed after it lands in
the file together with every byte the other program wrote."""
import json
import os
import re
import time

from support import harness
from support.ui_driver import RealKeysTest, library_note, one_notebook_library, x_screenshot

CREATED = 1769847300000
# Notes are kept in a folder for the (UTC) day they were made.
DAY = time.strftime("%Y-%m-%d", time.gmtime(CREATED / 1000))
FOLDER = f"Trips/Plans/{DAY}"
HOUR = f"{FOLDER}/Hour.md"
HOUR_TEXT = "<p>Hour line 1.</p><p>Hour line 2.</p>"
OTHER_TEXT = "<p>Other note.</p>"
BLOCK_IDS = re.compile(r' data-pemro-block-id="\d+"')


def without_block_ids(text):
    """The note's text without the line ids the editor gives the lines it wrote."""
    return BLOCK_IDS.sub("", text)


class NotesChangedOutsideTest(RealKeysTest):
    """Starts on a notes folder of one notebook, "Trips" with the section "Plans": the notes "Hour"
    and "Other"."""

    def prepare_home(self, root):
        os.makedirs(os.path.join(root, FOLDER))
        for name, text in (("Hour", HOUR_TEXT), ("Other", OTHER_TEXT)):
            with open(os.path.join(root, FOLDER, f"{name}.md"), "w", encoding="utf-8") as f:
                f.write(text)
        hour = library_note("n-hour", "Hour", HOUR, CREATED, CREATED + 1)
        other = library_note("n-other", "Other", f"{FOLDER}/Other.md", CREATED, CREATED)
        library = one_notebook_library("nb-trips", "Trips", [("s-plans", "Plans", [hour, other])], CREATED)
        with open(os.path.join(root, "library.json"), "w", encoding="utf-8") as f:
            json.dump(library, f)

    def setUp(self):
        super().setUp()
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 60), "the notes were never read")
        self.tree_row("Plans").click()

    def hour_path(self):
        return os.path.join(self.notes_root(), HOUR)

    def append_outside(self, text):
        with open(self.hour_path(), "a", encoding="utf-8") as f:
            f.write(text)

    def replace_outside(self, text):
        """Writes a new file beside the note's and renames it over it, as editors and sync tools do."""
        beside = os.path.join(self.notes_root(), FOLDER, ".Hour.md.other-program")
        with open(beside, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(beside, self.hour_path())

    def open_note(self, title, note_id):
        self.note_row(title).click()
        return self.wait_css(f'.editor-frame[data-note-id="{note_id}"] .note-body[data-ready="true"] .be-editor', 30)

    def wait_shown(self, note_id, line, timeout=30):
        """Waits until the note shown is `note_id` and its text shows `line`."""
        selector = f'.editor-frame[data-note-id="{note_id}"] .note-body[data-ready="true"] .be-editor'

        def shown():
            try:
                return any(line in self.text(e) for e in self.all(selector))
            except Exception:  # the editor was replaced meanwhile
                return False
        self.assertTrue(self.wait_until(shown, timeout), f"{note_id} never showed {line!r}")

    def type_at_end(self, typed):
        self.focus_end_of_note()
        self.type(typed)

    def assert_file_is(self, expected, holding, timeout=30):
        """Waits until Hour's file holds `holding`, then compares it whole with `expected`."""
        self.assertTrue(self.wait_until(lambda: holding in self.read(HOUR), timeout), f"Hour.md holds {self.read(HOUR)[:300]!r}")
        self.assertEqual(without_block_ids(self.read(HOUR)), expected)

    def test_appended_and_replaced_while_open_in_a_tab_or_closed(self):
        self.open_note("Hour", "n-hour")
        self.type_at_end(" mine")
        mine = HOUR_TEXT.replace("line 2.", "line 2. mine")
        self.assert_file_is(mine, "mine")
        # Another note shown; Hour's file grows meanwhile.
        self.open_note("Other", "n-other")
        appended = "<p>EXTERNAL EDIT appended by another program.</p>"
        self.append_outside(appended)
        self.open_note("Hour", "n-hour")
        self.wait_shown("n-hour", "EXTERNAL EDIT appended")
        self.type_at_end(" after")
        self.assert_file_is(mine + appended.replace("program.", "program. after"), "program. after")

        # Replaced whole while another note is shown.
        self.open_note("Other", "n-other")
        replaced = "<p>Replaced by another program.</p><p>Second line of it.</p>"
        self.replace_outside(replaced)
        self.open_note("Hour", "n-hour")
        self.wait_shown("n-hour", "Replaced by another program.")
        self.type_at_end(" typed")
        self.assert_file_is(replaced.replace("of it.", "of it. typed"), "of it. typed")

        # Closed, then replaced: opened again, it shows the file's text.
        self.press("ctrl+w")
        self.wait_gone('.editor-frame[data-note-id="n-hour"]', 15)
        closed = "<p>Written while Hour was closed.</p>"
        self.replace_outside(closed)
        self.open_note("Hour", "n-hour")
        self.wait_shown("n-hour", "Written while Hour was closed.")
        self.type_at_end(" again")
        self.assert_file_is(closed.replace("closed.", "closed. again"), "closed. again")
        self.assertEqual(sorted(self.finished_files(FOLDER)), ["Hour.md", "Other.md"])

    def test_appended_and_replaced_while_shown(self):
        self.open_note("Hour", "n-hour")
        self.focus_end_of_note()
        appended = "<p>EXTERNAL EDIT while shown.</p>"
        self.append_outside(appended)
        self.wait_shown("n-hour", "EXTERNAL EDIT while shown.")
        # The caret stayed where it was, at the end of the second line.
        self.type(" after")
        self.assert_file_is(HOUR_TEXT.replace("line 2.", "line 2. after") + appended, "line 2. after")

        replaced = "<p>Replaced while shown.</p>"
        self.replace_outside(replaced)
        self.wait_shown("n-hour", "Replaced while shown.")
        self.type_at_end(" typed")
        self.assert_file_is(replaced.replace("shown.", "shown. typed"), "shown. typed")
        self.assertEqual(sorted(self.finished_files(FOLDER)), ["Hour.md", "Other.md"])

    def test_typing_not_yet_saved_is_kept_beside_a_file_changed_meanwhile(self):
        self.open_note("Hour", "n-hour")
        self.type_at_end(" mine")
        # Another program writes before the typing reached the file.
        appended = "<p>EXTERNAL EDIT while typing.</p>"
        self.append_outside(appended)
        copy = self.wait_file(lambda p, text: p == f"{FOLDER}/Hour (your edits).md" and "line 2. mine" in text, 30)
        self.assertEqual(without_block_ids(self.read(copy)), HOUR_TEXT.replace("line 2.", "line 2. mine"))
        self.wait_shown("n-hour", "EXTERNAL EDIT while typing.")
        toast = self.wait_css('.toast[data-notice="noticeChangedOutsideTitle"]', 15)
        self.assertIn("“Hour (your edits)”", self.text(toast))
        x_screenshot("note-changed-outside-en.png")
        # Nothing is left to save: the file holds what the note shows.
        self.wait_css('.editor-frame[data-note-id="n-hour"] [data-save-state="saved"]', 15)
        # The other program's line is in the file, after whatever of the typing reached it first.
        before = without_block_ids(self.read(HOUR))
        self.assertTrue(before.startswith("<p>Hour line 1.</p><p>Hour line 2.") and before.endswith(appended), before)
        self.type_at_end(" after")
        self.assert_file_is(before.replace("typing.</p>", "typing. after</p>"), "typing. after")
        self.assertEqual(sorted(self.finished_files(FOLDER)), ["Hour (your edits).md", "Hour.md", "Other.md"])

    def test_a_large_replacement_is_shown_and_kept_whole(self):
        self.open_note("Hour", "n-hour")
        # About 16 MB in 200,000 lines.
        lines = [f"<p>Large line {i} written by another program, kept byte for byte.</p>" for i in range(200_000)]
        large = "".join(lines)
        self.replace_outside(large)
        self.wait_shown("n-hour", "Large line 0 written", 90)
        # Typed at the start of its first line: the whole of the rest follows it in the file. The
        # first click may fall while the editor takes the long text in.

        def caret_in_first_line():
            try:
                self.css('.note-body[data-ready="true"] .be-editor > p').click()
            except Exception:  # the editor was replaced meanwhile
                return False
            return self.focused("e.classList.contains('be-editor')")
        self.assertTrue(harness.wait_until(caret_in_first_line, 60, interval=2), "the long note's text never took the caret")
        self.press("Home")
        self.type("TOP ")
        self.assertTrue(self.wait_until(lambda: "TOP Large line 0" in self.read(HOUR)[:200], 120),
                        f"Hour.md starts {self.read(HOUR)[:200]!r}")
        self.assertEqual(without_block_ids(self.read(HOUR)), large.replace("<p>Large line 0", "<p>TOP Large line 0", 1))
        self.assertEqual(sorted(self.finished_files(FOLDER)), ["Hour.md", "Other.md"])
