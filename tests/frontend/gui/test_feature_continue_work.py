"""Continuing where you left off in the running application: the settings clear what is kept for it."""
import os

from ui_driver import UiTest, save_page_screenshot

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
