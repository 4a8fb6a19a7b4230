"""Reminders in the real application: one made in the reminders screen becomes due while Tovrin
runs and is announced by a desktop notification (the window in the background) or in the page; its day
and time are typed, stepped with the arrows and picked from the calendar with the keyboard."""
import datetime
import json
import os
import sys

sys.path.insert(0, os.path.join(os.environ.get("TOVRIN_SOURCE_DIR", ""), "tests", "src", "reminders", "gui"))

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

import harness  # noqa: E402
from test_notifications import NotificationClickTest  # noqa: E402
from ui_driver import UiTest, save_page_screenshot, x_screenshot  # noqa: E402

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

    def type_field(self, name, text):
        field = self.css(f'.reminder-form [name="{name}"]')
        field.click()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(Keys.BACKSPACE)
        if text:
            field.send_keys(text)

    def add_reminder(self, title, due):
        self.type_field("title", title)
        self.type_field("dueDate", due.strftime("%m/%d/%Y"))
        # Typed without its colon, as a person in a hurry does: "1405" is five past two.
        self.type_field("dueTime", due.strftime("%H%M"))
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


class ReminderPickerTest(UiTest):
    def setUp(self):
        super().setUp()
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 20), "the notes were never read")

    def reminders(self):
        return {r["title"]: r for r in (self.stored(os.path.join(".reminders", "reminders.json")) or {}).get("reminders", [])}

    def field(self, name):
        return self.css(f'.reminder-form [name="{name}"]')

    def focused(self):
        return self.driver.switch_to.active_element

    def test_a_day_and_time_typed_stepped_and_picked_from_the_keyboard_are_saved(self):
        self.css('[data-nav="bell"]').click()
        self.wait_css('[data-feature="reminders"]')
        # The empty fields show their names and the form expected, nothing that reads as a value.
        self.assertEqual(self.field("dueDate").get_attribute("placeholder"), "Date · MM/DD/YYYY")
        self.assertEqual(self.field("dueTime").get_attribute("value"), "")

        self.field("title").click()
        self.keys("water plants")
        # A day that does not exist is refused, and nothing is saved.
        self.field("dueDate").click()
        self.keys("2/30/2031", Keys.ENTER)
        self.assertIn("Enter a valid title, description, and date.", self.text(self.wait_css(".reminder-error")))
        self.assertEqual(self.field("dueDate").get_attribute("aria-invalid"), "true")
        self.assertNotIn("water plants", self.reminders())

        # Typed again, the year stepped with the arrow at the caret, then a day picked in the calendar.
        self.field("dueDate").click()
        self.ctrl("a")
        self.keys(Keys.BACKSPACE, "3/9/2031", Keys.ARROW_UP)
        self.assertEqual(self.field("dueDate").get_attribute("value"), "03/09/2032")
        self.chord(Keys.ALT, Keys.ARROW_DOWN)
        self.wait_css(".dt-calendar")
        self.assertEqual(self.focused().get_attribute("data-day"), "2032-03-09")
        self.keys(Keys.ARROW_RIGHT, Keys.ARROW_DOWN)
        self.assertEqual(self.focused().get_attribute("data-day"), "2032-03-17")
        if SHOTS:
            x_screenshot(os.path.join(SHOTS, "date-picker-x.png"))
        self.keys(Keys.ENTER)
        self.wait_gone(".dt-calendar")
        self.assertEqual(self.field("dueDate").get_attribute("value"), "03/17/2032")
        # Escape in the calendar closes it alone; the reminders stay open.
        self.chord(Keys.ALT, Keys.ARROW_DOWN)
        self.wait_css(".dt-calendar")
        self.keys(Keys.ESCAPE)
        self.wait_gone(".dt-calendar")
        self.assertTrue(self.all('[data-feature="reminders"]'))

        # The time: typed without its colon, the hour stepped up, and Enter adds the reminder.
        self.keys(Keys.TAB)
        self.assertEqual(self.focused().get_attribute("name"), "dueTime")
        self.keys("930", Keys.ARROW_UP)
        self.assertEqual(self.field("dueTime").get_attribute("value"), "10:30 AM")
        self.keys(Keys.ENTER)
        self.assertTrue(self.wait_until(lambda: "water plants" in self.reminders()), "reminders.json never held it")
        saved = self.reminders()["water plants"]
        self.assertEqual((saved["dueDate"], saved["dueTime"]), ("2032-03-17", "10:30"))
        row = self.wait_until(lambda: [r for r in self.all(".reminder-row") if "water plants" in self.text(r)])[0]
        self.assertIn("Mar 17, 2032, 10:30 AM", self.text(row))
        # The form is empty again for the next one.
        self.assertEqual([self.field(n).get_attribute("value") for n in ("dueDate", "dueTime")], ["", ""])

    def test_arabic_fields_read_the_day_first_and_write_western_digits(self):
        answer = harness.run_async(self.driver, "await window.__tovrinDataReady;"
                                   " window.__tovrinData.update({language: 'ar', timeFormat: '24h'});")
        self.assertNotIn("error", answer)
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "rtl"))
        self.css('[data-nav="bell"]').click()
        self.wait_css('[data-feature="reminders"]')
        self.field("title").click()
        self.keys("tea")
        self.field("dueDate").click()
        self.keys("17/3/2032")
        self.field("dueTime").click()
        self.keys("1845", Keys.ENTER)
        self.assertTrue(self.wait_until(lambda: "tea" in self.reminders()), "reminders.json never held it")
        saved = self.reminders()["tea"]
        self.assertEqual((saved["dueDate"], saved["dueTime"]), ("2032-03-17", "18:45"))
        row = self.wait_until(lambda: [r for r in self.all(".reminder-row") if "tea" in self.text(r)])[0]
        when = self.text(row.find_element(By.CSS_SELECTOR, ".reminder-when"))
        self.assertIn("18:45", when)
        self.assertIn("2032", when)
        self.assertNotRegex(when, "[\u0660-\u0669]")
        self.field("dueDate").click()
        self.chord(Keys.ALT, Keys.ARROW_DOWN)
        self.wait_css(".dt-calendar")
        if SHOTS:
            x_screenshot(os.path.join(SHOTS, "date-picker-arabic-x.png"))
        self.keys(Keys.ESCAPE)
        self.wait_gone(".dt-calendar")
