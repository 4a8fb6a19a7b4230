"""The note editor's Table and Tasks blocks in the interface language, end to end in the real
application: their buttons follow the language, and the note file does not."""
import html
import json
import os
import uuid

from selenium.webdriver.common.keys import Keys

from support.ui_driver import SharedUiTest, save_page_screenshot, save_x_screen

SHOTS = os.environ.get("TOVRIN_SHOTS", "")

# Each block control and the text it shows: (selector, attribute or None for its text, English, Arabic).
CONTROLS = [
    (".be-tasks .be-step-add", None, "+ Step", "+ خطوة"),
    (".be-tasks .be-task-add", None, "+ Task", "+ مهمة"),
    (".be-tasks .be-task-add", "title", "Add a task", "إضافة مهمة"),
    (".be-tasks .be-timer-open", "title", "Start a timer", "بدء مؤقت"),
    # The due date is the interface's date field, in the language's order, as a reminder's date is.
    (".be-tasks .be-task-due input", "placeholder", "Due date · MM/DD/YYYY", "تاريخ الاستحقاق · يوم/شهر/سنة"),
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
        self.wait_css(".be-table .be-cell-input[data-cell]")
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

    def set_language(self, code):
        self.keys(Keys.F4)
        self.wait_css(f'[data-pref="language"] [data-value="{code}"]').click()
        direction = "rtl" if code == "ar" else "ltr"
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == direction))

    def columns(self, block):
        """The direction a block reads in and whether its first column stands left of its second."""
        return self.driver.execute_script("""
            const block = document.querySelectorAll('.note-document .be-table')[arguments[0]];
            const [a, b] = [0, 1].map(n => block.querySelector(`[data-cell="${n}"]`).getBoundingClientRect());
            return [getComputedStyle(block).direction, a.left < b.left];""", block)

    def test_each_block_reads_in_its_own_texts_direction_whatever_the_language(self):
        tasks = html.escape(json.dumps({"v": 1, "title": "", "tasks": [
            {"id": "task0001", "title": "call bank", "description": "", "done": False, "steps": []}]}))
        self.new_note("mixed blocks", "plan")
        self.paste('<table data-table-attr="header=1"><thead><tr><th scope="col">Day</th><th scope="col">Place</th></tr></thead>'
                   '<tbody><tr><td>Mon</td><td>Lyon</td></tr></tbody></table>'
                   f'<div data-pemro-tasks="{tasks}"><ul data-type="taskList"><li data-type="taskItem" data-checked="false">'
                   '<p>call bank</p></li></ul></div>'
                   '<table data-table-attr="header=1"><thead><tr><th scope="col">اليوم</th><th scope="col">المكان</th></tr></thead>'
                   '<tbody><tr><td>الاثنين</td><td>ليون</td></tr></tbody></table>')
        self.wait_file(lambda p, text: p.endswith("mixed blocks.md") and "call bank" in text and "المكان" in text and "Lyon" in text)
        for language in ("en", "ar"):
            with self.subTest(language=language):
                self.set_language(language)
                self.note_row("mixed blocks").click()
                self.wait_css('.note-body[data-ready="true"] .be-tasks')
                self.assertTrue(self.wait_until(lambda: len(self.all(".note-document .be-table")) == 2))
                # The English table and Tasks block read left to right, the Arabic table right to left.
                self.assertEqual(self.columns(0), ["ltr", True])
                self.assertEqual(self.columns(1), ["rtl", False])
                self.assertEqual(self.driver.execute_script(
                    "return getComputedStyle(document.querySelector('.note-document .be-tasks')).direction"), "ltr")
                save_x_screen(f"blocks-direction-{language}.png")
        self.set_language("en")

    def test_a_reminders_cut_line_keeps_its_start_in_both_languages(self):
        line = "Pay 4500 euros to the landlord for the flat in Lyon before the end of the month, by transfer"
        arabic = "ادفع 4500 يورو لصاحب الشقة في ليون قبل نهاية الشهر بالتحويل المصرفي من الحساب المشترك"
        now = 1_800_000_000_000

        def reminder(title, text):
            return {"id": str(uuid.uuid4()), "title": title, "description": "", "dueDate": "2031-05-01", "dueTime": None,
                    "status": "pending", "sourceType": "note", "sourceId": "n1", "sourceTitle": "Flat",
                    "sourceBlockId": 7, "sourceLineText": text, "sourceTaskId": None, "createdAt": now,
                    "updatedAt": now, "completedAt": None, "acknowledgedOn": None, "snoozedUntil": None, "history": []}
        stored = self.invoke("load_reminders")["ok"]["collection"]
        answer = self.invoke("save_reminders", {"expectedRevision": stored["revision"],
                                                "reminders": [reminder("rent", line), reminder("الإيجار", arabic)],
                                                "settings": {"dailySummaryEnabled": True}})
        self.assertIn("ok", answer)
        self.restart()
        for language in ("en", "ar"):
            with self.subTest(language=language):
                self.set_language(language)
                self.css('[data-nav="bell"]').click()
                self.assertTrue(self.wait_until(lambda: len(self.all(".reminder-source .reminder-line")) == 2))
                # Each line is cut at its own end: its first letter is inside the box that shows it.
                shown = self.driver.execute_script("""
                    return Array.from(document.querySelectorAll('.reminder-source .reminder-line'), (span) => {
                      const box = span.getBoundingClientRect();
                      const range = document.createRange();
                      range.setStart(span.firstChild, 0);
                      range.setEnd(span.firstChild, 1);
                      const first = range.getBoundingClientRect();
                      return [span.textContent.slice(0, 3), span.scrollWidth > span.clientWidth,
                              first.left >= box.left - 1 && first.right <= box.right + 1];
                    });""")
                self.assertEqual(sorted(shown), sorted([["Pay", True, True], ["ادف", True, True]]), shown)
                save_x_screen(f"reminder-line-cut-{language}.png")
                self.keys(Keys.ESCAPE)
                self.wait_gone('[data-feature="reminders"]')
        self.set_language("en")
