"""Daily backups in the real application: a backup made from the settings, and a note missing from the
notes folder brought back from it, checked on the screen and in the files."""
import os

from selenium.webdriver.common.by import By

from support import harness
from support.ui_driver import UiTest, save_page_screenshot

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
        self.assertIn("This note will be put back", body)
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
