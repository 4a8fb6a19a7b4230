"""What Tovrin hands to the desktop, driven with real X keys and the pointer: a note's picture opened
in its program (a stored one, or a private copy of one held in the note itself) or the browser (one
from the web), a note's file shown in the file manager, the product's pages and a feedback mail from the Help menu and the palette; and the daily
summary of due reminders, with its switch in the reminders file. A stand-in handler records what
the application asked the desktop to open."""
import base64
import datetime
import json
import os
import re
import time
import urllib.parse

from selenium.webdriver.common.action_chains import ActionChains

from support import harness, real_keys, stand_in_opener
from support.ui_driver import RealKeysTest, library_note, one_notebook_library, set_look
from test_feature_pictures import png

CREATED = 1769847300000
# Notes are kept in a folder for the (UTC) day they were made.
DAY = time.strftime("%Y-%m-%d", time.gmtime(CREATED / 1000))
PICTURE = "0123456789abcdef0123456789abcdef.png"
WEB_PICTURE = "https://pictures.example/sky.png"
REMINDER_ID = "6f1c7a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"


class HandoffTest(RealKeysTest):
    """Starts again on a notes folder of one notebook, "Trips" with the section "Plans", holding the
    notes `notes` (title: note HTML), with the stand-in handler installed."""

    notes = {}

    def setUp(self):
        # As RealKeysTest starts, with the notes folder and the handler in place before the first start.
        self.display = harness.start_display()
        self.home = harness.ScratchHome()
        self.log = stand_in_opener.install(self.home)
        root = self.notes_root()
        folder = os.path.join(root, "Trips", "Plans", DAY)
        os.makedirs(folder, exist_ok=True)
        for title, text in self.notes.items():
            with open(os.path.join(folder, f"{title}.md"), "w", encoding="utf-8") as f:
                f.write(text)
        records = [library_note(f"n{i}", t, f"Trips/Plans/{DAY}/{t}.md", CREATED, CREATED + i)
                   for i, t in enumerate(self.notes)]
        with open(os.path.join(root, "library.json"), "w", encoding="utf-8") as f:
            json.dump(one_notebook_library("nb-trips", "Trips", [("s-plans", "Plans", records)], CREATED), f)
        self.seed(root)
        try:
            self.driver = harness.start_app(self.home)
        except Exception:
            self.home.remove()
            raise
        self.manager = harness.start_window_manager(self.home)
        self.focus_app()
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 60), "the notes were never read")
        self.origin = real_keys.page_origin(self.driver, self.display, self.window)

    def seed(self, root):
        pass

    def opened(self):
        return stand_in_opener.opened(self.log)

    def wait_opened(self, count):
        self.assertTrue(self.wait_until(lambda: len(self.opened()) >= count), f"the handler was given {self.opened()}")
        return self.opened()

    def click(self, element):
        real_keys.click_element(self.driver, self.display, self.origin, element)

    def menu_item(self, label):
        items = self.wait_until(lambda: [i for i in self.all(".menu .menu-item") if self.text(i) == label])
        self.assertTrue(items, f"no menu item {label}: {[self.text(i) for i in self.all('.menu .menu-item')]}")
        return items[0]

    def open_note(self, title):
        self.click(self.note_row(title))
        return self.wait_css('.note-body[data-ready="true"] .be-editor', 20)


class OpenPictureTest(HandoffTest):
    notes = {"Pictures": f'<p>Above</p><img src="asset://{PICTURE}" alt="dot"><p>Middle</p>'
                         f'<img src="{WEB_PICTURE}" alt="sky"><p>Below</p>'}

    def seed(self, root):
        os.makedirs(os.path.join(root, ".assets"), exist_ok=True)
        with open(os.path.join(root, ".assets", PICTURE), "wb") as f:
            f.write(png(3, 2))

    def test_a_stored_picture_opens_in_its_program_and_a_web_picture_in_the_browser(self):
        stored = os.path.join(self.notes_root(), ".assets", PICTURE)
        note = os.path.join(self.notes_root(), "Trips", "Plans", DAY, "Pictures.md")
        with open(note, encoding="utf-8") as f:
            before = f.read()
        self.open_note("Pictures")
        pictures = self.wait_until(lambda: self.all(".note-body .be-image[data-src]"))
        self.assertEqual([p.get_attribute("data-src") for p in pictures], [f"asset://{PICTURE}", WEB_PICTURE])
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const i = arguments[0].querySelector('img'); return i.complete && i.naturalWidth === 3", pictures[0])))

        # The pointer: a double click on the stored picture opens the file itself.
        real_keys.xdotool(self.display, "mousemove", "--sync",
                          *map(lambda v: str(int(v)), real_keys.element_centre(self.driver, self.origin, pictures[0])),
                          "click", "--repeat", "2", "1")
        self.assertEqual(self.wait_opened(1), [stored])

        # The context menu of the web picture opens its address in the browser.
        ActionChains(self.driver).context_click(pictures[1]).perform()
        self.click(self.menu_item("Open picture"))
        self.assertEqual(self.wait_opened(2), [stored, WEB_PICTURE])

        # The keyboard: the caret on the line above, Down selects the picture, the palette opens it.
        above = [b for b in self.all(".note-body .be-editor > *") if self.text(b) == "Above"][0]
        real_keys.click_text_end(self.driver, self.display, self.origin, above)
        self.press("Down")
        self.assertTrue(self.wait_until(lambda: self.all(".be-image.ProseMirror-selectednode")), "Down did not select the picture")
        self.run_from_palette("Open picture", "library:open-picture")
        self.assertEqual(self.wait_opened(3), [stored, WEB_PICTURE, stored])

        # In Arabic, the menu says it in Arabic and does the same.
        set_look(self.driver, "ar", "light")
        ActionChains(self.driver).context_click(self.css(".note-body .be-image[data-src]")).perform()
        self.click(self.menu_item("فتح الصورة"))
        self.assertEqual(self.wait_opened(4), [stored, WEB_PICTURE, stored, stored])

        # Opening changed nothing in the notes folder: the note and the stored picture are as they were.
        with open(note, encoding="utf-8") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(sorted(os.listdir(os.path.join(self.notes_root(), ".assets"))), [PICTURE])
        with open(stored, "rb") as f:
            self.assertEqual(f.read(), png(3, 2))


# A picture held in the note itself, as an import or a paste keeps one the core could not store.
HELD_PICTURE = png(4, 3)


class HeldPictureTest(HandoffTest):
    notes = {"Held": '<p>Above</p><img src="data:image/png;base64,'
                     f'{base64.b64encode(HELD_PICTURE).decode()}" alt="dot"><p>Below</p>'}

    def copy_handed_over(self, path):
        """The copy the image program was given: a private file of its own, with the picture's bytes."""
        self.assertTrue(os.path.isabs(path), path)
        self.assertFalse(path.startswith(self.notes_root()), path)
        self.assertEqual(os.stat(os.path.dirname(path)).st_mode & 0o777, 0o700, path)
        self.assertEqual(os.lstat(path).st_mode & 0o777, 0o600, path)
        self.assertTrue(os.path.isfile(path) and not os.path.islink(path), path)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), HELD_PICTURE)

    def test_a_picture_held_in_the_note_opens_as_a_private_copy(self):
        note = os.path.join(self.notes_root(), "Trips", "Plans", DAY, "Held.md")
        with open(note, encoding="utf-8") as f:
            before = f.read()
        self.open_note("Held")
        picture = self.wait_css(".note-body .be-image img")
        self.assertTrue(picture.get_attribute("src").startswith("data:image/png;base64,"))

        # The context menu: "Open picture", and no bullet styles.
        ActionChains(self.driver).context_click(picture).perform()
        labels = [self.text(i) for i in self.wait_until(lambda: self.all(".menu .menu-item"))]
        self.assertIn("Open picture", labels)
        self.assertFalse([label for label in labels if "bullet" in label.lower()], labels)
        self.click(self.menu_item("Open picture"))
        (first,) = self.wait_opened(1)
        self.copy_handed_over(first)

        # A double click, and the palette with the picture selected from the keyboard: each hands a copy of its own.
        real_keys.xdotool(self.display, "mousemove", "--sync",
                          *map(lambda v: str(int(v)), real_keys.element_centre(self.driver, self.origin, picture)),
                          "click", "--repeat", "2", "1")
        self.wait_opened(2)
        above = [b for b in self.all(".note-body .be-editor > *") if self.text(b) == "Above"][0]
        real_keys.click_text_end(self.driver, self.display, self.origin, above)
        self.press("Down")
        self.assertTrue(self.wait_until(lambda: self.all(".be-image.ProseMirror-selectednode")), "Down did not select the picture")
        self.run_from_palette("Open picture", "library:open-picture")
        copies = self.wait_opened(3)
        self.assertEqual(len(set(copies)), 3, copies)
        for copy in copies:
            self.copy_handed_over(copy)

        # The note keeps its picture where it was, and nothing came into the notes folder.
        with open(note, encoding="utf-8") as f:
            self.assertEqual(f.read(), before)
        self.assertFalse(os.path.exists(os.path.join(self.notes_root(), ".assets")))


class NoteFileTest(HandoffTest):
    notes = {"Packing": "<p>passport and tickets</p>", "Hotel": "<p>two nights</p>"}

    def test_a_notes_file_is_shown_in_the_file_manager(self):
        folder = os.path.join(self.notes_root(), "Trips", "Plans", DAY)
        # With no file manager service on the session, the folder holding the file is opened.
        ActionChains(self.driver).context_click(self.note_row("Packing")).perform()
        self.click(self.menu_item("Show file in folder"))
        self.assertEqual(self.wait_opened(1), [folder])

        # The keyboard: the palette shows the file of the note open in the tab.
        self.open_note("Hotel")
        self.run_from_palette("Show this note", "library:show-note-file")
        self.assertEqual(self.wait_opened(2), [folder, folder])

        set_look(self.driver, "ar", "light")
        ActionChains(self.driver).context_click(self.note_row("Hotel")).perform()
        self.click(self.menu_item("إظهار الملف في مجلده"))
        self.assertEqual(self.wait_opened(3), [folder] * 3)
        # The files shown are the notes' own, where the folder holds them.
        self.assertEqual(sorted(os.listdir(folder)), ["Hotel.md", "Packing.md"])


class HelpPagesTest(HandoffTest):
    notes = {"Secret plan": "<p>the surprise party is on friday</p>"}

    def help_menu(self):
        self.click(self.css('[data-nav="help"]'))
        self.wait_css(".menu")

    def test_the_products_pages_and_feedback_from_the_help_menu_and_the_palette(self):
        self.help_menu()
        self.assertEqual([self.text(i) for i in self.all(".menu .menu-item")],
                         ["About Tovrin", "Tovrin website", "Privacy policy", "Terms of use", "Send feedback…"])
        self.click(self.menu_item("Tovrin website"))
        self.assertEqual(self.wait_opened(1), ["https://tovrin.app"])
        # The keyboard: Down and Enter in the menu, then the palette.
        self.help_menu()
        self.press("Down", "Down", "Return")
        self.assertEqual(self.wait_opened(2)[1], "https://tovrin.app/privacy")
        self.run_from_palette("Terms of use", "library:help-terms")
        self.assertEqual(self.wait_opened(3)[2], "https://tovrin.app/terms")

        # Feedback: a mail to the build's address whose body holds the version and the system and
        # nothing of the notes.
        version = self.driver.execute_async_script(
            "const done = arguments[0]; window.__TOVRIN__.invoke('plugin:app|version', {}).then(done);")
        self.run_from_palette("Send feedback", "library:help-feedback")
        mail = self.wait_opened(4)[3]
        address, _, query = mail.partition("?")
        self.assertEqual(address, "mailto:feedback@tovrin.app")
        fields = urllib.parse.parse_qs(query, keep_blank_values=True)
        self.assertEqual(sorted(fields), ["body", "subject"])
        self.assertEqual(fields["subject"], [f"Tovrin {version} feedback"])
        body = fields["body"][0]
        self.assertRegex(body, rf"(?s)^Write your feedback here\.\r\n.*\r\nTovrin {re.escape(version)} on Linux[^\r\n]*$")
        self.assertNotIn("surprise", mail)
        self.assertNotIn("Secret", mail)

        # About, and the Arabic menu.
        self.help_menu()
        self.click(self.menu_item("About Tovrin"))
        self.wait_css(".dialog.about")
        self.press("Escape")
        self.wait_gone(".dialog.about")
        set_look(self.driver, "ar", "light")
        self.help_menu()
        self.click(self.menu_item("موقع توفرين"))
        self.assertEqual(self.wait_opened(5)[4], "https://tovrin.app")
        self.assertTrue(os.path.exists(os.path.join(self.notes_root(), "Trips", "Plans", DAY, "Secret plan.md")))


class DailySummaryTest(HandoffTest):
    def seed(self, root):
        yesterday = (datetime.date.today() - datetime.timedelta(days=1)).isoformat()
        reminder = {"id": REMINDER_ID, "title": "renew passport", "description": "", "dueDate": yesterday, "dueTime": None,
                    "status": "pending", "sourceType": None, "sourceId": None, "sourceTitle": None,
                    "sourceBlockId": None, "sourceLineText": None, "sourceTaskId": None, "createdAt": CREATED,
                    "updatedAt": CREATED, "completedAt": None, "acknowledgedOn": None, "snoozedUntil": None,
                    "history": []}
        os.makedirs(os.path.join(root, ".reminders"), exist_ok=True)
        with open(os.path.join(root, ".reminders", "reminders.json"), "w", encoding="utf-8") as f:
            json.dump({"schemaVersion": 1, "revision": 1, "reminders": [reminder],
                       "settings": {"dailySummaryEnabled": True}}, f)

    def summary_setting(self):
        with open(os.path.join(self.notes_root(), ".reminders", "reminders.json"), encoding="utf-8") as f:
            return json.load(f)["settings"]["dailySummaryEnabled"]

    def switch(self):
        return self.css('[data-feature="reminders"] [data-action="daily-summary"]')

    def test_the_summary_opens_by_itself_while_its_switch_is_on(self):
        # Something is due: the summary opens once the list is loaded, with the reminder in it.
        summary = self.wait_css('[data-feature="reminders"]', 30)
        self.assertIn("renew passport", summary.get_attribute("textContent"))
        self.assertTrue(self.wait_until(lambda: self.switch().is_enabled() and self.switch().is_selected()))
        self.assertEqual(self.text(self.css(".reminder-daily-summary")), "Show this summary when reminders are due")

        # The pointer turns it off; the reminders file keeps it.
        self.click(self.switch())
        self.assertTrue(self.wait_until(lambda: self.summary_setting() is False), "the file still has it on")
        # The keyboard turns it on again: Tab reaches the switch, Space flips it.
        for _ in range(40):
            if self.focused("e.dataset.action === 'daily-summary'"):
                break
            self.press("Tab")
        self.assertTrue(self.focused("e.dataset.action === 'daily-summary'"), "Tab never reached the switch")
        self.press("space")
        self.assertTrue(self.wait_until(lambda: self.summary_setting() is True), "the file still has it off")
        set_look(self.driver, "ar", "light")
        self.assertEqual(self.text(self.css(".reminder-daily-summary")), "إظهار هذا الملخص عند حلول تذكيرات")
        self.click(self.switch())
        self.assertTrue(self.wait_until(lambda: self.summary_setting() is False), "the file still has it on")
        set_look(self.driver, "en", "dark")

        # Off, the next start shows the due reminder in its alert and leaves the summary closed.
        self.restart()
        self.wait_css(f'[data-feature="reminder-alert"] [data-reminder-id="{REMINDER_ID}"]', 30)
        self.assertEqual(self.all('[data-feature="reminders"]'), [])
        self.assertIs(self.summary_setting(), False)
