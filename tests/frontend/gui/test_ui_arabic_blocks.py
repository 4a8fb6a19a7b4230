"""The note editor's Table and Tasks blocks in the interface language, end to end in the real
application: their buttons follow the language, and the note file does not."""
import os

from selenium.webdriver.common.keys import Keys

from ui_driver import SharedUiTest, save_page_screenshot

SHOTS = os.environ.get("TOVRIN_SHOTS", "")

# Each block control and the text it shows: (selector, attribute or None for its text, English, Arabic).
CONTROLS = [
    (".be-tasks .be-step-add", None, "+ Step", "+ خطوة"),
    (".be-tasks .be-task-add", None, "+ Task", "+ مهمة"),
    (".be-tasks .be-task-add", "title", "Add a task", "إضافة مهمة"),
    (".be-tasks .be-timer-open", "title", "Start a timer", "بدء مؤقت"),
    (".be-tasks .be-task-due", "placeholder", "YYYY-MM-DD", "سنة-شهر-يوم"),
    (".be-tasks .be-step-remove", "title", "Remove this step", "حذف هذه الخطوة"),
    (".be-table .be-table-add-row", None, "+ Row", "+ صف"),
    (".be-table .be-table-remove-col", None, "− Column", "− عمود"),
    (".be-table .be-table-header", None, "Header", "الترويسة"),
    (".be-table .be-table-header", "title", "Header row on or off", "تشغيل صف الترويسة أو إيقافه"),
]


class ArabicBlocksTest(SharedUiTest):
    """One start of the application for the suite."""

    def shown(self):
        """What each control of CONTROLS shows now."""
        return [self.driver.execute_script(
            "const e = document.querySelector(arguments[0]); return e && (arguments[1] ? e.getAttribute(arguments[1]) : e.textContent);",
            selector, attribute) for selector, attribute, _en, _ar in CONTROLS]

    def test_tasks_and_table_buttons_follow_the_language_and_the_note_file_does_not(self):
        document = self.new_note("arabic blocks", "plan")
        document.send_keys(Keys.END)
        self.insert("Table")
        self.wait_css(".be-table input[data-cell]")
        self.css('.note-document [contenteditable="true"] p').click()
        self.keys(Keys.END)
        self.insert("Tasks")
        task = self.wait_css(".be-tasks .be-task-title")
        task.click()
        task.send_keys("call bank", Keys.ENTER)
        self.css(".be-tasks .be-step-add").click()
        step = self.wait_css(".be-tasks .be-step-text")
        step.send_keys("find the card", Keys.ENTER)
        path = self.wait_file(lambda p, text: p.endswith("arabic blocks.md") and "find the card" in text and "<table" in text)
        saved = self.read(path)
        self.assertEqual(self.shown(), [en for _s, _a, en, _ar in CONTROLS])

        self.keys(Keys.F4)
        self.wait_css('[data-pref="language"] [data-value="ar"]').click()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "rtl"))
        self.note_row("arabic blocks").click()
        self.wait_css('.note-body[data-ready="true"] .be-tasks .be-step-add')
        self.assertEqual(self.shown(), [ar for _s, _a, _en, ar in CONTROLS])
        # The typed texts are the user's and stay as they are.
        self.assertEqual(self.css(".be-tasks .be-task-title").get_attribute("value"), "call bank")
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, "note-tasks-table-dark-ar.png"))

        # Showing the note in Arabic wrote nothing into it; leaving it saves what was pending.
        self.keys(Keys.F4)
        self.wait_gone(".note-document")
        self.assertEqual(self.read(path), saved)
