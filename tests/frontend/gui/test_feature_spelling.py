"""Spelling in the real application: misspelt words of a note, its title and a name field are underlined,
a suggestion replaces them, added words are kept, and the spelling languages are chosen in the settings.
Checked on the screen and in the files."""
import os
import shutil
import tempfile
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from support.ui_driver import SharedUiTest, save_page_screenshot, save_x_screen, save_x_screens

SHOTS = os.environ.get("TOVRIN_SHOTS", "")


class SpellingTest(SharedUiTest):
    def setUp(self):
        self.reset_look()

    def shot(self, name):
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, name))

    def title_field(self):
        return self.wait_css(".editor-frame input.note-title")

    def misspelt_in_note(self):
        return [self.text(e) for e in self.all(".note-document .be-misspelled")]

    def misspelt(self, scope):
        # Read in one go: the underlines are drawn anew as the text is checked.
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll(arguments[0] + ' .spell-miss'), (e) => e.textContent)", scope)

    def word_menu(self, field, scope):
        """Right-clicks the field on its first underlined word (the underline layer takes no clicks)."""
        offset = self.driver.execute_script("""
            const word = document.querySelector(arguments[0] + ' .spell-miss').getBoundingClientRect();
            const field = arguments[1].getBoundingClientRect();
            return [word.left + word.width / 2 - (field.left + field.width / 2), word.top + word.height / 2 - (field.top + field.height / 2)];""", scope, field)
        ActionChains(self.driver).move_to_element_with_offset(field, int(offset[0]), int(offset[1])).context_click().perform()

    def word_rect(self, scope):
        return self.driver.execute_script("const r = document.querySelector(arguments[0] + ' .spell-miss').getBoundingClientRect();"
                                          "return {x: r.left, y: r.top, width: r.width, height: r.height};", scope)

    def menu_item(self, label):
        items = self.wait_until(lambda: [i for i in self.all(".menu .menu-item") if self.text(i) == label])
        self.assertTrue(items, f"no menu item {label}: {[self.text(i) for i in self.all('.menu .menu-item')]}")
        return items[0]

    def context_menu_open(self, element):
        ActionChains(self.driver).context_click(element).perform()
        self.wait_css(".menu .menu-item")

    def test_a_misspelt_word_is_underlined_and_a_suggestion_replaces_it(self):
        self.new_note("spelling", "teh cat met a zorbl")
        self.assertTrue(self.wait_until(lambda: sorted(self.misspelt_in_note()) == ["teh", "zorbl"], 15), self.misspelt_in_note())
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
        self.assertTrue(self.wait_until(lambda: self.misspelt_in_note() == ["zorbl"]), self.misspelt_in_note())

        word = [e for e in self.all(".note-document .be-misspelled") if self.text(e) == "zorbl"][0]
        self.context_menu_open(word)
        [i for i in self.all(".menu .menu-item") if self.text(i) == "Add to dictionary"][0].click()
        self.assertTrue(self.wait_until(lambda: self.misspelt_in_note() == []), self.misspelt_in_note())
        self.assertTrue(self.wait_until(lambda: "zorbl" in (self.driver.execute_script(
            "return JSON.parse(localStorage.getItem('vestimor-storage')).state.customDictionaryWords") or [])))

    def test_a_misspelt_title_is_underlined_and_a_suggestion_renames_the_note(self):
        self.new_note("teh budget", "numbers")
        title = self.title_field()
        self.assertTrue(self.wait_until(lambda: self.misspelt(".editor-frame") == ["teh"], 15), self.misspelt(".editor-frame"))
        self.assertEqual(self.driver.execute_script(
            "const s = getComputedStyle(document.querySelector('.editor-frame .spell-miss'));"
            "return [s.textDecorationLine, s.textDecorationStyle, s.textDecorationColor]"), ["underline", "wavy", "rgb(217, 83, 79)"])
        self.next_frames()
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
        field.send_keys("plorbix plans")
        self.assertTrue(self.wait_until(lambda: self.misspelt(".dialog") == ["plorbix"], 15), self.misspelt(".dialog"))
        self.word_menu(field, ".dialog")
        self.menu_item("Add to dictionary").click()
        self.assertTrue(self.wait_until(lambda: self.misspelt(".dialog") == []), self.misspelt(".dialog"))
        self.assertEqual(field.get_attribute("value"), "plorbix plans")
        self.wait_css(".dialog input").send_keys(Keys.ENTER)
        self.wait_gone(".dialog-backdrop")
        self.tree_row("Start here").click()
        self.assertTrue(self.wait_until(lambda: "plorbix" in self.settings_file().get("app", {}).get("customDictionaryWords", []), 15),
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
        # Nor is it there after a restart: English is checked again.
        self.restart()
        self.keys(Keys.F4)
        self.assertTrue(self.wait_until(lambda: len(self.all("[data-lang]")) == 24), len(self.all("[data-lang]")))
        checked = [e.get_attribute("data-lang") for e in self.all("[data-lang]") if e.find_element(By.CSS_SELECTOR, "input").is_selected()]
        self.assertEqual(sorted(checked), ["ar", "en-US"])
        self.keys(Keys.F4)
        self.ctrl("w")
        self.wait_gone('[data-feature="spelling-languages"]')


class MissingDictionaryTest(SharedUiTest):
    """The application run with the English and Arabic dictionaries only, as after an install without
    the recommended packages: a ticked language without its dictionary is marked with the package to
    install, and the user is told once that spelling is off for it."""

    @classmethod
    def setUpClass(cls):
        from support import harness
        cls.binary = harness.BINARY
        if not cls.binary or not os.path.exists(cls.binary):
            raise unittest.SkipTest("TOVRIN_BINARY does not name the built application")
        # A copy of the program beside a dictionaries folder of its own (a hard link: same bytes).
        cls.program = tempfile.mkdtemp(prefix="tovrin-dicts-", dir=os.path.dirname(cls.binary))
        os.link(cls.binary, os.path.join(cls.program, "tovrin"))
        source = os.path.join(os.path.dirname(cls.binary), "dictionaries")
        os.makedirs(os.path.join(cls.program, "dictionaries"))
        for name in ("en-US.aff", "en-US.dic", "ar.aff", "ar.dic"):
            os.symlink(os.path.realpath(os.path.join(source, name)), os.path.join(cls.program, "dictionaries", name))
        harness.BINARY = os.path.join(cls.program, "tovrin")
        try:
            super().setUpClass()
        finally:
            harness.BINARY = cls.binary

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            shutil.rmtree(cls.program, ignore_errors=True)

    def test_a_language_without_its_dictionary_is_marked_with_its_package(self):
        self.keys(Keys.F4)
        languages = self.wait_css('[data-feature="spelling-languages"]')
        self.driver.execute_script("arguments[0].scrollIntoView(); for (let p = arguments[0].parentElement; p; p = p.parentElement) p.scrollLeft = 0;", languages)
        self.assertTrue(self.wait_until(lambda: len(self.all("[data-lang]")) == 24), len(self.all("[data-lang]")))
        self.assertEqual(self.all("[data-missing]"), [])
        self.css('[data-lang="de"] input').click()
        marked = self.wait_until(lambda: self.all('[data-lang="de"] .spelling-language-missing'))
        self.assertTrue(marked, "German is not marked")
        self.assertEqual(self.text(marked[0]), "No dictionary: install hunspell-de-de-frami")
        self.assertEqual([e.get_attribute("data-lang") for e in self.all("[data-missing]")], ["de"])
        # Ticking it again says nothing new: the user is told once, in the note's status bar.
        self.css('[data-lang="de"] input').click()
        self.css('[data-lang="de"] input').click()
        self.assertTrue(self.wait_until(lambda: self.all('[data-lang="de"] .spelling-language-missing')))
        save_x_screen("spelling-missing-dictionary-en.png")
        # In Arabic the mark names the same package, kept left to right inside the sentence.
        self.css('[data-pref="language"] [data-value="ar"]').click()
        self.assertTrue(self.wait_until(lambda: "hunspell-de-de-frami" in self.text(self.css('[data-lang="de"] .spelling-language-missing'))
                                        and self.driver.execute_script("return document.documentElement.dir") == "rtl"))
        save_x_screen("spelling-missing-dictionary-ar.png")
        self.css('[data-pref="language"] [data-value="en"]').click()
        self.ctrl("w")
        self.wait_gone('[data-feature="spelling-languages"]')
        # While German stays ticked the note's status bar says once that spelling is off for it,
        # and no notice pops up over the note.
        said = self.wait_until(lambda: self.all(".status-bar [data-spelling-off]"))
        self.assertEqual([self.text(e) for e in said], ["Spelling is off for German: install hunspell-de-de-frami"])
        self.assertEqual(self.all('.toast[data-notice="spellingOffTitle"]'), [])
        save_x_screens(self.driver, "spelling-off-status")
        # Unticked, the status bar stops saying it.
        self.keys(Keys.F4)
        self.wait_css('[data-lang="de"] input').click()
        self.ctrl("w")
        self.wait_gone('[data-feature="spelling-languages"]')
        self.wait_css(".status-bar")
        self.wait_gone(".status-bar [data-spelling-off]")
