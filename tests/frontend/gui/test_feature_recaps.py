"""Recaps of where the user left off, in the real application against a fake AI service on 127.0.0.1:
Home's resume card recaps what changed since the note's starting point, shown with the lines it came
from and kept as a session that becomes the new starting point; yesterday's recap is prepared once a
day when Home opens, and the settings' clear action forgets it. The stored sessions are read back
from the page's database."""
import time

from support import real_keys
from support.ui_driver import save_x_screens
from test_feature_ai import ChatTest, MODEL

# The continue-work records of one note: its sessions and its baseline.
RECORDS = """
const done = arguments[arguments.length - 1];
const noteId = arguments[0];
const open = indexedDB.open("pemro-continue-work", 1);
open.onerror = () => done(null);
open.onsuccess = () => {
  const db = open.result;
  const tx = db.transaction(["sessions", "baselines"], "readonly");
  const found = {};
  const sessions = tx.objectStore("sessions").index("noteId").getAll(noteId);
  sessions.onsuccess = () => { found.sessions = sessions.result; };
  const baseline = tx.objectStore("baselines").get(noteId);
  baseline.onsuccess = () => { found.baseline = baseline.result || null; };
  tx.oncomplete = () => { db.close(); done(found); };
  tx.onerror = () => { db.close(); done(null); };
};
"""


class AssistantTest(ChatTest):
    """The fake service as the user's local AI server, set so that it is still chosen after a restart."""

    def setUp(self):
        super().setUp()
        self.connect(aiConnectionMode="local", localAiProvider="custom",
                     localBaseUrlByProvider={"ollama": "http://localhost:11434/v1",
                                             "lmstudio": "http://localhost:1234/v1", "custom": self.server.base_url},
                     localBaseUrl=self.server.base_url, customLocalBaseUrl=self.server.base_url,
                     localModelByProvider={"custom": MODEL}, language="en")

    def type_real(self, text):
        real_keys.focus_window(self.display, "Tovrin")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.hasFocus()")))
        real_keys.type_text(self.display, text, 15)


class RecapTest(AssistantTest):
    # ---- helpers ----
    def records(self, note_id):
        return self.driver.execute_async_script(RECORDS, note_id)

    def note_id(self, title):
        return self.data("return d.state().notebooks.flatMap((nb) => nb.folders.flatMap((f) => f.notes))"
                         ".find((n) => n.title === args[0]).id;", title)

    def open_home(self):
        self.css('[data-tab-note="__home__"]').click()
        self.wait_css(".home-inner")

    def requests_with(self, marker):
        return [r for r in self.server.chats() if any(marker in str(m.get("content", ""))
                                                      for m in r["body"].get("messages", []))]

    def line(self, text):
        found = self.wait_until(lambda: [b for b in self.all(".editor-frame .be-editor [data-block-id]")
                                         if self.text(b) == text])
        self.assertTrue(found, f"no line {text}")
        return found[0]

    def put_caret_after(self, text):
        self.line(text).click()
        self.press("End")

    # ---- cases ----
    def test_a_resume_card_recaps_what_changed_since_the_starting_point(self):
        self.new_notebook("recaps")
        self.new_note("plan", "alpha")
        self.type_real("\nbeta\ngamma")
        self.note_file("plan", "gamma")
        note = self.note_id("plan")
        self.context_menu(self.note_row("plan"), "Mark as starting point")
        self.assertTrue(self.wait_until(lambda: (self.records(note) or {}).get("baseline", {}).get("kind") == "user"))

        # Line 2 changed and a fourth line added, with real keys.
        self.put_caret_after("beta")
        self.type_real(" changed")
        # The keys reach the page after xdotool has sent them: the next click waits for them all.
        self.line("beta changed")
        self.put_caret_after("gamma")
        self.type_real("\ndelta")
        self.note_file("plan", "delta")

        self.server.answer_when("Note “plan”", "- You reworded beta (line 2) and added delta (line 4).")
        self.open_home()
        ask = self.wait_css(f'[data-action="recap-note"][data-note-id="{note}"]')
        ask.click()
        recap = self.wait_css(f'.recap[data-recap-note="{note}"][data-recap-state="done"]', 20)
        self.assertIn("You reworded beta (line 2) and added delta (line 4).", self.text(recap))
        lines = [(li.get_attribute("data-recap-line"), li.get_attribute("data-change"), self.text(li))
                 for li in recap.find_elements("css selector", ".recap-lines li")]
        self.assertEqual([(n, c) for n, c, _ in lines], [("2", "changed"), ("4", "added")])
        self.assertIn("beta changed", lines[0][2])

        # Only the changed lines went to the service, the old text of a changed line with them.
        sent = self.requests_with("Note “plan”")
        self.assertEqual(len(sent), 1)
        question = sent[0]["body"]["messages"][-1]["content"]
        self.assertIn("line 2 changed: beta changed", question)
        self.assertIn("(was: beta)", question)
        self.assertIn("line 4 added: delta", question)
        self.assertNotIn("alpha", question)

        # Kept as an opened, complete session that is the note's new starting point.
        found = self.wait_until(lambda: (self.records(note) or {}).get("sessions") and self.records(note))
        session = found["sessions"][0]
        self.assertEqual(len(found["sessions"]), 1)
        self.assertEqual(session["answer"], "- You reworded beta (line 2) and added delta (line 4).")
        self.assertTrue(session["coverage"]["complete"])
        self.assertIsInstance(session["openedAt"], (int, float))
        self.assertEqual(session["baselineKind"], "user")
        self.assertEqual([b["text"] for b in session["source"]["blocks"]], ["alpha", "beta changed", "gamma", "delta"])
        self.assertEqual(found["baseline"]["kind"], "recap")
        self.assertEqual(found["baseline"]["runId"], session["runId"])
        save_x_screens(self.driver, "recap-home")

        # A line of the recap opens the note there.
        recap.find_element("css selector", '.recap-lines li[data-recap-line="4"] button').click()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const n = getSelection().anchorNode; const el = n && (n.nodeType === 1 ? n : n.parentElement);"
            " return el && el.closest('[data-block-id]') && el.closest('[data-block-id]').textContent === 'delta'")))

        # Asked again with nothing changed, the recap says so without asking the service.
        self.open_home()
        self.wait_css(f'[data-action="recap-note"][data-note-id="{note}"]').click()
        again = self.wait_css(f'.recap[data-recap-note="{note}"][data-recap-state="done"]', 20)
        self.assertIn("Nothing has changed since your starting point.", self.text(again))
        self.assertEqual(len(self.requests_with("Note “plan”")), 1)
        self.assertTrue(self.wait_until(lambda: len(self.records(note)["sessions"]) == 2))

    def test_b_yesterdays_recap_is_prepared_once_when_home_opens_and_cleared(self):
        self.new_notebook("daily")
        self.new_note("journal", "walked the dog")
        self.note_file("journal", "walked the dog")
        note = self.note_id("journal")
        yesterday = (time.time() - 86400) * 1000
        self.data("const w = d.state().continueWork; d.update({continueWork: {...w, contentActivity:"
                  " {...w.contentActivity, [args[0]]: args[1]}, dailyConsent: null, dailyNotice: true,"
                  " dailyLastCheck: null, dailyPrepared: null}});", note, yesterday)
        marker = "Recap what I did yesterday"
        self.server.answer_when(marker, "Yesterday you walked the dog (line 1).")

        self.open_home()
        self.wait_css('[data-action="daily-accept"]').click()
        card = self.wait_css('[data-daily="prepared"]', 20)
        run_id = card.get_attribute("data-run-id")
        self.assertEqual(len(self.requests_with(marker)), 1)
        self.assertIn("walked the dog", self.requests_with(marker)[0]["body"]["messages"][-1]["content"])
        prepared = self.wait_stored(lambda s: s["continueWork"]["dailyPrepared"], "the prepared daily recap")
        self.assertEqual((prepared["runId"], prepared["noteId"]), (run_id, note))
        stored = self.records(note)["sessions"]
        self.assertEqual([(s["runId"], s["kind"], "openedAt" in s) for s in stored], [(run_id, "daily", False)])

        # Opening Home again the same day asks nothing more.
        self.css('[data-nav="settings"]').click()
        self.open_home()
        self.wait_css('[data-daily="prepared"]')
        self.assertEqual(len(self.requests_with(marker)), 1)

        # Reading it marks it opened, and an opened recap is the note's new starting point.
        self.css('[data-action="daily-read"]').click()
        self.assertTrue(self.wait_until(lambda: "Yesterday you walked the dog (line 1)." in self.text(
            self.css('[data-daily="prepared"]'))))
        self.wait_css('[data-daily="prepared"] .recap-lines li[data-recap-line="1"]')
        found = self.wait_until(lambda: (lambda r: r if r["sessions"][0].get("openedAt") else None)(self.records(note)))
        self.assertTrue(found, "the daily recap was never marked opened")
        self.assertEqual((found["baseline"]["kind"], found["baseline"]["runId"]), ("recap", run_id))
        save_x_screens(self.driver, "recap-daily")

        # The settings' clear action forgets the prepared recap with the stored sessions.
        self.css('[data-nav="settings"]').click()
        button = self.wait_css('[data-action="clear-continue-work"]')
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", button)
        button.click()
        self.wait_css(".dialog-actions .primary").click()
        self.wait_stored(lambda s: s["continueWork"]["dailyPrepared"] is None, "no prepared daily recap")
        self.assertEqual(self.records(note), {"sessions": [], "baseline": None})
        self.open_home()
        self.wait_css('[data-home-section]')
        self.assertFalse(self.all('[data-daily="prepared"]'))
