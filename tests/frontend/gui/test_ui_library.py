"""Tags, notebook colours, the note list's cards and Home's arrangement in the real application:
each flow checks the screen and what library.json and settings.json hold afterwards."""

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from support.ui_driver import SharedUiTest


class LibraryUiTest(SharedUiTest):
    def wait_stored(self, name, predicate, timeout=15):
        """The file's JSON once predicate holds for it (the page writes it 3 s after a change)."""
        found = self.wait_until(lambda: (lambda data: data if data and predicate(data) else None)(self.stored(name)), timeout)
        self.assertTrue(found, f"{name} never matched: {self.stored(name)}")
        return found

    @staticmethod
    def index_notes(index):
        return {n["title"]: n for nb in index["notebooks"] for s in nb["sections"] for n in s["notes"]}

    def go_to_section(self, name):
        self.tree_row(name).click()
        self.wait_until(lambda: self.text(self.css(".explorer-section")) == name)

    def tag_row(self, name):
        rows = [r for r in self.all(".tag-row") if self.text(r.find_element(By.CSS_SELECTOR, ".row-label")) == name]
        return rows[0] if rows else None

    def test_tag_a_note_filter_by_the_tag_rename_and_remove_it(self):
        self.new_notebook("tagged")
        self.new_note("alpha", "first tagged note")
        self.wait_file(lambda p, text: p.endswith("/alpha.md") and "first tagged note" in text)

        self.css('[data-action="add-tag"]').click()
        field = self.wait_css("[data-tag-input]")
        field.send_keys("projects")
        self.assertIn("projects", self.text(self.wait_css('.tag-choice[data-choice="create"]')))
        field.send_keys(Keys.ENTER)
        chip = self.wait_css(".tag-bar .tag-chip")
        self.assertEqual(self.text(chip.find_element(By.CSS_SELECTOR, ".tag-name")), "projects")
        field.send_keys(Keys.ESCAPE)
        self.wait_gone("[data-tag-input]")

        index = self.wait_stored("library.json", lambda d: any(t["name"] == "projects" for t in d["tags"])
                                 and self.index_notes(d).get("alpha", {}).get("tagIds"))
        [tag] = [t for t in index["tags"] if t["name"] == "projects"]
        self.assertEqual(self.index_notes(index)["alpha"]["tagIds"], [tag["id"]])
        # The note's own file stays its text only.
        self.assertNotIn("projects", self.read(self.wait_file(lambda p, text: p.endswith("/alpha.md"))))

        # A second note without the tag stays out of the tag's list.
        self.new_note("beta", "untagged")
        self.wait_file(lambda p, text: p.endswith("/beta.md") and "untagged" in text)
        self.assertEqual(self.text(self.note_row("alpha").find_element(By.CSS_SELECTOR, ".tag-name")), "projects")
        self.assertIsNotNone(self.wait_until(lambda: self.tag_row("projects")))
        self.tag_row("projects").click()
        self.assertTrue(self.wait_until(lambda: self.text(self.css(".explorer-section")) == "projects"))
        titles = [self.text(r.find_element(By.CSS_SELECTOR, ".note-row-title")) for r in self.all(".note-list .note-row")]
        self.assertEqual(titles, ["alpha"])
        self.assertEqual(self.text(self.css(".note-list .note-row-place")), "tagged / Notes")

        self.context_menu(self.tag_row("projects"), "Rename tag")
        self.answer_prompt("work")
        self.wait_stored("library.json", lambda d: [t["name"] for t in d["tags"]] == ["work"]
                         and self.index_notes(d)["alpha"].get("tagIds") == [tag["id"]])
        self.assertTrue(self.wait_until(lambda: self.text(self.css(".explorer-section")) == "work"))

        self.context_menu(self.tag_row("work"), "Remove tag")
        self.css(".dialog-actions .primary").click()
        index = self.wait_stored("library.json", lambda d: d["tags"] == [])
        self.assertNotIn("tagIds", self.index_notes(index)["alpha"])
        self.assertIsNone(self.tag_row("work"))
        self.assertEqual(self.text(self.css(".explorer-section")), "Notes", "the list goes back to the section")

    def test_change_a_notebooks_colour(self):
        self.new_notebook("coloured")
        self.context_menu(self.tree_row("coloured"), "Colour…")
        self.wait_css(".color-dialog")
        self.css('.swatch[data-color="#4fa6a0"]').click()
        self.css('[data-action="apply-colour"]').click()
        self.wait_gone(".color-dialog")
        self.wait_stored("library.json", lambda d: any(nb["name"] == "coloured" and nb.get("color") == "#4fa6a0" for nb in d["notebooks"]))
        swatch = self.tree_row("coloured").find_element(By.CSS_SELECTOR, ".notebook-swatch")
        self.assertRegex(swatch.value_of_css_property("background-color"), r"^rgba?\(79, 166, 160(, 1)?\)$")

        # A colour written by hand is taken only in the #rrggbb form.
        self.context_menu(self.tree_row("coloured"), "Colour…")
        field = self.wait_css("[data-custom-colour]")
        field.send_keys("12ab")  # the field puts the "#" in front itself
        self.assertFalse(self.css('[data-action="apply-colour"]').is_enabled())
        self.assertTrue(self.text(self.css(".field-error")))
        field.send_keys("ef", Keys.ENTER)
        self.wait_gone(".color-dialog")
        self.wait_stored("library.json", lambda d: any(nb["name"] == "coloured" and nb.get("color") == "#12abef" for nb in d["notebooks"]))

    def test_switch_the_note_list_to_cards(self):
        self.new_notebook("cards")
        self.new_note("a note with a name long enough to be cut at the end of its card", "one")
        self.new_note("short", "two")
        self.wait_file(lambda p, text: p.endswith("/short.md") and "two" in text)
        self.css('[data-action="toggle-layout"]').click()
        self.wait_css(".explorer.cards .note-card")
        self.wait_stored("settings.json", lambda d: d["quickNotes"]["libraryLayout"] == "cards")
        cards = self.all(".note-list .note-card")
        self.assertEqual(len(cards), 2)
        self.assertEqual(cards[0].rect["height"], cards[1].rect["height"], "every card has one height")
        title = cards[0].find_element(By.CSS_SELECTOR, ".note-row-title")
        self.assertTrue(self.driver.execute_script("return arguments[0].scrollWidth > arguments[0].clientWidth", title),
                        "the long title is cut, not wrapped")

        self.keys(Keys.F4)
        option = self.wait_css('[data-pref="libraryLayout"] [data-value="cards"]')
        self.assertEqual(option.get_attribute("aria-checked"), "true")
        self.css('[data-pref="libraryLayout"] [data-value="rows"]').click()
        self.wait_stored("settings.json", lambda d: d["quickNotes"]["libraryLayout"] == "rows")
        self.wait_gone(".explorer.cards")

    def choose_menu_item(self, name):
        self.wait_css(".menu")
        items = [i for i in self.all(".menu-item") if self.text(i).lstrip("✓ \u2003") == name]
        self.assertTrue(items, [self.text(i) for i in self.all(".menu-item")])
        label = self.text(items[0])
        items[0].click()
        return label

    def test_line_tags_show_in_the_gutter_and_are_kept_in_the_file(self):
        self.new_notebook("lines")
        document = self.new_note("marked", "first line")
        document.send_keys(Keys.ENTER, "second line")
        path = self.wait_file(lambda p, text: p.endswith("/marked.md") and "second line" in text)

        self.css('[data-action="line-tags"]').click()
        self.assertFalse(self.choose_menu_item("Important").startswith("✓"))
        self.wait_file(lambda p, text: p == path and 'data-pemro-tags="important"' in text and text.count("data-pemro-tags") == 1)
        self.assertIn("second line", self.text(self.wait_css('.be-tag-gutter [data-tag="important"]').find_element(By.XPATH, "../..")))

        # The gutter's own menu shows the tag as set, and choosing it again takes it off.
        self.css(".be-tag-gutter").click()
        self.assertTrue(self.choose_menu_item("Important").startswith("✓"))
        self.wait_file(lambda p, text: p == path and "second line" in text and "data-pemro-tags" not in text)
        self.wait_gone(".be-tag-gutter")

    def test_zz_customise_home_and_restart(self):
        self.css('[data-tab-note="__home__"]').click()
        self.wait_css('[data-action="customise-home"]').click()
        self.wait_css('[data-home-visible="today"]').click()
        self.css('[data-home-visible="recent"]').click()
        # Recent moves to the top (Resume stays where it is, second).
        for _ in range(3):
            self.css('[data-home-order="recent"] [data-move="-1"]').click()
        self.css('[data-home-pref="density"] [data-value="compact"]').click()
        self.css('[data-action="close-customise"]').click()
        self.wait_gone(".home-customise")

        def shown():
            return [s.get_attribute("data-home-section") for s in self.all("[data-home-section]")]
        self.assertEqual(shown(), ["recent", "resume", "goals"])
        settings = self.wait_stored("settings.json", lambda d: d["app"]["homePreferences"]["sectionOrder"][0] == "recent"
                                    and d["app"]["homePreferences"]["density"] == "compact")
        home = settings["app"]["homePreferences"]
        self.assertEqual(home["sectionOrder"], ["recent", "resume", "goals", "today"])
        self.assertEqual((home["visible"]["today"], home["visible"]["recent"]), (False, True))

        self.restart()
        self.css('[data-tab-note="__home__"]').click()
        self.wait_css("[data-home-section]")
        self.assertEqual(shown(), ["recent", "resume", "goals"])
        self.assertIn("compact", self.css(".home").get_attribute("class"))
