"""What a new user meets in the first hour, in the real application with the real pointer and keys
(XTest through xdotool): a tooltip taken down when the page opens an alert by itself, a notice that
leaves a dialog's buttons free, and a task row whose title keeps a readable width beside a running
timer in a narrow window. The note files show what the clicks did."""
import os
import re
import shutil
import unittest

from selenium.webdriver.common.keys import Keys

from support import harness, real_keys
from support.ui_driver import UiTest, save_x_screens
from test_feature_task_timers import tasks_data

# The element the page has at the middle of `arguments[0]`: what a click there reaches.
HIT_AT_MIDDLE = """
const r = arguments[0].getBoundingClientRect();
const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
return !!hit && arguments[0].contains(hit);"""


class FirstHourTest(UiTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if not real_keys.have_xdotool() or not shutil.which("xprop"):
            raise unittest.SkipTest("xdotool and xprop are needed (scripts/install-deps installs them)")

    def setUp(self):
        self.display = harness.start_display()
        super().setUp()
        self.window = real_keys.focus_window(self.display, "Tovrin")
        self.origin = real_keys.page_origin(self.driver, self.display, self.window)

    def point_at(self, element):
        box = self.driver.execute_script(
            "const r = arguments[0].getBoundingClientRect(); return [r.left, r.top, r.width, r.height];", element)
        return self.origin[0] + box[0] + box[2] / 2, self.origin[1] + box[1] + box[3] / 2

    def click(self, element):
        real_keys.click_element(self.driver, self.display, self.origin, element)

    def tooltips_shown(self):
        return real_keys.tooltips_shown(self.display)

    def tasks_note(self, title, task):
        """A note with a Tasks block holding one task; the path of its file."""
        document = self.new_note(title, "plan")
        document.send_keys(Keys.END)
        self.insert("Tasks")
        field = self.wait_css(".be-tasks .be-task-title")
        field.click()
        field.send_keys(task, Keys.ENTER)
        return self.wait_file(lambda p, text: p.endswith(f"{title}.md") and
                              ((tasks_data(text) or {}).get("tasks") or [{}])[0].get("title") == task)

    def test_a_tooltip_goes_when_an_alert_comes_up_under_the_resting_pointer(self):
        self.tasks_note("timers", "call bank")
        # A three-second timer, set up but not yet started.
        self.css(".be-tasks .be-timer-open").click()
        self.wait_css(".be-timer-length").send_keys("0.05")
        # The pointer rests on the title bar's Minimise button until its tooltip shows.
        minimise = self.css('.window-buttons [title="Minimise"]')
        real_keys.move_to(self.display, *self.point_at(minimise))
        self.assertTrue(self.wait_until(self.tooltips_shown, 20), "no tooltip showed for the button under the pointer")
        # Started from the page (no key, no click reaches the window): the alert comes up by itself.
        self.driver.execute_script("document.querySelector('.be-tasks .be-timer-start').click()")
        self.wait_css('[data-feature="time-up"]', 20)
        self.assertTrue(self.wait_until(lambda: not self.tooltips_shown(), 10), "the tooltip stays over the alert")
        save_x_screens(self.driver, "first-hour-time-up")

    def test_the_notes_folder_notice_leaves_the_reminders_close_button_free(self):
        self.tasks_note("bills", "pay rent")
        # A reminder typed in the Reminders dialog, which stays open.
        self.click(self.css('[data-nav="bell"]'))
        dialog = self.wait_css('[data-feature="reminders"]')
        self.click(self.wait_css('.reminder-form [name="title"]'))
        real_keys.type_text(self.display, "book the ferry", 30)
        self.click(self.css('.reminder-form [name="dueDate"]'))
        real_keys.type_text(self.display, "3/17/2032", 30)
        self.click(self.css('[data-action="add-reminder"]'))
        self.assertTrue(self.wait_until(lambda: "book the ferry" in str(self.stored(".reminders/reminders.json"))))
        # The notes folder renamed from a terminal: the notes are written back and the user is told where it went.
        root = self.notes_root()
        os.rename(root, root + " old")
        notice = self.wait_css('.toast[data-notice="noticeNotesWrittenBackTitle"]', 60)
        self.assertIn(root + " old", self.text(notice))
        close = dialog.find_element("css selector", ".dialog-actions .button")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(HIT_AT_MIDDLE, close)),
                        "the notice covers the dialog's Close button")
        self.assertTrue(self.driver.execute_script(
            "return arguments[0].getBoundingClientRect().bottom <= arguments[1].getBoundingClientRect().top",
            dialog, notice), "the dialog runs under the notice")
        save_x_screens(self.driver, "first-hour-notice-over-reminders")
        self.click(close)
        self.wait_gone('[data-feature="reminders"]')
        self.assertTrue(self.all('.toast[data-notice="noticeNotesWrittenBackTitle"]'), "the notice went with the dialog")

    def test_a_task_title_keeps_its_width_beside_a_running_timer_in_a_narrow_window(self):
        self.driver.set_window_rect(width=1200, height=800)
        # The window may have moved as it took its new size.
        self.origin = real_keys.page_origin(self.driver, self.display, self.window)
        self.assertTrue(self.all("nav.nav") and self.all("section.explorer"), "both side columns are open")
        note = self.tasks_note("calls", "call the bank about the loan")
        self.css(".be-tasks .be-timer-open").click()
        self.wait_css(".be-timer-length").send_keys("5", Keys.ENTER)
        self.wait_css(".be-tasks .be-timer-stop")
        self.wait_file(lambda p, t: p == note and "timer" in tasks_data(t)["tasks"][0])
        self.assertTrue(self.all(".line-numbers .be-editor"), "line numbers are shown")
        title = self.css(".be-task-row .be-task-title")
        width = self.driver.execute_script("return arguments[0].clientWidth", title)
        room = self.driver.execute_script(
            "const e = arguments[0]; return e.scrollWidth <= e.clientWidth", title)
        self.assertGreaterEqual(width, 160, "the task's title is squeezed")
        self.assertTrue(room, "the task's title is cut")
        save_x_screens(self.driver, "first-hour-task-row")
        # A run shorter than a second is not kept: the timer runs past that first.
        self.assertTrue(self.wait_until(lambda: not re.match(r"0:0[01] ", self.text(self.css(".be-tasks .be-timer-clock"))), 20))
        # The block draws itself anew as the timer goes: the button as it is now.
        reachable = self.wait_until(lambda: self.driver.execute_script(HIT_AT_MIDDLE, self.css(".be-tasks .be-timer-stop")))
        self.assertTrue(reachable, "the Stop button cannot be reached")
        self.click(self.css(".be-tasks .be-timer-stop"))
        self.wait_file(lambda p, t: p == note and "timer" not in tasks_data(t)["tasks"][0]
                       and tasks_data(t)["tasks"][0].get("tookMs", 0) >= 2000)


if __name__ == "__main__":
    unittest.main()
