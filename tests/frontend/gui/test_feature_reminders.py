"""Reminders in the real application: one made in the reminders screen becomes due while Tovrin
runs and is announced by a desktop notification (the window in the background) or in the page; its day
and time are typed, stepped with the arrows and picked from the calendar with the keyboard."""
import datetime
import html
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.environ.get("TOVRIN_SOURCE_DIR", ""), "tests", "src", "reminders", "gui"))

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

from support import harness  # noqa: E402
from test_notifications import NotificationClickTest  # noqa: E402
from support.ui_driver import SharedUiTest, UiTest, save_page_screenshot, x_screenshot  # noqa: E402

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

    def add_reminder(self, title, after=None):
        """Adds a reminder falling due at a whole minute later than `after` and far enough ahead for
        the rest of the case to be done before it: 20 s, and four times as long as typing its
        title and date took, however slow the machine is now. Answers the due time."""
        started = datetime.datetime.now()
        self.type_field("title", title)
        self.type_field("dueDate", started.strftime("%m/%d/%Y"))
        now = datetime.datetime.now()
        earliest = now + datetime.timedelta(seconds=20) + 4 * (now - started)
        due = (earliest + datetime.timedelta(minutes=1)).replace(second=0, microsecond=0)
        if after and due < after + datetime.timedelta(minutes=1):
            due = after + datetime.timedelta(minutes=1)
        self.assertEqual(due.date(), started.date(), "the case cannot run across midnight")
        # Typed without its colon, as a person in a hurry does: "1405" is five past two.
        self.type_field("dueTime", due.strftime("%H%M"))
        self.css('[data-action="add-reminder"]').click()
        self.assertTrue(self.wait_until(lambda: any(title in r.get_attribute("textContent") for r in self.all(".reminder-row"))),
                        f"no reminder row {title}")
        return due

    def stored(self):
        path = os.path.join(self.home.path, "Documents", "Tovrin", ".reminders", "reminders.json")
        with open(path, encoding="utf-8") as f:
            return {r["title"]: r for r in json.load(f)["reminders"]}

    def test_a_reminder_falling_due_notifies_in_the_background_and_alerts_in_the_page(self):
        self.focus_main_window()
        self.css('[data-nav="bell"]').click()
        self.css('[data-feature="reminders"]')
        self.css('[data-action="add-reminder"]').click()
        self.assertIn("Enter a valid title, description, and date.", self.css(".reminder-error").get_attribute("textContent"))
        # The second falls due at least a minute after the first.
        first = self.add_reminder("call sam")
        second = self.add_reminder("pay rent", first)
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
        self.assertTrue(self.wait_until(lambda: self.all('[data-feature="reminders"]')), "the click opened no summary")
        self.assertIn("call sam", self.css('[data-group="today"]').get_attribute("textContent"))
        self.css('.reminders-summary .dialog-actions .button').click()

        # Focused now: the next one shows in the page and sends nothing.
        self.assertTrue(self.wait_until(lambda: self.all('[data-feature="reminder-alert"] [data-reminder-id]'),
                                        (second - datetime.datetime.now()).seconds + 40), "no in-page alert")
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
        x_screenshot("date-picker-x.png")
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
        x_screenshot("date-picker-arabic-x.png")
        self.keys(Keys.ESCAPE)
        self.wait_gone(".dt-calendar")


def local_ms(day, hh_mm):
    """Milliseconds since 1970 of a local day ("YYYY-MM-DD") and time ("HH:MM")."""
    return int(datetime.datetime.strptime(f"{day} {hh_mm}", "%Y-%m-%d %H:%M").timestamp() * 1000)


def next_whole_minute():
    """A whole minute at least 20 s from now, for a reminder that falls due while the test waits."""
    now = datetime.datetime.now()
    return (now + datetime.timedelta(minutes=2 if now.second > 40 else 1)).replace(second=0, microsecond=0)


class ReminderScreenTest(SharedUiTest):
    """The reminders screen over the reminders file: reminders on a line and on a task that fire and
    open their note there, editing and snoozing, the actions of each group, the draft and the orders."""

    def setUp(self):
        # Each case starts from the window as a user finds it, whatever the one before left open.
        if self.all('[data-feature="reminders"]'):
            self.close_screen()

    def reminders_file(self):
        data = self.stored(os.path.join(".reminders", "reminders.json")) or {"reminders": []}
        return {r["title"]: r for r in data["reminders"]}

    def wait_stored(self, title, check, timeout=10):
        def holds():
            r = self.reminders_file().get(title)
            return r is not None and check(r)
        self.assertTrue(self.wait_until(holds, timeout), f"reminders.json holds {self.reminders_file().get(title)!r};"
                        f" the screen says {[self.text(e) for e in self.all('.reminder-error')]}"
                        f" with {[f.get_attribute('value') for f in self.all('.reminder-form input')]}")
        return self.reminders_file()[title]

    def local(self, key):
        return self.driver.execute_script("return localStorage.getItem(arguments[0])", key)

    def open_screen(self):
        self.css('[data-nav="bell"]').click()
        return self.wait_css('[data-feature="reminders"]')

    def close_screen(self):
        self.keys(Keys.ESCAPE)
        self.wait_gone('[data-feature="reminders"]')

    def set_when(self, day, hh_mm, form=".reminder-form", names=("dueDate", "dueTime")):
        """Types a day ("YYYY-MM-DD") and a time ("HH:MM", or None to leave it empty) into a form's fields, as
        the English fields read them."""
        typed = (datetime.date.fromisoformat(day).strftime("%m/%d/%Y"), hh_mm and hh_mm.replace(":", ""))
        for name, text in zip(names, typed):
            if text is None:
                continue
            field = self.css(f'{form} [name="{name}"]')
            field.click()
            field.send_keys(Keys.CONTROL, "a")
            field.send_keys(Keys.BACKSPACE, text)

    def shoot_screen(self, name):
        """Pictures of the X screen with the reminders screen open, in English and Arabic, dark and light."""
        if not SHOTS:
            return
        for language, theme in (("en", "dark"), ("en", "light"), ("ar", "dark"), ("ar", "light")):
            answer = harness.run_async(self.driver, "await window.__tovrinDataReady;"
                                       " window.__tovrinData.update({language: args[0], theme: args[1]});",
                                       language, theme)
            self.assertNotIn("error", answer)
            self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
                "const d = document.documentElement; return d.dir === arguments[0] && d.classList.contains('dark') === arguments[1]",
                "rtl" if language == "ar" else "ltr", theme == "dark")), f"not {language} {theme}")
            self.next_frames()
            x_screenshot(f"reminders-{name}-{language}-{theme}-x.png")
        self.reset_look()

    def source_of(self, element):
        """The note title and the line a reminder (or the form) shows it is about."""
        inner = "" if "reminder-form-source" in element.get_attribute("class") else ".reminder-source "
        return (self.text(element.find_element(By.CSS_SELECTOR, inner + 'span[dir="auto"]')),
                self.text(element.find_element(By.CSS_SELECTOR, ".reminder-line")))

    def title_field(self):
        return self.css('.reminder-form [name="title"]')

    def row(self, title):
        found = self.wait_until(lambda: [r for r in self.all(".reminder-row")
                                         if self.text(r.find_element(By.CSS_SELECTOR, "strong")) == title])
        self.assertTrue(found, f"no reminder row {title}")
        return found[0]

    def scrolled_to(self, element):
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", element)
        return element

    def group_of(self, title):
        return self.row(title).find_element(By.XPATH, "ancestor::section").get_attribute("data-group")

    def block_id_of(self, note_text, holding):
        found = re.search(r'<(p|li)[^>]*data-pemro-block-id="(\d+)"[^>]*>' + re.escape(holding), note_text)
        self.assertTrue(found, f"no line {holding!r} with an id in {note_text!r}")
        return int(found.group(2))

    def caret_block(self):
        return self.driver.execute_script("""
            const s = getSelection();
            const el = s.anchorNode && (s.anchorNode.nodeType === 1 ? s.anchorNode : s.anchorNode.parentElement);
            const block = el && el.closest('.be-editor [data-block-id]');
            return document.activeElement && document.activeElement.classList.contains('be-editor') && block
                ? Number(block.dataset.blockId) : null;""")

    def test_reminders_on_a_line_and_on_a_task_fire_and_open_the_note_there(self):
        document = self.new_note("trip", "pack bags")
        document.send_keys(Keys.ENTER, "buy milk", Keys.ENTER, "book hotel")
        document.send_keys(Keys.ENTER)
        self.chord(Keys.CONTROL, Keys.SHIFT, "a")
        items = self.wait_until(lambda: [i for i in self.all(".menu .menu-item") if self.text(i) == "Tasks"])
        items[0].click()
        task = self.wait_css(".be-tasks .be-task-title")
        task.click()
        task.send_keys("call bank", Keys.ENTER)
        note = self.wait_file(lambda p, t: p.endswith("trip.md") and "call bank" in t and "book hotel" in t)
        text = self.read(note)
        line_id = self.block_id_of(text, "buy milk")
        tasks = re.search(r'<div data-pemro-block-id="(\d+)"[^>]* data-pemro-tasks="([^"]*)"', text)
        self.assertTrue(tasks, text)
        tasks_id = int(tasks.group(1))
        task_id = json.loads(html.unescape(tasks.group(2)))["tasks"][0]["id"]
        note_id = self.driver.execute_script(
            "return document.querySelector('.editor-frame[data-note-id]').dataset.noteId")

        # "Remind me about this line" from the line's own menu.
        line = [b for b in self.all(".be-editor [data-block-id]") if self.text(b) == "buy milk"][0]
        self.context_menu(line, "Remind me about this line")
        self.wait_css('[data-feature="reminders"]')
        self.assertEqual(self.source_of(self.css(".reminder-form-source")), ("trip", "buy milk"))
        self.assertEqual(self.title_field().get_attribute("value"), "buy milk")
        due = next_whole_minute()
        self.set_when(due.strftime("%Y-%m-%d"), due.strftime("%H:%M"))
        self.css('[data-action="add-reminder"]').click()
        stored = self.wait_stored("buy milk", lambda r: True)
        self.assertEqual((stored["sourceType"], stored["sourceId"], stored["sourceTitle"], stored["sourceBlockId"],
                          stored["sourceLineText"], stored["sourceTaskId"]),
                         ("note", note_id, "trip", line_id, "buy milk", None))
        self.assertEqual(self.source_of(self.row("buy milk")), ("trip", "buy milk"))
        self.close_screen()

        # The task's own reminder button.
        self.css(".be-tasks .be-task-remind").click()
        self.wait_css('[data-feature="reminders"]')
        self.assertEqual(self.title_field().get_attribute("value"), "call bank")
        self.set_when(due.strftime("%Y-%m-%d"), due.strftime("%H:%M"))
        self.css('[data-action="add-reminder"]').click()
        stored = self.wait_stored("call bank", lambda r: True)
        self.assertEqual((stored["sourceBlockId"], stored["sourceTaskId"], stored["sourceLineText"]),
                         (tasks_id, task_id, "call bank"))
        self.close_screen()

        # Away from the note, both fire in the page's own alert, each with its line.
        [t for t in self.all(".tab") if self.text(t) == "Home"][0].click()
        self.wait_gone(".editor-frame .be-editor")
        wait = (due - datetime.datetime.now()).total_seconds() + 40
        self.assertTrue(self.wait_until(lambda: len(self.all('[data-feature="reminder-alert"] [data-reminder-id]')) == 2,
                                        wait), "the two reminders did not fire")
        alert = self.css(f'[data-feature="reminder-alert"] [data-reminder-id="{self.reminders_file()["buy milk"]["id"]}"]')
        self.assertEqual(self.source_of(alert), ("trip", "buy milk"))
        alert.find_element(By.CSS_SELECTOR, '[data-action="open-source"]').click()
        self.assertTrue(self.wait_until(lambda: self.caret_block() == line_id), "the caret is not at the line")

        # From the screen, the task reminder opens the note at its task.
        [t for t in self.all(".tab") if self.text(t) == "Home"][0].click()
        self.wait_gone(".editor-frame .be-editor")
        self.open_screen()
        self.row("call bank").find_element(By.CSS_SELECTOR, '[data-action="open-source"]').click()
        self.wait_gone('[data-feature="reminders"]')
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const e = document.activeElement; return !!e && e.classList.contains('be-task-title')"
            " && e.closest('.be-task-row').dataset.taskId === arguments[0]", task_id)), "the task is not focused")

        # One already overdue when it is made: in its group at once, and never alerted.
        self.open_screen()
        yesterday = (datetime.date.today() - datetime.timedelta(days=1)).isoformat()
        self.title_field().click()
        self.title_field().send_keys("renew passport")
        self.set_when(yesterday, "10:00")
        self.css('[data-action="add-reminder"]').click()
        self.assertEqual(self.wait_stored("renew passport", lambda r: True)["acknowledgedOn"],
                         datetime.date.today().isoformat())
        self.assertEqual(self.group_of("renew passport"), "overdue")
        self.assertEqual(self.group_of("buy milk"), "today")
        self.shoot_screen("line-and-task")
        self.assertFalse(self.all(f'[data-feature="reminder-alert"] [data-reminder-id="{self.reminders_file()["renew passport"]["id"]}"]'))
        self.close_screen()

    def test_a_reminder_on_a_line_whose_label_is_cut_inside_an_emoji_is_saved(self):
        # A line longer than 90 is named by its first 87 characters: here the cut falls inside the pin.
        letters = "b" * 86
        self.new_note("packing", "list")
        self.focus_end_of_note()
        self.keys(Keys.ENTER)
        self.paste(f"<p>{letters}\U0001F4CC pack the bags before the morning train</p>")
        self.note_file("packing", "pack the bags before the morning train")
        line = self.wait_until(lambda: [b for b in self.all(".be-editor [data-block-id]") if self.text(b).startswith(letters)])
        self.context_menu(line[0], "Remind me about this line")
        self.wait_css('[data-feature="reminders"]')
        self.assertEqual(self.title_field().get_attribute("value"), f"{letters}...")
        tomorrow = datetime.date.today() + datetime.timedelta(days=1)
        self.set_when(tomorrow.isoformat(), "09:00")
        self.css('[data-action="add-reminder"]').click()
        stored = self.wait_stored(f"{letters}...", lambda r: True)
        self.assertEqual((stored["sourceTitle"], stored["sourceLineText"], stored["dueDate"]),
                         ("packing", f"{letters}...", tomorrow.isoformat()))
        self.assertEqual(self.all(".reminder-error"), [])
        self.close_screen()

    def test_a_line_reminder_waits_while_the_form_holds_a_typed_draft(self):
        self.new_note("errands", "post the letters")
        self.wait_file(lambda p, t: p.endswith("errands.md") and "post the letters" in t)
        draft = lambda: json.loads(self.local("pemro.reminders.addDraft") or "null")  # noqa: E731
        self.open_screen()
        self.title_field().click()
        self.title_field().send_keys("sort the post")
        self.assertTrue(self.wait_until(lambda: (draft() or {}).get("title") == "sort the post"))
        self.close_screen()

        def ask():
            line = [b for b in self.all(".be-editor [data-block-id]") if self.text(b) == "post the letters"][0]
            self.context_menu(line, "Remind me about this line")
            return self.wait_css('[data-feature="reminders"] [data-action="replace-draft"]')

        # The typed draft stays in the form and in its key until the user says which to keep.
        replace = ask()
        self.assertIn("post the letters", self.text(replace))
        self.assertEqual(self.title_field().get_attribute("value"), "sort the post")
        self.assertEqual((draft()["title"], draft()["source"]), ("sort the post", None))
        self.shoot_screen("draft-waiting")
        self.css('[data-action="keep-draft"]').click()
        self.wait_gone('[data-action="replace-draft"]')
        self.assertEqual(self.title_field().get_attribute("value"), "sort the post")
        self.assertEqual(draft()["title"], "sort the post")
        self.close_screen()

        # Asked again and answered with Enter on the offer the keyboard starts on: the line's reminder.
        ask()
        self.keys(Keys.ENTER)
        self.wait_gone('[data-action="replace-draft"]')
        self.assertTrue(self.wait_until(lambda: self.title_field().get_attribute("value") == "post the letters"))
        self.assertEqual(self.source_of(self.css(".reminder-form-source")), ("errands", "post the letters"))
        self.assertTrue(self.wait_until(lambda: (draft() or {}).get("title") == "post the letters"))
        self.assertEqual(draft()["source"]["sourceLineText"], "post the letters")
        # Added, so that no draft is left for the cases after this one.
        self.set_when((datetime.date.today() + datetime.timedelta(days=5)).isoformat(), "10:00")
        self.css('[data-action="add-reminder"]').click()
        self.wait_stored("post the letters", lambda r: r["sourceLineText"] == "post the letters")
        self.assertTrue(self.wait_until(lambda: draft() is None), "the draft stayed")
        self.close_screen()

    def test_the_today_order_chosen_is_kept_after_a_restart(self):
        self.open_screen()
        self.title_field().click()
        self.title_field().send_keys("stretch legs")
        # Without a time it is due from the day's start: in the today group at once, and never alerted.
        self.set_when(datetime.date.today().isoformat(), None)
        self.css('[data-action="add-reminder"]').click()
        self.wait_stored("stretch legs", lambda r: True)
        self.assertEqual(self.group_of("stretch legs"), "today")
        Select(self.css('[data-group="today"] .reminder-sort')).select_by_value("due")
        self.assertTrue(self.wait_until(lambda: json.loads(self.local("pemro.reminders.groupSort") or "{}")
                                        .get("today") == {"by": "due", "dir": "asc"}))
        self.close_screen()

        self.restart()
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 20), "the notes were never read")
        # "stretch legs" is due: the summary opens by itself once the list is loaded.
        self.wait_css('[data-feature="reminders"]', 20)
        self.assertTrue(self.wait_until(lambda: self.all('[data-group="today"] .reminder-sort')),
                        "the screen shows " + repr(self.text(self.css('[data-feature="reminders"]'))) + repr(self.reminders_file()))
        self.assertEqual(self.css('[data-group="today"] .reminder-sort').get_attribute("value"), "due")
        self.assertEqual(self.css('[data-group="today"] [data-action="sort-direction"]').get_attribute("aria-label"),
                         "Ascending")
        self.assertEqual(json.loads(self.local("pemro.reminders.groupSort"))["today"], {"by": "due", "dir": "asc"})
        self.close_screen()

    def test_a_quick_notes_reminder_moves_with_it_into_a_note(self):
        self.new_quick_note("buy bread")
        self.css('[data-action="remind-quick-note"]').click()
        self.wait_css('[data-feature="reminders"]')
        self.assertEqual(self.title_field().get_attribute("value"), "buy bread")
        self.set_when((datetime.date.today() + datetime.timedelta(days=2)).isoformat(), "09:00")
        self.css('[data-action="add-reminder"]').click()
        made = self.wait_stored("buy bread", lambda r: True)
        self.assertEqual((made["sourceType"], made["sourceTitle"]), ("quickNote", "buy bread"))
        self.close_screen()

        self.css('[data-action="promote-quick-note"]').click()
        self.wait_file(lambda p, text: "buy bread" in text)
        moved = self.wait_stored("buy bread", lambda r: r["sourceType"] == "note")
        self.assertEqual((moved["sourceId"], moved["sourceTitle"], moved["history"][-1]["action"]),
                         (made["sourceId"], "buy bread", "relinked"))
        # Its link now opens the note.
        self.open_screen()
        self.row("buy bread").find_element(By.CSS_SELECTOR, '[data-action="open-source"]').click()
        self.wait_css(f'.editor-frame[data-note-id="{made["sourceId"]}"] .note-body[data-ready="true"]')

    def test_a_reminder_is_edited_snoozed_completed_and_restored(self):
        self.open_screen()
        tomorrow = (datetime.date.today() + datetime.timedelta(days=1)).isoformat()
        later = (datetime.date.today() + datetime.timedelta(days=3)).isoformat()
        # The unfinished reminder is kept as a draft when the screen closes.
        self.title_field().click()
        self.title_field().send_keys("water plants")
        self.assertTrue(self.wait_until(lambda: json.loads(self.local("pemro.reminders.addDraft") or "{}").get("title") == "water plants"))
        self.close_screen()
        self.open_screen()
        self.assertEqual(self.title_field().get_attribute("value"), "water plants")
        self.set_when(tomorrow, "09:00")
        self.css('[data-action="add-reminder"]').click()
        first = self.wait_stored("water plants", lambda r: True)
        self.assertEqual((first["dueDate"], first["dueTime"]), (tomorrow, "09:00"))
        self.assertTrue(self.wait_until(lambda: self.local("pemro.reminders.addDraft") is None), "the draft stayed")
        self.assertEqual(json.loads(self.local("pemro.reminders.titleHistory"))[0], "water plants")
        self.assertEqual(self.group_of("water plants"), "upcoming")

        # Edited: the form holds the reminder; the change is merged with an "edited" event.
        self.row("water plants").find_element(By.CSS_SELECTOR, '[data-action="edit"]').click()
        self.assertEqual(self.title_field().get_attribute("value"), "water plants")
        self.title_field().send_keys(" and herbs")
        self.set_when(later, "18:30")
        self.css('[data-action="add-reminder"]').click()
        edited = self.wait_stored("water plants and herbs", lambda r: True)
        self.assertEqual((edited["id"], edited["dueDate"], edited["dueTime"], edited["createdAt"]),
                         (first["id"], later, "18:30", first["createdAt"]))
        self.assertEqual([(e["action"], e["previousDate"]) for e in edited["history"]],
                         [("created", None), ("edited", tomorrow)])
        self.assertNotIn("water plants", self.reminders_file())
        self.assertTrue(self.wait_until(lambda: self.title_field().get_attribute("value") == ""),
                        "the form did not go back to a new reminder")

        # Snoozed until a chosen time: in the snoozed group until then.
        self.row("water plants and herbs").find_element(By.CSS_SELECTOR, '[data-action="snooze-until"]').click()
        self.wait_css(".reminder-snooze")
        self.set_when(tomorrow, "07:15", form=".reminder-snooze", names=("snoozeDate", "snoozeTime"))
        self.css('[data-action="confirm-snooze"]').click()
        snoozed = self.wait_stored("water plants and herbs", lambda r: r["snoozedUntil"] is not None)
        self.assertEqual(snoozed["snoozedUntil"], local_ms(tomorrow, "07:15"))
        self.assertEqual(snoozed["history"][-1]["action"], "snoozed")
        self.assertTrue(self.wait_until(lambda: self.group_of("water plants and herbs") == "snoozed"))
        self.assertIn("Back", self.text(self.row("water plants and herbs")))

        # Completed, then deleted and restored from the history group (folded at first).
        self.row("water plants and herbs").find_element(By.CSS_SELECTOR, '[data-action="complete"]').click()
        self.wait_stored("water plants and herbs", lambda r: r["status"] == "completed")
        self.wait_css('[data-group="history"] [data-action="toggle-group"][aria-expanded="false"]')
        self.css('[data-group="history"] [data-action="toggle-group"]').click()
        self.assertEqual(json.loads(self.local("pemro.reminders.collapsedGroups")), [])
        # The history group opens at the list's foot, cut by its edge: scrolled to, as a person would.
        self.scrolled_to(self.row("water plants and herbs")).find_element(By.CSS_SELECTOR, '[data-action="delete"]').click()
        self.wait_stored("water plants and herbs", lambda r: r["status"] == "deleted")
        self.scrolled_to(self.row("water plants and herbs")).find_element(By.CSS_SELECTOR, '[data-action="restore"]').click()
        restored = self.wait_stored("water plants and herbs", lambda r: r["status"] == "pending")
        self.assertEqual([e["action"] for e in restored["history"]],
                         ["created", "edited", "snoozed", "completed", "deleted", "restored"])

        # A recent title is one click away.
        [b for b in self.all('[data-action="recent-title"]') if self.text(b) == "water plants"][0].click()
        self.assertTrue(self.wait_until(lambda: self.title_field().get_attribute("value") == "water plants"))
        self.title_field().send_keys(Keys.CONTROL, "a")
        self.title_field().send_keys(Keys.BACKSPACE)
        # A group's order is kept: the upcoming group by title, then the other way round.
        for title, days in (("feed cat", 2), ("book vet", 4)):
            self.set_when((datetime.date.today() + datetime.timedelta(days=days)).isoformat(), "08:00")
            self.title_field().send_keys(title)
            self.css('[data-action="add-reminder"]').click()
            self.wait_stored(title, lambda r: True)
        titles = lambda: [t for t in (self.text(r.find_element(By.CSS_SELECTOR, "strong"))  # noqa: E731
                                      for r in self.all('[data-group="upcoming"] .reminder-row'))
                          if t in ("feed cat", "book vet")]
        self.assertTrue(self.wait_until(lambda: titles() == ["feed cat", "book vet"]), titles())
        Select(self.css('[data-group="upcoming"] .reminder-sort')).select_by_value("title")
        self.assertTrue(self.wait_until(lambda: json.loads(self.local("pemro.reminders.groupSort") or "{}")
                                        .get("upcoming") == {"by": "title", "dir": "asc"}))
        self.assertTrue(self.wait_until(lambda: titles() == ["book vet", "feed cat"]), titles())
        direction = self.css('[data-group="upcoming"] [data-action="sort-direction"]')
        # Scrolled to as a person scrolls the list to reach it.
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", direction)
        direction.click()
        self.assertTrue(self.wait_until(lambda: titles() == ["feed cat", "book vet"]), titles())
        self.assertEqual(json.loads(self.local("pemro.reminders.groupSort"))["upcoming"], {"by": "title", "dir": "desc"})
        self.assertEqual(json.loads(self.local("pemro.reminders.titleHistory"))[:4],
                         ["book vet", "feed cat", "water plants and herbs", "water plants"])
        self.close_screen()
