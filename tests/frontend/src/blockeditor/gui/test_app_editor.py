"""The note editor inside the application: what the user types, undoes and redoes is what the
note's file holds, and the undo history, the checkpoint and the changed-line markers last as long as
the note's tab."""
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from support import harness
from support.ui_driver import UiTest


class AppEditorTest(UiTest):
    def test_heading_list_undo_redo_reach_the_note_file(self):
        self.new_notebook("work")
        document = self.new_note("plan", "Plan")
        self.chord(Keys.CONTROL, Keys.ALT, "1")
        document.send_keys(Keys.END, Keys.ENTER, "- ", "milk")
        full = '<h1 data-pemro-block-id="1">Plan</h1><ul><li data-pemro-block-id="2">milk</li></ul>'
        undone = '<h1 data-pemro-block-id="1">Plan</h1><ul><li data-pemro-block-id="2"></li></ul>'
        path = self.wait_file(lambda p, text: p.endswith("/plan.md") and text == full)
        self.assertTrue(path.startswith("work/"), path)
        self.ctrl("z")
        self.wait_file(lambda p, text: p == path and text == undone)
        self.assertEqual(self.text(self.css(".be-bullet")), "")
        self.ctrl("y")
        self.wait_file(lambda p, text: p == path and text == full)
        self.assertEqual(self.text(self.css("h1.be-heading")), "Plan")
        self.assertEqual(self.text(self.css(".be-bullet")), "milk")

    def open_tab(self, title):
        tabs = [t for t in self.all('[role="tab"]') if self.text(t.find_element(By.CSS_SELECTOR, ".tab-title")) == title]
        self.assertTrue(tabs, f"no tab {title}")
        tabs[0].click()
        self.wait_until(lambda: [f for f in self.all("input.note-title") if f.get_attribute("value") == title])
        return self.wait_css('.note-body[data-ready="true"] .be-editor')

    def session_history(self, note_id):
        """The undo history kept for a note in the web view's storage, or None."""
        record = self.session_record(note_id)
        return None if record is None else record.get("history", "")

    def session_record(self, note_id):
        """The editor session kept for a note in the web view's storage, or None."""
        return harness.run_async(self.driver, """
            const open = indexedDB.open("pemro-editor-sessions", 1);
            const db = await new Promise((ok, fail) => { open.onsuccess = () => ok(open.result); open.onerror = fail; });
            const get = db.transaction("notes").objectStore("notes").get(args[0]);
            const record = await new Promise((ok) => { get.onsuccess = () => ok(get.result); get.onerror = () => ok(null); });
            db.close();
            return record ?? null;""", note_id)["ok"]

    def test_undo_history_outlives_the_pane_until_the_tab_closes(self):
        self.new_notebook("tabs")
        self.new_note("elsewhere", "other")
        self.new_note("history", "first")
        path = self.wait_file(lambda p, text: p.endswith("/history.md") and "first" in text)
        self.keys(" words")
        self.wait_file(lambda p, text: p == path and "first words" in text)
        note_id = [t for t in self.all('[role="tab"]') if self.text(t.find_element(By.CSS_SELECTOR, ".tab-title")) == "history"][0] \
            .get_attribute("data-tab-note")
        # Another note in the pane and back: the history is kept, and the typing can still be undone.
        self.open_tab("elsewhere")
        self.assertTrue(self.wait_until(lambda: (self.session_history(note_id) or "").startswith("PEMRO-HISTORY 2")))
        self.open_tab("history").click()

        def undo_reaches_the_file():
            self.ctrl("z")
            return "words" not in self.read(path)
        self.assertTrue(self.wait_until(undo_reaches_the_file), self.read(path))
        self.ctrl("y")
        self.wait_file(lambda p, text: p == path and "first words" in text)

        # Closing the tab drops the history: after reopening, undo has nothing to take back.
        tab = [t for t in self.all('[role="tab"]') if self.text(t.find_element(By.CSS_SELECTOR, ".tab-title")) == "history"][0]
        tab.find_element(By.CSS_SELECTOR, ".tab-close").click()
        self.wait_until(lambda: not [f for f in self.all("input.note-title") if f.get_attribute("value") == "history"])
        self.assertTrue(self.wait_until(lambda: self.session_history(note_id) is None), "the history outlived its tab")
        self.note_row("history").click()
        self.wait_until(lambda: [f for f in self.all("input.note-title") if f.get_attribute("value") == "history"])
        editor = self.wait_css('.note-body[data-ready="true"] .be-editor')
        editor.click()
        self.ctrl("z")
        self.chord(Keys.CONTROL, Keys.END)
        self.keys(" again")
        self.wait_file(lambda p, text: p == path and "again" in text)
        self.assertIn("first words again", self.read(path))

    def marked_lines(self):
        return [self.text(b) for b in self.all('.note-body[data-ready="true"] .be-changed')]

    def test_checkpoint_and_change_markers_come_back_with_the_note(self):
        self.new_notebook("marks")
        self.new_note("elsewhere", "other")
        self.new_note("marked", "first")
        path = self.wait_file(lambda p, text: p.endswith("/marked.md") and "first" in text)
        note_id = [t for t in self.all('[role="tab"]') if self.text(t.find_element(By.CSS_SELECTOR, ".tab-title")) == "marked"][0] \
            .get_attribute("data-tab-note")
        # A checkpoint, then a line typed after it: the new line is marked as changed.
        self.ctrl("s")
        self.keys(Keys.ENTER, "second")
        self.wait_file(lambda p, text: p == path and "second" in text)
        self.assertTrue(self.wait_until(lambda: self.marked_lines() == ["second"]), self.marked_lines())

        # The note closes in its pane: its session holds the checkpoint and the marker.
        self.open_tab("elsewhere")

        def kept():
            record = self.session_record(note_id) or {}
            return record.get("gutter") == [2] and "first" in record.get("checkpointHtml", "") \
                and "second" not in record.get("checkpointHtml", "")
        self.assertTrue(self.wait_until(kept), self.session_record(note_id))

        # Opened again, the marker is back, and a line typed now is measured against the same checkpoint.
        self.open_tab("marked")
        self.assertTrue(self.wait_until(lambda: self.marked_lines() == ["second"]), self.marked_lines())
        self.focus_end_of_note()
        self.keys(Keys.ENTER, "third")
        self.wait_file(lambda p, text: p == path and "third" in text)
        self.assertTrue(self.wait_until(lambda: self.marked_lines() == ["second", "third"]), self.marked_lines())
        self.assertTrue(self.wait_until(lambda: (self.session_record(note_id) or {}).get("gutter") == [2, 3]))
