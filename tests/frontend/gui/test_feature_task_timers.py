"""Task timers in the real application: a timer of a Tasks block runs, pauses, alerts when its time is
up and is stopped from the block or its alert, kept in the note file and in the page's timer entry."""
import html
import json
import os
import re

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from support.ui_driver import SharedUiTest, save_page_screenshot

SHOTS = os.environ.get("TOVRIN_SHOTS", "")


def tasks_data(text):
    """The Tasks data of the first Tasks block of a note file, or None."""
    found = re.search(r'data-pemro-tasks="([^"]*)"', text)
    return json.loads(html.unescape(found.group(1))) if found else None


class TaskTimerTest(SharedUiTest):
    def shot(self, name):
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, name))

    def local(self, key):
        return self.driver.execute_script("return JSON.parse(localStorage.getItem(arguments[0]) || 'null')", key)

    def menu_item(self, label):
        items = self.wait_until(lambda: [i for i in self.all(".menu .menu-item") if self.text(i) == label])
        self.assertTrue(items, f"no menu item {label}: {[self.text(i) for i in self.all('.menu .menu-item')]}")
        return items[0]

    def test_a_task_timer_runs_alerts_when_its_time_is_up_and_is_kept_in_the_note(self):
        document = self.new_note("timers", "plan")
        document.send_keys(Keys.END)
        self.chord(Keys.CONTROL, Keys.SHIFT, "a")
        self.menu_item("Tasks").click()
        task = self.wait_css(".be-tasks .be-task-title")
        task.click()
        task.send_keys("call bank", Keys.ENTER)
        note = self.wait_file(lambda p, text: p.endswith("timers.md") and (tasks_data(text) or {}).get("tasks", [{}])[0].get("title") == "call bank")

        self.css(".be-tasks .be-timer-open").click()
        length = self.wait_css(".be-timer-length")
        length.send_keys("ten", Keys.ENTER)
        self.assertEqual(length.get_attribute("aria-invalid"), "true", "a length that is not a time is refused")
        length.clear()
        # Three seconds as minutes ("m:ss" needs a shifted colon, which the driver does not always type).
        self.wait_css(".be-timer-length").send_keys("0.05", Keys.ENTER)
        clock = self.wait_css(".be-tasks .be-timer-clock")
        self.assertRegex(self.text(clock), r"^0:0\d / 0:03$")
        # Paused for a while: the pause is in the note, and the time paused does not count.
        self.css(".be-tasks .be-timer-pause").click()
        self.assertTrue(self.wait_until(lambda: self.css(".be-tasks .be-timer-clock").get_attribute("data-timer-state") == "paused"))
        self.wait_file(lambda p, t: p == note and (tasks_data(t)["tasks"][0].get("timer") or {}).get("pausedAt"))
        self.assertEqual(self.text(self.css(".be-tasks .be-timer-pause")), "Resume")
        # Paused for longer than the whole timer: its time is never up meanwhile.
        self.assertFalse(self.wait_until(lambda: self.all('[data-feature="time-up"]'), 3.5), "the paused timer ran out")
        self.css(".be-tasks .be-timer-pause").click()
        self.wait_file(lambda p, t: p == note and (tasks_data(t)["tasks"][0].get("timer") or {}).get("pausedMs", 0) >= 1000)
        # The running timer is in the note file and in the page's timer entry.
        self.wait_file(lambda p, t: p == note and "timer" in tasks_data(t)["tasks"][0])
        timer = tasks_data(self.read(note))["tasks"][0]["timer"]
        self.assertIsNone(timer["pausedAt"])
        current = self.local("pemro.taskTimer.v1")["state"]["current"]
        self.assertEqual((current["title"], current["plannedMs"], current["startedAt"], current["pausedMs"]),
                         ("call bank", 3000, timer["startedAt"], timer["pausedMs"]))

        alert = self.wait_css('[data-feature="time-up"]', 15)
        self.assertIn("Time’s up: call bank", self.text(alert))
        self.assertEqual(self.css(".be-tasks .be-timer-clock").get_attribute("data-timer-state"), "up")
        self.assertIsNotNone(self.local("pemro.taskTimer.v1")["state"]["current"]["alertedAt"])
        self.shot("task-timer-alert-dark-en.png")

        # "Open task" from elsewhere brings the note back with the task's title focused.
        [t for t in self.all(".tab") if self.text(t) == "Home"][0].click()
        self.wait_gone(".editor-frame .be-tasks")
        alert.find_element(By.CSS_SELECTOR, '[data-action="open-task"]').click()
        self.wait_gone('[data-feature="time-up"]')
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const e = document.activeElement; return !!e && e.classList.contains('be-task-title') && e.value === 'call bank'"
            " && !!e.closest('.be-task-row[data-task-id]')")), "the task's title is not focused")

        # Stopped in the block: the time taken is written and the timer dropped.
        self.css(".be-tasks .be-timer-stop").click()
        self.wait_file(lambda p, t: p == note and "timer" not in tasks_data(t)["tasks"][0])
        took = tasks_data(self.read(note))["tasks"][0]["tookMs"]
        self.assertGreaterEqual(took, 3000)
        self.assertLess(took, 60_000)
        self.assertIsNone(self.local("pemro.taskTimer.v1")["state"]["current"])
        self.wait_gone(".be-tasks .be-timer-clock")
        self.assertTrue(self.wait_css(".be-tasks .be-timer-took"))

        # A second, shorter run stopped from its alert (the block takes the stop up from the queue).
        self.css(".be-tasks .be-timer-open").click()
        self.wait_css(".be-timer-length").send_keys("0.02", Keys.ENTER)
        alert = self.wait_css('[data-feature="time-up"]', 15)
        alert.find_element(By.CSS_SELECTOR, '[data-action="stop-timer"]').click()
        self.wait_gone('[data-feature="time-up"]')
        self.wait_file(lambda p, t: p == note and "timer" not in tasks_data(t)["tasks"][0] and tasks_data(t)["tasks"][0]["tookMs"] >= took + 1200)
        self.assertIsNone(self.local("pemro.taskTimer.v1")["state"]["current"])
        self.assertEqual(self.local("pemro.taskTimer.v1")["state"]["pending"], [])
