"""Nothing typed is lost and the saving state tells the truth, end to end in the real application:
text typed into Tasks and table blocks, find and replace over every text of a note, a save that
fails, and notes whose files vanish while the application runs."""
import glob
import os
import re
import shutil

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from test_feature_pictures import png
from test_feature_task_timers import tasks_data
from support import harness
from support.ui_driver import UiTest, save_x_screens


def first_task(text):
    tasks = (tasks_data(text) or {}).get("tasks") or [{}]
    return tasks[0]


class NothingLostTest(UiTest):
    def notice(self, key):
        return self.all(f'.toast[data-notice="{key}"]')

    def save_state(self):
        return self.text(self.css(".status-bar .status-spacer ~ span")) if self.all(".status-bar .status-spacer ~ span") else ""

    def test_a_task_title_is_kept_when_its_box_is_ticked_right_after_typing(self):
        self.new_notebook("errands")
        document = self.new_note("today", "plan")
        document.send_keys(Keys.END)
        self.insert("Tasks")
        title = self.wait_css(".be-tasks .be-task-title")
        title.click()
        title.send_keys("call bank")
        # No Enter, no leaving the field: the tick comes straight after the typing.
        self.css(".be-tasks .be-task-check").click()
        path = self.wait_file(lambda p, text: p.endswith("today.md") and first_task(text).get("done") is True)
        self.assertEqual(first_task(self.read(path)).get("title"), "call bank")
        self.assertEqual(self.css(".be-tasks .be-task-title").get_attribute("value"), "call bank")
        self.assertEqual(self.css(".be-tasks .be-task-check").get_attribute("aria-checked"), "true")

    def test_replace_all_reaches_tables_and_tasks_and_one_undo_takes_it_back(self):
        self.new_notebook("zoo")
        document = self.new_note("animals", "a cat here")
        document.send_keys(Keys.END)
        self.insert("Table")
        cell = self.wait_css(".be-table .be-cell-input")
        cell.click()
        cell.send_keys("cat food")
        document.send_keys(Keys.CONTROL, Keys.END)
        self.insert("Tasks")
        task = self.wait_css(".be-tasks .be-task-title")
        task.click()
        task.send_keys("feed the cat")
        path = self.wait_file(lambda p, text: p.endswith("animals.md") and first_task(text).get("title") == "feed the cat"
                              and "cat food" in text)

        self.ctrl("f")
        self.wait_css(".find-input").send_keys("cat")
        self.assertTrue(self.wait_until(lambda: self.text(self.css(".find-status")) == "1 of 3 matches"),
                        self.text(self.css(".find-status")))
        self.css(".replace-input").send_keys("owl")
        self.css('[data-action="replace-all"]').click()
        self.assertEqual(self.text(self.css(".find-status")), "Replaced 3 matches")
        self.wait_file(lambda p, text: p == path and "cat" not in text.lower() and first_task(text).get("title") == "feed the owl"
                       and "owl food" in text and "a owl here" in text)
        self.assertEqual(self.text(self.css(".be-table .be-cell-input")), "owl food")
        self.assertEqual(self.css(".be-tasks .be-task-title").get_attribute("value"), "feed the owl")

        self.keys(Keys.ESCAPE)
        self.wait_gone(".find-bar")
        self.css(".note-document .be-paragraph").click()
        self.ctrl("z")
        self.wait_file(lambda p, text: p == path and "owl" not in text and first_task(text).get("title") == "feed the cat"
                       and "cat food" in text and "a cat here" in text)
        self.assertEqual(self.css(".be-tasks .be-task-title").get_attribute("value"), "feed the cat")

    def test_a_failed_save_is_shown_as_not_saved_until_a_save_succeeds(self):
        self.new_notebook("drafts")
        document = self.new_note("letter", "dear sir")
        path = self.wait_file(lambda p, text: p.endswith("letter.md") and "dear sir" in text)
        full = os.path.join(self.notes_root(), path)
        # A folder where the file was: every save of the note fails until it goes.
        os.remove(full)
        os.mkdir(full)
        document.send_keys(" and madam")
        self.assertTrue(self.wait_until(lambda: self.notice("noticeSaveFailedTitle"), 40), "no failure was reported")
        self.assertEqual(self.save_state(), "Not saved")

        os.rmdir(full)
        document.send_keys(" too")
        self.wait_file(lambda p, text: p == path and "dear sir and madam too" in text)
        self.assertTrue(self.wait_until(lambda: self.save_state() == "Saved"), self.save_state())
        self.assertFalse(self.notice("noticeSaveFailedTitle"), "the failure notice stayed after a save succeeded")

    def library_with_a_picture_and_a_reminder(self):
        """Two notes, one showing a stored picture, and a reminder: the note files, the picture's name
        and bytes."""
        self.new_notebook("trip")
        document = self.new_note("packing", "passport and tickets")
        with_picture = self.paste_copied_picture(document, png(3, 2), lambda p, text: p.endswith("packing.md"))
        name = re.search(r"asset://([0-9a-f]{32}\.png)", self.read(with_picture)).group(1)
        with open(os.path.join(self.notes_root(), ".assets", name), "rb") as f:
            picture = f.read()
        self.new_note("hotel", "booked for two nights")
        first = self.wait_file(lambda p, text: p.endswith("packing.md") and "passport" in text and name in text)
        second = self.wait_file(lambda p, text: p.endswith("hotel.md") and "two nights" in text)
        welcome = self.wait_file(lambda p, text: p.endswith("Getting Started with Tovrin.md"))
        self.css('[data-nav="bell"]').click()
        field = self.wait_css('.reminder-form [name="title"]')
        field.click()
        field.send_keys("book the ferry")
        due = self.css('.reminder-form [name="dueDate"]')
        due.click()
        due.send_keys("3/17/2032")
        self.css('[data-action="add-reminder"]').click()
        reminders = os.path.join(self.notes_root(), ".reminders", "reminders.json")
        self.assertTrue(self.wait_until(lambda: os.path.exists(reminders) and "book the ferry" in open(reminders, encoding="utf-8").read()))
        for file in ("library.json", "settings.json"):
            self.assertTrue(self.wait_until(lambda: os.path.exists(os.path.join(self.notes_root(), file)), 20), file)
        return (first, second, welcome), name, picture

    def written_back(self, notes):
        """Waits until the notes folder holds the notes, the library and settings files and the reminder again."""
        root = self.notes_root()
        reminders = os.path.join(root, ".reminders", "reminders.json")

        def back():
            return (all(os.path.exists(os.path.join(root, p)) for p in notes)
                    and all(os.path.exists(os.path.join(root, f)) for f in ("library.json", "settings.json"))
                    and os.path.exists(reminders) and "book the ferry" in open(reminders, encoding="utf-8").read())
        self.assertTrue(self.wait_until(back, 40),
                        f"notes folder holds {sorted(glob.glob(root + '/**', recursive=True)) if os.path.isdir(root) else 'nothing'}")
        with open(os.path.join(root, "library.json"), encoding="utf-8") as f:
            library = f.read()
        for title in ("packing", "hotel"):
            self.assertIn(title, library)
        self.assertIn("passport and tickets", self.read(notes[0]))
        self.assertIn("booked for two nights", self.read(notes[1]))

    def written_back_notice(self):
        notices = self.wait_until(lambda: self.notice("noticeNotesWrittenBackTitle"), 20)
        self.assertEqual(len(notices), 1)
        return notices[0]

    def test_notes_are_written_back_when_the_notes_folder_is_deleted(self):
        notes, name, _picture = self.library_with_a_picture_and_a_reminder()
        shutil.rmtree(self.notes_root())
        self.written_back(notes)
        # The picture is gone with the folder: the notice names the note that shows it, once.
        notice = self.written_back_notice()
        self.assertIn("1 picture could not be brought back, in “packing”.", self.text(notice))
        self.assertFalse(notice.find_elements(By.CSS_SELECTOR, "[data-notice-action]"))
        self.assertFalse(os.path.exists(os.path.join(self.notes_root(), ".assets", name)))
        save_x_screens(self.driver, "notes-folder-deleted")

    def test_a_note_not_read_in_this_run_is_written_back_from_the_copy_this_run_made(self):
        """After a restart the page reads only the notes it shows; a note neither open nor shown
        keeps its text in its file, and comes back from this run's daily copy when the folder goes."""
        self.new_notebook("trip")
        self.new_note("packing", "passport and tickets")
        packing = self.wait_file(lambda p, text: p.endswith("packing.md") and "passport and tickets" in text)
        self.ctrl("w")
        self.wait_until(lambda: not [f for f in self.all("input.note-title") if f.get_attribute("value") == "packing"])
        # Another notebook is shown, so the trip's notes are not.
        self.new_notebook("home")
        harness.quit_app(self.driver)
        self.driver = harness.start_app(self.home)
        self.assertFalse([r for r in self.all(".note-row .note-row-title") if self.text(r) == "packing"])
        self.wait_css('[data-nav="settings"]').click()
        self.driver.execute_script("arguments[0].scrollIntoView()", self.wait_css('[data-feature="backups"]'))
        self.css('[data-action="back-up-now"]').click()
        self.assertTrue(self.wait_until(lambda: [n for n in self.all(".toast[data-notice]") if "Notes backed up" in self.text(n)]))
        shutil.rmtree(self.notes_root())
        path = os.path.join(self.notes_root(), packing)
        self.assertTrue(self.wait_until(lambda: os.path.exists(path), 40), "the note was not written back")
        self.assertIn("passport and tickets", self.read(packing))
        self.written_back_notice()
        self.assertFalse(self.notice("noticeNotesNotBackTitle"))

    def test_a_renamed_notes_folder_is_written_back_whole_and_offered_to_open(self):
        notes, name, picture = self.library_with_a_picture_and_a_reminder()
        renamed = self.notes_root() + " old"
        os.rename(self.notes_root(), renamed)
        self.written_back(notes)
        notice = self.written_back_notice()
        self.assertIn(f"Your Tovrin folder was renamed to {renamed}", self.text(notice))
        self.assertNotIn("could not be brought back", self.text(notice))
        # The picture came back from the renamed folder, which is left as it was.
        with open(os.path.join(self.notes_root(), ".assets", name), "rb") as f:
            self.assertEqual(f.read(), picture)
        self.assertTrue(os.path.exists(os.path.join(renamed, ".assets", name)))
        self.assertEqual(self.text(notice.find_element(By.CSS_SELECTOR, "[data-notice-action]")), "Open the renamed folder")
        save_x_screens(self.driver, "notes-folder-renamed")

    def test_a_copied_picture_is_pasted_into_the_note(self):
        self.new_notebook("photos")
        document = self.new_note("beach", "sunset")
        self.wait_file(lambda p, text: p.endswith("beach.md") and "sunset" in text)
        path = self.paste_copied_picture(document, png(40, 30), lambda p, text: p.endswith("beach.md") and "sunset" in text)
        self.wait_css(".note-document .be-image img")
        ref = re.search(r"asset://([0-9a-f]{32}\.png)", self.read(path))
        self.assertTrue(ref, self.read(path))
        stored = glob.glob(os.path.join(self.home.path, "**", ref.group(1)), recursive=True, include_hidden=True)
        self.assertTrue(stored, "the pasted picture was not stored")
        with open(stored[0], "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
