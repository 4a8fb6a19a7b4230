"""Continuing where you left off in the running application: the place of the last edit survives a restart,
Home offers it and the note opens there; the settings clear what is kept for it."""
import os

from selenium.webdriver.common.keys import Keys

from support import harness
from support.ui_driver import UiTest, save_page_screenshot

SHOTS = os.environ.get("TOVRIN_SHOTS", "")

# Counts the records of the page's continue-work database, store by store.
COUNT = """
const done = arguments[arguments.length - 1];
const open = indexedDB.open("pemro-continue-work", 1);
open.onerror = () => done("error");
open.onupgradeneeded = () => {
  const db = open.result;
  db.createObjectStore("sessions", {keyPath: "runId"}).createIndex("noteId", "noteId");
  db.createObjectStore("baselines", {keyPath: "noteId"});
  db.createObjectStore("locations", {keyPath: "noteId"});
};
open.onsuccess = () => {
  const db = open.result;
  const tx = db.transaction(["sessions", "baselines", "locations"], arguments[0] ? "readwrite" : "readonly");
  if (arguments[0]) {
    tx.objectStore("sessions").put({runId: "cw-1", noteId: "n", createdAt: 1});
    tx.objectStore("baselines").put({noteId: "n", kind: "user", setAt: 1});
    tx.objectStore("locations").put({noteId: "n", line: 3});
  }
  const counts = {};
  for (const name of ["sessions", "baselines", "locations"]) {
    const r = tx.objectStore(name).count();
    r.onsuccess = () => { counts[name] = r.result; };
  }
  tx.oncomplete = () => { db.close(); done(counts); };
  tx.onerror = () => done("error");
};
"""


# The record of the note with the given title in one store ("locations" or "baselines").
RECORD = """
const done = arguments[arguments.length - 1];
const [title, store] = [arguments[0], arguments[1]];
const note = window.__tovrinData.state().notebooks.flatMap((nb) => nb.folders.flatMap((f) => f.notes))
  .find((n) => n.title === title);
if (!note) { done(null); return; }
const open = indexedDB.open("pemro-continue-work", 1);
open.onerror = () => done(null);
open.onsuccess = () => {
  const db = open.result;
  if (!db.objectStoreNames.contains(store)) { db.close(); done(null); return; }
  const get = db.transaction([store], "readonly").objectStore(store).get(note.id);
  get.onsuccess = () => { db.close(); done(get.result || null); };
  get.onerror = () => { db.close(); done(null); };
};
"""


class ContinueWorkTest(UiTest):
    def counts(self, seed=False):
        return self.driver.execute_async_script(COUNT, seed)

    def test_the_settings_clear_where_you_left_off(self):
        self.assertEqual(self.counts(seed=True), {"sessions": 1, "baselines": 1, "locations": 1})
        self.wait_css('[data-nav="settings"]').click()
        button = self.wait_css('[data-action="clear-continue-work"]')
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", button)
        button.click()
        # Cancelling the confirmation keeps everything.
        self.wait_css(".dialog-actions .button:not(.primary)").click()
        self.wait_gone(".dialog-backdrop")
        self.assertEqual(self.counts(), {"sessions": 1, "baselines": 1, "locations": 1})
        button.click()
        self.wait_css(".dialog-actions .primary")
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, "continue-work-clear-dark-en.png"))
        self.css(".dialog-actions .primary").click()
        self.assertTrue(self.wait_until(lambda: [t for t in self.all(".toast") if "Cleared where you left off." in self.text(t)]))
        self.assertEqual(self.counts(), {"sessions": 0, "baselines": 0, "locations": 0})

    def test_resume_at_the_last_edit_after_a_restart(self):
        self.new_notebook("work")
        self.new_note("plan", "one")
        self.keys(Keys.ENTER, "two", Keys.ENTER, "three", Keys.ENTER, "four")
        self.note_file("plan", "four")
        self.new_note("other", "elsewhere")
        self.note_file("other", "elsewhere")
        self.note_row("plan").click()
        self.wait_css('.editor-frame .note-body[data-ready="true"] .be-editor')
        # The last edit is on the second line, after "two".
        line = [b for b in self.all(".editor-frame .be-editor [data-block-id]") if self.text(b) == "two"][0]
        line.click()
        self.keys(Keys.END, " more")
        path = self.note_file("plan", "two more")
        self.assertTrue(self.wait_until(lambda: (self.place("plan") or {}).get("quote") == "two more"))
        self.assertEqual(self.place("plan")["line"], 2)

        harness.quit_app(self.driver)
        self.driver = harness.start_app(self.home)
        self.css('[data-tab-note="__home__"]').click()
        card = self.wait_css('[data-home-section="resume"] .resume-card')
        self.assertEqual(card.get_attribute("data-resume-line"), "2")
        self.assertIn("two more", self.text(card))
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, "resume-card-dark-en.png"))
        card.click()
        self.wait_css('.editor-frame .note-body[data-ready="true"] .be-editor')
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return document.activeElement && document.activeElement.classList.contains('be-editor')")))
        self.keys("!")
        self.wait_file(lambda p, text: p == path and "two more!" in text)

        # Opening the note again from the list puts the caret back at the last edit too.
        self.note_row("other").click()
        self.wait_until(lambda: self.css(".editor-frame input.note-title").get_attribute("value") == "other")
        self.note_row("plan").click()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const n = getSelection().anchorNode; const el = n && (n.nodeType === 1 ? n : n.parentElement);"
            " return el && el.closest('[data-block-id]') && el.closest('[data-block-id]').textContent === 'two more!'"
            " && document.activeElement.classList.contains('be-editor')")))
        self.keys("?")
        self.wait_file(lambda p, text: p == path and "two more!?" in text)

    def place(self, title):
        """The stored place of the note titled `title`, or None."""
        return self.driver.execute_async_script(RECORD, title, "locations")

    def test_a_note_marked_as_its_own_starting_point(self):
        self.new_notebook("marks")
        self.new_note("draft", "first words")
        self.note_file("draft", "first words")
        self.assertTrue(self.wait_until(lambda: (self.baseline("draft") or {}).get("kind") == "auto"))
        self.keys(" and more")
        self.note_file("draft", "and more")
        self.context_menu(self.note_row("draft"), "Mark as starting point")
        self.assertTrue(self.wait_until(lambda: [t for t in self.all(".toast") if "starting point" in self.text(t)]))
        baseline = self.baseline("draft")
        self.assertEqual(baseline["kind"], "user")
        self.assertEqual(baseline["source"]["blocks"][0]["text"], "first words and more")

    def baseline(self, title):
        return self.driver.execute_async_script(RECORD, title, "baselines")
