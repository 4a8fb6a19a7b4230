"""Task timers, spelling in titles and names, the spelling languages of the settings and the display
width of stored pictures, end to end in the real application: on the screen and in the files."""
import html
import json
import os
import re
import struct
import subprocess
import time
import zlib

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from ui_driver import SharedUiTest, save_page_screenshot

SHOTS = os.environ.get("TOVRIN_SHOTS", "")


def png(width, height):
    """A plain red PNG of the given size."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"\xff\x00\x00" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def tasks_data(text):
    """The Tasks data of the first Tasks block of a note file, or None."""
    found = re.search(r'data-pemro-tasks="([^"]*)"', text)
    return json.loads(html.unescape(found.group(1))) if found else None


class FeatureMoreTest(SharedUiTest):
    """One start of the application for the suite."""

    def shot(self, name):
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, name))

    def local(self, key):
        return self.driver.execute_script("return JSON.parse(localStorage.getItem(arguments[0]) || 'null')", key)

    def title_field(self):
        return self.wait_css(".editor-frame input.note-title")

    def misspelt(self, scope):
        # Read in one go: the underlines are drawn anew as the text is checked.
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll(arguments[0] + ' .spell-miss'), (e) => e.textContent)", scope)

    def word_menu(self, field, scope):
        """Right-clicks the field on its first underlined word (the underline layer takes no clicks)."""
        offset = self.driver.execute_script("""
            const word = document.querySelector(arguments[0] + ' .spell-miss').getBoundingClientRect();
            const field = arguments[1].getBoundingClientRect();
            return [word.left + word.width / 2 - (field.left + field.width / 2), word.top + word.height / 2 - (field.top + field.height / 2)];""",
            scope, field)
        ActionChains(self.driver).move_to_element_with_offset(field, int(offset[0]), int(offset[1])).context_click().perform()

    def word_rect(self, scope):
        return self.driver.execute_script("const r = document.querySelector(arguments[0] + ' .spell-miss').getBoundingClientRect();"
                                          "return {x: r.left, y: r.top, width: r.width, height: r.height};", scope)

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
        time.sleep(1.5)
        self.assertEqual(self.all('[data-feature="time-up"]'), [])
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

    def test_a_misspelt_title_is_underlined_and_a_suggestion_renames_the_note(self):
        self.new_note("teh budget", "numbers")
        title = self.title_field()
        self.assertTrue(self.wait_until(lambda: self.misspelt(".editor-frame") == ["teh"], 15), self.misspelt(".editor-frame"))
        self.assertEqual(self.driver.execute_script(
            "const s = getComputedStyle(document.querySelector('.editor-frame .spell-miss'));"
            "return [s.textDecorationLine, s.textDecorationStyle, s.textDecorationColor]"), ["underline", "wavy", "rgb(217, 83, 79)"])
        time.sleep(0.3)
        self.shot("title-spelling-underline-dark-en.png")
        # The underline sits under the word itself.
        word = self.word_rect(".editor-frame")
        field = self.driver.execute_script("const r = arguments[0].getBoundingClientRect(); return {x: r.left, y: r.top, width: r.width, height: r.height};", title)
        self.assertLess(abs(word["x"] - field["x"]), 4)
        self.assertTrue(field["y"] <= word["y"] and word["y"] + word["height"] <= field["y"] + field["height"] + 1)
        self.word_menu(title, ".editor-frame")
        self.menu_item("Add to dictionary")
        self.shot("title-spelling-dark-en.png")
        self.menu_item("the").click()
        self.wait_file(lambda p, text: p.endswith("/the budget.md"))
        self.assertEqual(title.get_attribute("value"), "the budget")
        self.assertTrue(self.wait_until(lambda: self.misspelt(".editor-frame") == []), self.misspelt(".editor-frame"))

    def test_a_word_added_from_a_name_field_is_kept_in_settings_json(self):
        self.css('[data-action="new-notebook"]').click()
        field = self.wait_css(".dialog input")
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys("zorbl plans")
        self.assertTrue(self.wait_until(lambda: self.misspelt(".dialog") == ["zorbl"], 15), self.misspelt(".dialog"))
        self.word_menu(field, ".dialog")
        self.menu_item("Add to dictionary").click()
        self.assertTrue(self.wait_until(lambda: self.misspelt(".dialog") == []), self.misspelt(".dialog"))
        self.assertEqual(field.get_attribute("value"), "zorbl plans")
        self.wait_css(".dialog input").send_keys(Keys.ENTER)
        self.wait_gone(".dialog-backdrop")
        self.tree_row("Start here").click()
        self.assertTrue(self.wait_until(lambda: "zorbl" in self.settings_file().get("app", {}).get("customDictionaryWords", []), 15),
                        self.settings_file().get("app", {}).get("customDictionaryWords"))

    def test_the_spelling_languages_are_chosen_in_settings(self):
        self.tree_row("Start here").click()
        self.new_note("bonjour weather", "x")
        self.assertTrue(self.wait_until(lambda: self.misspelt(".editor-frame") == ["bonjour"], 15), self.misspelt(".editor-frame"))
        self.keys(Keys.F4)
        languages = self.wait_css('[data-feature="spelling-languages"]')
        # Brought into view vertically only: the settings page is wider than this window.
        self.driver.execute_script("arguments[0].scrollIntoView(); for (let p = arguments[0].parentElement; p; p = p.parentElement) p.scrollLeft = 0;", languages)
        self.assertTrue(self.wait_until(lambda: len(self.all("[data-lang]")) == 24), len(self.all("[data-lang]")))
        checked = [e.get_attribute("data-lang") for e in self.all("[data-lang]") if e.find_element(By.CSS_SELECTOR, "input").is_selected()]
        self.assertEqual(sorted(checked), ["ar", "en-US"])
        self.assertEqual(self.text(self.css('[data-lang="fr"]')), "French")
        self.shot("settings-spelling-languages-dark-en.png")
        self.css('[data-lang="fr"] input').click()
        self.css('[data-lang="en-US"] input').click()
        self.assertTrue(self.wait_until(lambda: self.css('[data-lang="fr"] input').is_selected()
                                        and not self.css('[data-lang="en-US"] input').is_selected()))
        # Back in the note, its title is checked in French and Arabic now.
        self.keys(Keys.F4)
        self.ctrl("w")
        self.note_row("bonjour weather").click()
        self.assertTrue(self.wait_until(lambda: self.misspelt(".editor-frame") == ["weather"], 15), self.misspelt(".editor-frame"))
        # The choice lasts for this run only: settings.json has no entry for it.
        self.assertTrue(self.wait_until(lambda: self.settings_file().get("app")))
        self.assertNotIn("spellcheckLanguages", self.settings_file()["app"])

    def test_a_dropped_wide_picture_is_stored_and_shown_at_most_720_px_wide(self):
        from test_shell import window_geometry
        drag = os.environ.get("TOVRIN_DRAG_FILES", "")
        if not drag:
            self.skipTest("TOVRIN_DRAG_FILES does not name the drag helper")
        picture = os.path.join(self.home.path, "Wide.png")
        with open(picture, "wb") as f:
            f.write(png(1000, 20))
        body = self.new_note("wide picture", "above")
        x, y, _, _ = window_geometry("Tovrin")
        rect = body.rect
        result = subprocess.run([drag, str(x + int(rect["x"] + rect["width"] / 2)), str(y + int(rect["y"] + rect["height"] / 2)), picture],
                                env=self.home.env(), capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        note = self.wait_file(lambda p, text: p.endswith("wide picture.md") and "<img" in text, 15)
        img = re.search(r"<img[^>]*>", self.read(note)).group(0)
        for attribute in ('width="720"', 'data-iw="1000"', 'data-ih="20"'):
            self.assertIn(attribute, img)
        shown = self.wait_until(lambda: self.driver.execute_script(
            "const img = document.querySelector('.note-document .be-image img');"
            "return img && img.complete && img.naturalWidth ? [img.getAttribute('width'), img.naturalWidth, img.getBoundingClientRect().width,"
            " img.parentElement.clientWidth] : null"))
        self.assertTrue(shown, "the picture is not shown")
        width, natural, drawn, column = shown
        self.assertEqual((width, natural), ("720", 1000))
        self.assertAlmostEqual(drawn, min(720, column), delta=1)
