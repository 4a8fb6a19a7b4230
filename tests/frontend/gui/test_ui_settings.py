"""The settings of text styles, bullets, zoom by area and quick-note placement, end to end: each
preference changed on screen takes effect, is in settings.json and survives a restart; and the
shortcut actions are named in Arabic."""

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from support import harness
from support.ui_driver import SharedUiTest


class SettingsScreenTest(SharedUiTest):
    """One start of the application for the suite; the restart inside the first case is its own."""

    def open_settings(self):
        self.keys(Keys.F4)
        self.wait_css(".settings")

    def style_row(self, key):
        return self.wait_css(f'[data-text-style="{key}"]')

    def choose(self, element, value):
        Select(element).select_by_value(value)

    def computed(self, selector, prop):
        return self.driver.execute_script(
            "const e = document.querySelector(arguments[0]); return e && getComputedStyle(e)[arguments[1]];", selector, prop)

    def drawn_explorer_width(self):
        # WebKit reports a zoomed box in its own unzoomed size; the columns beside it show how wide it is drawn.
        nav = self.css(".nav").rect
        return self.css(".main-area").rect["x"] - (nav["x"] + nav["width"])

    def open_fixture_note(self):
        """A note holding a paragraph and a fifth-level heading, made through the data layer."""
        return harness.run_async(self.driver, """
            const data = await window.__tovrinDataReady;
            const s = data.state();
            const notebook = s.notebooks[0];
            const note = await data.createNote(notebook.id, notebook.folders[0].id);
            await data.updateNoteContent(note.id, '<p>Body text</p><h5>Small heading</h5>');
            return note.id;""")["ok"]

    def test_preferences_take_effect_are_saved_and_survive_a_restart(self):
        self.open_settings()
        # Text styles: the paragraph always applies; a heading applies once turned on.
        paragraph = self.style_row("paragraph")
        self.choose(paragraph.find_element(By.CSS_SELECTOR, '[data-field="size"]'), "20")
        paragraph.find_element(By.CSS_SELECTOR, '[data-field="color"] [data-value="#c2703d"]').click()
        h5 = self.style_row("h5")
        self.assertFalse(h5.find_element(By.CSS_SELECTOR, '[data-field="size"]').is_enabled(), "an unused style is locked")
        h5.find_element(By.CSS_SELECTOR, '[data-field="enabled"]').click()
        self.choose(h5.find_element(By.CSS_SELECTOR, '[data-field="size"]'), "28")
        self.wait_setting(lambda s: s["app"]["textStyles"]["paragraph"],
                          {"enabled": True, "font": "", "size": 20, "weight": None, "color": "#c2703d"})
        self.wait_setting(lambda s: (s["app"]["textStyles"]["h5"]["enabled"], s["app"]["textStyles"]["h5"]["size"]), (True, 28))

        # Bullets: keys for the arrow preset, refused while another action has them.
        arrow = self.wait_css('[data-bullet-preset="arrow"]')
        arrow.find_element(By.CSS_SELECTOR, ".kbd-button").click()
        self.wait_css("[data-recording-shortcut]")
        self.ctrl("n")
        self.assertIn("New note", self.text(self.wait_css('[data-bullet-preset="arrow"] .shortcut-clash')))
        self.css('[data-bullet-preset="arrow"] .kbd-button').click()
        self.wait_css("[data-recording-shortcut]")
        self.chord(Keys.CONTROL, Keys.ALT, "8")
        self.wait_setting(lambda s: [p.get("shortcut") for p in s["app"]["bulletPresets"] if p["id"] == "arrow"], [["Ctrl", "Alt", "8"]])

        # The styles and a preset's keys in a note, and the file the note is written to.
        note_id = self.open_fixture_note()
        self.wait_css(f'.note-row[data-note-id="{note_id}"]').click()
        self.assertTrue(self.wait_until(lambda: self.all(f'.editor-frame[data-note-id="{note_id}"] .note-body[data-ready="true"]'), 15))
        self.assertEqual(self.computed(".note-document .be-paragraph", "fontSize"), "20px")
        self.assertEqual(self.computed(".note-document .be-paragraph", "color"), "rgb(194, 112, 61)")
        self.assertEqual(self.computed(".note-document h5", "fontSize"), "28px")
        paragraph_text = [e for e in self.all(".note-document .be-paragraph") if self.text(e) == "Body text"][0]
        ActionChains(self.driver).click(paragraph_text).send_keys(Keys.END).perform()
        self.chord(Keys.CONTROL, Keys.ALT, "8")
        bullet = self.wait_css('.note-document .be-bullet[data-marker="▸"]')
        self.assertEqual(self.text(bullet), "Body text")
        self.wait_file(lambda path, text: 'data-bullet="▸"' in text and "Body text" in text)
        # The note's menu offers every preset.
        self.context_menu(bullet, "▪  Bullet: Square")
        self.wait_css('.note-document .be-bullet[data-marker="▪"]')
        self.wait_file(lambda path, text: 'data-bullet="▪"' in text and "Body text" in text)

        self.open_settings()
        # Zoom by area and where quick notes open.
        explorer_width = self.css(".explorer").rect["width"]
        self.choose(self.css('[data-zoom-area="explorer"]'), "150")
        self.assertTrue(self.wait_until(lambda: abs(self.drawn_explorer_width() - explorer_width * 1.5) < 2),
                        (explorer_width, self.drawn_explorer_width()))
        self.wait_setting(lambda s: s["app"]["interfaceScale"]["explorer"], 150)
        self.css('[data-quick-pref="placement"] [data-value="footer"]').click()
        self.wait_setting(lambda s: s["quickNotes"]["appearance"]["placement"], "footer")

        # Quick notes open in the footer, under the work and across the window.
        self.css('[data-nav="quick"]').click()
        footer = self.wait_css('.panel-dock[data-dock="footer"]')
        width = self.driver.execute_script("return window.innerWidth")
        height = self.driver.execute_script("return window.innerHeight")
        self.assertGreater(footer.rect["y"], height / 3)
        self.assertGreater(footer.rect["width"], width * 0.95)
        self.assertTrue(self.all(".main-area"), "the note area stays")
        self.css('[data-action="close-dock"]').click()
        self.wait_gone(".panel-dock")

        # Everything holds after a restart.
        self.restart()
        self.open_settings()
        self.assertEqual(Select(self.style_row("paragraph").find_element(By.CSS_SELECTOR, '[data-field="size"]')).first_selected_option.get_attribute("value"), "20")
        self.assertEqual(self.text(self.css('[data-bullet-preset="arrow"] .kbd-button')), "Ctrl+Alt+8")
        self.assertEqual(self.css('[data-zoom-area="explorer"]').get_attribute("value"), "150")
        self.assertAlmostEqual(self.drawn_explorer_width(), explorer_width * 1.5, delta=2)
        self.assertEqual(self.css('[data-quick-pref="placement"] [data-value="footer"]').get_attribute("aria-checked"), "true")

        # Back to floating: the panel sits over the work, not across it.
        self.css('[data-quick-pref="placement"] [data-value="floating"]').click()
        self.css('[data-nav="quick"]').click()
        floating = self.wait_css('.panel-dock[data-dock="floating"]')
        self.assertLess(floating.rect["width"], self.driver.execute_script("return window.innerWidth") * 0.9)
        self.assertEqual(self.driver.execute_script("return getComputedStyle(arguments[0]).position", floating), "absolute")
        self.wait_setting(lambda s: s["quickNotes"]["appearance"]["placement"], "floating")
        self.css('[data-action="close-dock"]').click()

        # The calendar has a placement of its own.
        self.css('[data-quick-pref="calendarPlacement"] [data-value="footer"]').click()
        self.css('[data-nav="calendar"]').click()
        self.wait_css('.panel-dock[data-dock="footer"][data-panel="calendar"] .calendar')
        self.wait_setting(lambda s: s["quickNotes"]["appearance"]["calendarPlacement"], "footer")
        self.css('[data-action="close-dock"]').click()

    def test_zoom_keys_change_the_area_under_the_pointer(self):
        self.open_settings()
        self.css('[data-pref="interfaceZoomMode"] [data-value="editor"]').click()
        before = self.settings_file().get("app", {}).get("appScale", 100)
        ActionChains(self.driver).move_to_element(self.css('[data-nav="settings"]')).perform()
        self.ctrl("=")
        self.ctrl("=")
        self.wait_setting(lambda s: s["app"]["interfaceScale"]["notebookList"], 110)
        self.assertEqual(self.css('[data-zoom-area="notebookList"]').get_attribute("value"), "110")
        self.assertEqual(self.settings_file()["app"]["appScale"], before, "the window's own zoom stays")
        self.ctrl("0")
        self.wait_setting(lambda s: s["app"]["interfaceScale"]["notebookList"], 100)
        self.css('[data-pref="interfaceZoomMode"] [data-value="app"]').click()

    def test_a_bullet_of_ones_own_is_added_and_removed(self):
        self.open_settings()
        self.css('[data-action="add-bullet"]').click()
        self.answer_prompt("=")
        row = self.wait_css('[data-bullet-preset^="bullet-"]')
        preset_id = row.get_attribute("data-bullet-preset")
        self.assertEqual(self.text(row.find_element(By.CSS_SELECTOR, ".bullet-glyph")), "=")
        self.wait_setting(lambda s: [(p["id"], p["glyph"]) for p in s["app"]["bulletPresets"]][-1], (preset_id, "="))
        row.find_element(By.CSS_SELECTOR, '[data-action="remove-bullet"]').click()
        self.wait_gone(f'[data-bullet-preset="{preset_id}"]')
        self.wait_setting(lambda s: [p["id"] for p in s["app"]["bulletPresets"]], ["circle", "square", "arrow", "dash", "alpha", "star"])

    def test_shortcut_actions_are_named_in_arabic(self):
        self.open_settings()
        self.wait_css('[data-pref="language"] [data-value="ar"]').click()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "rtl"))
        names = {row.get_attribute("data-shortcut"): self.text(row.find_element(By.CSS_SELECTOR, ".settings-label"))
                 for row in self.all("[data-shortcut]")}
        self.assertEqual((names["new-note"], names["open-settings"], names["zoom-in"]),
                         ("ملاحظة جديدة", "فتح الإعدادات", "تكبير اللوحة النشطة"))
        self.assertEqual(len(names), 102)
        english = [id for id, name in names.items() if not any("\u0600" <= c <= "\u06ff" for c in name)]
        self.assertEqual(english, [], "every action has its Arabic name")
        self.assertEqual(self.text(self.css('[data-bullet-preset="arrow"] .bullet-name')), "سهم")
        self.css('[data-pref="language"] [data-value="en"]').click()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "ltr"))
