"""Reminders in the real application: one made in the reminders screen becomes due while Tovrin
runs and is announced by a desktop notification (the window in the background) or in the page."""
import datetime
import json
import os
import sys

sys.path.insert(0, os.path.join(os.environ.get("TOVRIN_SOURCE_DIR", ""), "tests", "src", "reminders", "gui"))

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

from test_notifications import NotificationClickTest  # noqa: E402
from ui_driver import save_page_screenshot  # noqa: E402

SHOTS = os.environ.get("TOVRIN_SHOTS", "")


class ReminderAlertTest(NotificationClickTest):
    # Only the window set-up of the notification suite is wanted here, not its cases.
    test_focused_window_answers_false_and_shows_nothing = None
    test_click_on_a_notification_raises_its_event_in_the_page = None
    test_attention_lasts_until_the_user_comes_to_the_window = None

    def css(self, selector):
        return self.driver.find_element(By.CSS_SELECTOR, selector)

    def all(self, selector):
        return self.driver.find_elements(By.CSS_SELECTOR, selector)

    def set_field(self, name, value):
        # Date and time pickers take no typed text under the driver: the value is set as the picker does.
        self.driver.execute_script("""
            const field = document.querySelector(`.reminder-form [name="${arguments[0]}"]`);
            Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, arguments[1]);
            field.dispatchEvent(new Event('input', {bubbles: true}));""", name, value)

    def add_reminder(self, title, due):
        self.set_field("title", title)
        self.set_field("dueDate", due.strftime("%Y-%m-%d"))
        self.set_field("dueTime", due.strftime("%H:%M"))
        self.css('[data-action="add-reminder"]').click()
        WebDriverWait(self.driver, 10).until(lambda d: any(title in r.get_attribute("textContent") for r in self.all(".reminder-row")))

    def stored(self):
        path = os.path.join(self.home.path, "Documents", "Tovrin", ".reminders", "reminders.json")
        with open(path, encoding="utf-8") as f:
            return {r["title"]: r for r in json.load(f)["reminders"]}

    def test_a_reminder_falling_due_notifies_in_the_background_and_alerts_in_the_page(self):
        self.focus_main_window()
        self.css('[data-nav="bell"]').click()
        self.css('[data-feature="reminders"]')
        # Both fall due at whole minutes at least 20 s from now, a minute apart.
        now = datetime.datetime.now()
        first = (now + datetime.timedelta(minutes=2 if now.second > 40 else 1)).replace(second=0, microsecond=0)
        second = first + datetime.timedelta(minutes=1)
        self.set_field("title", "")
        self.css('[data-action="add-reminder"]').click()
        self.assertIn("Enter a valid title, description, and date.", self.css(".reminder-error").get_attribute("textContent"))
        self.add_reminder("call sam", first)
        self.add_reminder("pay rent", second)
        stored = self.stored()
        self.assertEqual(stored["call sam"]["dueTime"], first.strftime("%H:%M"))
        self.assertEqual(stored["pay rent"]["status"], "pending")
        self.css('.reminders-summary .dialog-actions .button').click()

        self.focus_other_window()
        self.assertTrue(self.wait_until(lambda: self.notify_calls(), (first - datetime.datetime.now()).seconds + 40),
                        "no notification for the reminder")
        calls = self.notify_calls()
        self.assertEqual([c[2] for c in calls], ["call sam"])
        self.assertEqual(self.all('[data-feature="reminder-alert"]'), [])
        self.click(1)
        self.wait_for_page([True, "visible"])
        WebDriverWait(self.driver, 10).until(lambda d: self.all('[data-feature="reminders"]'), "the click opened no summary")
        self.assertIn("call sam", self.css('[data-group="remindersDueNow"]').get_attribute("textContent"))
        self.css('.reminders-summary .dialog-actions .button').click()

        # Focused now: the next one shows in the page and sends nothing.
        WebDriverWait(self.driver, (second - datetime.datetime.now()).seconds + 40).until(
            lambda d: self.all('[data-feature="reminder-alert"] [data-reminder-id]'), "no in-page alert")
        self.assertIn("pay rent", self.css('[data-feature="reminder-alert"]').get_attribute("textContent"))
        self.assertEqual(len(self.notify_calls()), 1)
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, "reminder-alert.png"))
        self.css('[data-feature="reminder-alert"] [data-action="complete"]').click()
        self.assertTrue(self.wait_until(lambda: self.stored()["pay rent"]["status"] == "completed"))
        self.assertEqual([e["action"] for e in self.stored()["pay rent"]["history"]], ["created", "completed"])
