"""The note editor inside the application: what the user types, undoes and redoes is what the
note's file holds."""
from selenium.webdriver.common.keys import Keys

from ui_driver import UiTest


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
