"""A note file renamed by hand in its own day folder, as a user does in the file manager, between two
runs or while Tovrin runs: the note takes the renamed file and stays one note, with its id and with
it its tag, its reminder and the line links that lead to it."""
import json
import os
import re
import subprocess
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from support import harness, real_keys
from support.ui_driver import RealKeysTest, library_note, one_notebook_library
from test_feature_line_links import CARET

CREATED = 1769847300000
# Notes are kept in a folder for the (UTC) day they were made.
DAY = time.strftime("%Y-%m-%d", time.gmtime(CREATED / 1000))
FOLDER = f"Trips/Plans/{DAY}"
ALPHA = "<p>pack the tent</p><p>book the ferry</p>"
TAG = {"id": "t-travel", "name": "travel", "description": "", "createdAt": CREATED, "updatedAt": CREATED}
REMINDER = {"id": "6f1c7a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b", "title": "ferry", "description": "", "dueDate": "2099-01-01",
            "dueTime": None, "status": "pending", "sourceType": "note", "sourceId": "n-alpha", "sourceTitle": "alpha",
            "sourceBlockId": None, "sourceLineText": "book the ferry", "sourceTaskId": None, "createdAt": CREATED,
            "updatedAt": CREATED, "completedAt": None, "acknowledgedOn": None, "snoozedUntil": None, "history": []}


class RenamedNoteFileTest(RealKeysTest):
    """Starts on a notes folder of one notebook, "Trips" with the section "Plans": the note "alpha",
    tagged "travel" and with a reminder on its line "book the ferry", and the note "beta", which
    links to that line."""

    def prepare_home(self, root):
        os.makedirs(os.path.join(root, FOLDER))
        os.makedirs(os.path.join(root, ".reminders"))
        for name, text in (("alpha", ALPHA), ("beta", "<p>see [alpha#2]</p>")):
            with open(os.path.join(root, FOLDER, f"{name}.md"), "w", encoding="utf-8") as f:
                f.write(text)
        alpha = {**library_note("n-alpha", "alpha", f"{FOLDER}/alpha.md", CREATED, CREATED), "tagIds": [TAG["id"]]}
        beta = library_note("n-beta", "beta", f"{FOLDER}/beta.md", CREATED, CREATED + 1)
        library = {**one_notebook_library("nb-trips", "Trips", [("s-plans", "Plans", [alpha, beta])], CREATED), "tags": [TAG]}
        with open(os.path.join(root, "library.json"), "w", encoding="utf-8") as f:
            json.dump(library, f)
        with open(os.path.join(root, ".reminders", "reminders.json"), "w", encoding="utf-8") as f:
            json.dump({"schemaVersion": 1, "revision": 1, "reminders": [REMINDER], "settings": {"dailySummaryEnabled": False}}, f)

    def setUp(self):
        super().setUp()
        self.hydrated()

    def hydrated(self):
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 60), "the notes were never read")

    def rename(self, name, to):
        os.rename(os.path.join(self.notes_root(), FOLDER, name), os.path.join(self.notes_root(), FOLDER, to))

    def indexed_notes(self):
        """The notes library.json lists, by id, once it lists them."""
        index = self.stored("library.json")
        if not index:
            return {}
        return {n["id"]: n for nb in index["notebooks"] for s in nb["sections"] for n in s["notes"]}

    def wait_indexed(self, predicate, timeout=30):
        notes = self.wait_until(lambda: predicate(self.indexed_notes()) and self.indexed_notes(), timeout)
        self.assertTrue(notes, f"library.json lists {self.indexed_notes()}")
        return notes

    def assert_one_alpha_with_all_it_had(self):
        """Alpha is one note, filed at its renamed file, with its tag and reminder; beta's line link
        leads to its line."""
        notes = self.wait_indexed(lambda notes: notes.get("n-alpha", {}).get("file") == f"{FOLDER}/alpha renamed.md")
        self.assertEqual(sorted(notes), ["n-alpha", "n-beta"])
        self.assertEqual((notes["n-alpha"]["title"], notes["n-alpha"].get("tagIds")), ("alpha", [TAG["id"]]))
        self.assertEqual(self.finished_files(FOLDER), ["alpha renamed.md", "beta.md"])
        # Its text, with the line ids the editor gives lines it opened.
        self.assertEqual(re.sub(r'<p data-pemro-block-id="\d+">', "<p>", self.read(f"{FOLDER}/alpha renamed.md")), ALPHA)
        reminders = self.stored(os.path.join(".reminders", "reminders.json"))["reminders"]
        self.assertEqual([(r["id"], r["sourceId"]) for r in reminders], [(REMINDER["id"], "n-alpha")])
        self.assertEqual(self.data("await window.__tovrinDataReady; return window.__tovrinData.state().missingNoteIds;"), [])

        # On the screen: one row for alpha, with its tag; beta's link opens it at the linked line.
        rows = lambda: [self.text(r.find_element("css selector", ".note-row-title")) for r in self.all(".note-list .note-row")]  # noqa: E731
        self.assertTrue(self.wait_until(lambda: sorted(rows()) == ["alpha", "beta"]), f"the list shows {rows()}")
        self.assertEqual(self.text(self.note_row("alpha").find_element("css selector", ".tag-name")), "travel")
        self.note_row("beta").click()
        link = self.wait_css('.editor-frame[data-note-id="n-beta"] .note-body[data-ready="true"] .be-line-link', 20)
        ActionChains(self.driver).key_down(Keys.CONTROL).click(link).key_up(Keys.CONTROL).perform()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(CARET) == ["alpha", "book the ferry"]),
                        f"caret at {self.driver.execute_script(CARET)}")

    def data(self, body):
        answer = harness.run_async(self.driver, body)
        self.assertNotIn("error", answer)
        return answer.get("ok")

    def switch_away_and_back(self):
        """Goes to another window, as to the file manager, and back to Tovrin."""
        other = subprocess.Popen(["xmessage", "-title", "Files", "the file manager"], env={**os.environ, "DISPLAY": self.display})
        try:
            real_keys.focus_window(self.display, "Files")
            self.focus_app()
        finally:
            other.kill()
            other.wait()

    def test_a_file_renamed_between_runs_stays_its_note(self):
        self.wait_indexed(lambda notes: "n-alpha" in notes)
        harness.quit_app(self.driver)
        self.rename("alpha.md", "alpha renamed.md")
        self.driver = harness.start_app(self.home)
        self.focus_app()
        self.hydrated()
        self.assert_one_alpha_with_all_it_had()

    def test_a_file_renamed_while_tovrin_runs_stays_its_note(self):
        self.wait_indexed(lambda notes: "n-alpha" in notes)
        self.rename("alpha.md", "alpha renamed.md")
        # Every file is looked at when the user comes back to the window (at most every 30 s).
        renamed = lambda: self.indexed_notes().get("n-alpha", {}).get("file") == f"{FOLDER}/alpha renamed.md"  # noqa: E731
        self.assertTrue(harness.wait_until(lambda: renamed() or self.switch_away_and_back(), 90, interval=2),
                        f"library.json lists {self.indexed_notes()}")
        self.assert_one_alpha_with_all_it_had()
        # The next start finds it where it is: still one note.
        harness.quit_app(self.driver)
        self.driver = harness.start_app(self.home)
        self.focus_app()
        self.hydrated()
        self.assert_one_alpha_with_all_it_had()
