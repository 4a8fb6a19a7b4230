"""The page's features end to end in the real application, checking the screen and the files."""
import os

from selenium.webdriver.common.by import By

import harness
from ui_driver import UiTest, save_page_screenshot

SHOTS = os.environ.get("TOVRIN_SHOTS", "")


class BackupsTest(UiTest):
    def open_backups(self):
        self.wait_css('[data-nav="settings"]').click()
        panel = self.wait_css('[data-feature="backups"]')
        self.driver.execute_script("arguments[0].scrollIntoView()", panel)
        return panel

    def notice(self, title):
        return self.wait_until(lambda: [n for n in self.all(".toast[data-notice]") if title in self.text(n)])

    def test_back_up_now_then_restore_a_deleted_note(self):
        note = self.wait_file(lambda p, text: p.endswith(".md"))
        original = self.read(note)
        self.open_backups()
        self.assertEqual(self.css("[data-backup-day]").get_attribute("data-backup-day"), "")
        self.css('[data-action="back-up-now"]').click()
        self.assertTrue(self.notice("Notes backed up"), "no backup notice")
        day = self.wait_until(lambda: self.css("[data-backup-day]").get_attribute("data-backup-day"))
        self.assertRegex(day, r"^\d{4}-\d\d-\d\d$")
        self.assertIn("Last backup:", self.text(self.css("[data-backup-day]")))
        folder = self.invoke("note_backups_folder")["ok"]
        self.assertIn(folder, self.text(self.css('[data-feature="backups"]')))
        self.assertEqual(open(os.path.join(folder, day, note), encoding="utf-8").read(), original)
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, "backups-panel.png"))

        # The note's file goes away while Tovrin is closed; the panel puts it back from the copy.
        harness.quit_app(self.driver)
        os.remove(os.path.join(self.notes_root(), note))
        self.driver = harness.start_app(self.home)
        notice = self.wait_css('[data-feature="missing-notes"]', 15)
        self.assertEqual(self.text(notice.find_element(By.CSS_SELECTOR, ".dialog-title")), "A note is missing")
        self.assertEqual(self.css("[data-missing-text]").get_attribute("data-missing-text"), "missingAvailable")
        notice.find_element(By.XPATH, './/button[text()="Not now"]').click()
        self.wait_gone('[data-feature="missing-notes"]')
        self.open_backups()
        restore = self.wait_until(lambda: self.css('[data-action="restore-missing"]').is_enabled() and self.css('[data-action="restore-missing"]'))
        restore.click()
        body = self.text(self.wait_css(".dialog-body"))
        self.assertIn("These 1 notes will be put back", body)
        self.driver.execute_script("window.beforeRestore = true")
        self.css(".dialog-actions .primary").click()
        self.assertTrue(self.notice("Notes restored"), "no restore notice")
        self.wait_file(lambda p, text: p == note and text == original)
        # The page reloads and reads the texts again, so nothing is missing any more.
        self.assertTrue(self.wait_until(lambda: not self.driver.execute_script("return window.beforeRestore === true"), 15))
        harness.wait_for_mount(self.driver)
        self.open_backups()
        self.wait_until(lambda: self.css('[data-action="restore-missing"]').is_enabled())
        self.css('[data-action="restore-missing"]').click()
        self.assertTrue(self.notice("No notes were missing, so nothing was changed."))


def small_png():
    """A 3x2 red PNG."""
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"\xff\x00\x00" * 3 for _ in range(2))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 3, 2, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class EditorServicesTest(UiTest):
    def misspelt(self):
        return [self.text(e) for e in self.all(".note-document .be-misspelled")]

    def test_a_misspelt_word_is_underlined_and_a_suggestion_replaces_it(self):
        self.new_note("spelling", "teh cat met a zorbl")
        self.assertTrue(self.wait_until(lambda: sorted(self.misspelt()) == ["teh", "zorbl"], 15), self.misspelt())
        # Drawn as a wavy red line, not only marked.
        self.assertEqual(self.driver.execute_script(
            "const s = getComputedStyle(document.querySelector('.note-document .be-misspelled'));"
            "return [s.textDecorationLine, s.textDecorationStyle]"), ["underline", "wavy"])
        word = [e for e in self.all(".note-document .be-misspelled") if self.text(e) == "teh"][0]
        self.context_menu_open(word)
        labels = [self.text(i) for i in self.all(".menu .menu-item")]
        self.assertIn("the", labels)
        self.assertIn("Add to dictionary", labels)
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, "spelling-suggestions.png"))
        [i for i in self.all(".menu .menu-item") if self.text(i) == "the"][0].click()
        self.wait_file(lambda p, text: "the cat met a zorbl" in text and "teh" not in text)
        self.assertTrue(self.wait_until(lambda: self.misspelt() == ["zorbl"]), self.misspelt())

        word = [e for e in self.all(".note-document .be-misspelled") if self.text(e) == "zorbl"][0]
        self.context_menu_open(word)
        [i for i in self.all(".menu .menu-item") if self.text(i) == "Add to dictionary"][0].click()
        self.assertTrue(self.wait_until(lambda: self.misspelt() == []), self.misspelt())
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return JSON.parse(localStorage.getItem('vestimor-storage')).state.customDictionaryWords") == ["zorbl"]))

    def context_menu_open(self, element):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).context_click(element).perform()
        self.wait_css(".menu .menu-item")

    def test_a_picture_dropped_from_the_desktop_is_stored_and_shown(self):
        import subprocess
        from test_plugins import window_geometry
        drag = os.environ.get("TOVRIN_DRAG_FILES", "")
        if not drag:
            self.skipTest("TOVRIN_DRAG_FILES does not name the drag helper")
        png = small_png()
        picture = os.path.join(self.home.path, "Red Dot.PNG")
        text = os.path.join(self.home.path, "readme.txt")
        with open(picture, "wb") as f:
            f.write(png)
        with open(text, "w") as f:
            f.write("not a picture")
        body = self.new_note("picture", "below")
        x, y, _, _ = window_geometry("Tovrin")
        rect = body.rect
        result = subprocess.run([drag, str(x + int(rect["x"] + rect["width"] / 2)), str(y + int(rect["y"] + rect["height"] / 2)), picture, text],
                                env=self.home.env(), capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        assets = os.path.join(self.notes_root(), ".assets")
        stored = self.wait_until(lambda: os.path.isdir(assets) and os.listdir(assets))
        self.assertTrue(stored, "the picture was not stored")
        self.assertEqual(len(stored), 1, "only the picture is stored")
        with open(os.path.join(assets, stored[0]), "rb") as f:
            self.assertEqual(f.read(), png)
        self.wait_file(lambda p, text: p.endswith("picture.md") and f"asset://{stored[0]}" in text)
        shown = self.wait_until(lambda: self.driver.execute_script(
            "const img = document.querySelector('.note-document img'); return img && img.complete && img.naturalWidth"))
        self.assertEqual(shown, 3)
