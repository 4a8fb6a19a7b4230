"""Find in all notes and the quick notes' filter in the real application: notes written to the
notes folder before the start are found by words of their text, and opened from the results."""
import json
import os
import re

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from support.ui_driver import SharedUiTest, library_note, one_notebook_library

SHOTS = os.environ.get("TOVRIN_SHOTS", "")
DAY = "2026-01-31"
CREATED = 1769847300000
NOTES = [
    # id, section, title, body
    ("n-garden", "s-plans", "Garden", "<p>Plant the tomatoes near the fence</p>"),
    ("n-trip", "s-plans", "Trip", "<p>Book the train for Tuesday</p>"),
    ("n-report", "s-ideas", "Report", "<p>كَتَبَ المدير التقرير</p>"),
    # as another program may write a note: a style, numbered entities, a block inside a block
    ("n-menu", "s-menus", "Menu", "<style>p{color:red}</style><p>caf&#233;&#x2014;soup</p><div>fresh<div>bread</div></div>"),
]
SECTIONS = {"s-plans": "Plans", "s-ideas": "Ideas", "s-menus": "Menus"}


def library_index():
    sections = [(section_id, name, [library_note(i, title, f"Work/{name}/{DAY}/{title}.md", CREATED, CREATED + n)
                                    for n, (i, section, title, _) in enumerate(NOTES) if section == section_id])
                for section_id, name in SECTIONS.items()]
    return one_notebook_library("nb-work", "Work", sections, CREATED)


class SearchTest(SharedUiTest):
    @classmethod
    def prepare_home(cls, home):
        root = os.path.join(home.path, "Documents", "Tovrin")
        for _, section, title, body in NOTES:
            folder = os.path.join(root, "Work", SECTIONS[section], DAY)
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, f"{title}.md"), "w", encoding="utf-8") as f:
                f.write(body)
        with open(os.path.join(root, "library.json"), "w", encoding="utf-8") as f:
            json.dump(library_index(), f)

    def setUp(self):
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 20), "the notes were never read")
        self.wait_until(lambda: self.all(".tree-row"))
        self.reset_look()

    def tearDown(self):
        if self.all(".search-panel"):
            self.keys(Keys.ESCAPE)
        # Until it is gone, its backdrop takes the next case's clicks.
        self.wait_gone(".dialog-backdrop")

    def shot(self, name):
        if SHOTS:
            # Scrolling a choice into view may have moved the frame sideways; a user's view is not.
            self.driver.execute_script("for (const el of [document.scrollingElement, ...document.querySelectorAll('*')]) if (el && el.scrollLeft) el.scrollLeft = 0;")
            self.driver.save_screenshot(os.path.join(SHOTS, name))

    def pick(self, selector):
        choice = self.wait_css(selector)
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", choice)
        choice.click()

    def open_search(self):
        self.chord(Keys.CONTROL, Keys.SHIFT, "f")
        return self.wait_css(".search-panel .search-input")

    def search(self, words):
        field = self.open_search()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(Keys.BACKSPACE)
        field.send_keys(words)
        self.assertTrue(self.wait_until(lambda: self.css(".search-status").get_attribute("data-waiting") == "false"))

    def results(self):
        return [{"id": r.get_attribute("data-note-id"),
                 "title": self.text(r.find_element(By.CSS_SELECTOR, ".search-result-title")),
                 "place": self.text(r.find_element(By.CSS_SELECTOR, ".search-result-place")),
                 "marked": [self.text(m) for m in r.find_elements(By.CSS_SELECTOR, "mark")]}
                for r in self.all(".search-result")]

    def choose_scope(self, scope):
        self.css(f'.search-panel [data-scope="{scope}"]').click()
        self.assertTrue(self.wait_until(lambda: self.css(f'[data-scope="{scope}"]').get_attribute("aria-checked") == "true"))

    def test_a_word_of_a_notes_text_finds_it_and_enter_opens_it(self):
        files_before = {p: self.read(p) for p in self.note_files()}
        self.assertEqual(len(files_before), 4, files_before)
        self.open_search()
        self.choose_scope("all")
        self.search("TOMATOES")
        self.assertEqual(self.results(), [{"id": "n-garden", "title": "Garden", "place": "Work / Plans", "marked": ["tomatoes"]}])
        self.shot("search-dark-en.png")

        # Two notes hold both words; the arrow picks the second, Enter opens it.
        self.search("the book")
        self.assertEqual([r["id"] for r in self.results()], ["n-trip"])
        self.search("the")
        found = self.results()
        self.assertEqual(sorted(r["id"] for r in found), ["n-garden", "n-trip"])
        self.keys(Keys.ARROW_DOWN)
        self.assertEqual(self.css(".search-result.selected").get_attribute("data-note-id"), found[1]["id"])
        self.keys(Keys.ENTER)
        self.wait_gone(".search-panel")
        opened = found[1]["title"]
        self.assertTrue(self.wait_until(lambda: [f for f in self.all("input.note-title") if f.get_attribute("value") == opened]), opened)
        self.wait_css('.note-body[data-ready="true"]')
        # The opened note's find bar shows the words.
        self.assertEqual(self.wait_css(".find-input").get_attribute("value"), "the")
        self.assertTrue(self.wait_until(lambda: re.match(r"^1 of [1-9]\d* match", self.text(self.css(".find-status")))),
                        self.text(self.css(".find-status")))
        self.keys(Keys.ESCAPE)

        # Opening a note from the results leaves every file as it was.
        self.assertEqual({p: self.read(p) for p in self.note_files()}, files_before)

        # The search is remembered and offered again.
        self.open_search()
        field = self.css(".search-input")
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(Keys.BACKSPACE)
        self.assertEqual([b.get_attribute("data-history") for b in self.all(".search-history .choice")], ["the"])
        stored = self.driver.execute_script("return localStorage.getItem('pemro.search-input-history.find-all-notes')")
        self.assertEqual(json.loads(stored), ["the"])

        # Arabic text is found with or without its marks.
        self.search("كتب")
        self.assertEqual([(r["id"], r["marked"]) for r in self.results()], [("n-report", ["كَتَبَ"])])
        self.search("nothing like this")
        self.assertEqual(self.results(), [])
        self.assertEqual(self.text(self.css(".search-status")), "No note holds these words")

    def test_a_notes_text_reads_alike_in_the_note_list_and_in_find(self):
        shown = "caf\u00e9\u2014soup fresh bread"
        self.tree_row("Menus").click()
        preview = self.note_row("Menu").find_element(By.CSS_SELECTOR, ".note-row-preview")
        self.assertTrue(self.wait_until(lambda: self.text(preview) == shown), self.text(preview))
        self.open_search()
        self.choose_scope("all")
        self.search("bread")
        self.assertEqual([(r["id"], r["marked"]) for r in self.results()], [("n-menu", ["bread"])])
        self.assertEqual(self.text(self.css(".search-result-snippet")), shown)
        self.keys(Keys.ESCAPE)
        self.wait_gone(".search-panel")

    def test_the_scope_starts_at_the_section_and_the_last_choice_is_kept_across_a_restart(self):
        # The cases before this one chose a scope: this one starts as a first run does.
        self.driver.execute_script("localStorage.removeItem('pemro.notebookOverview.searchScope')")
        self.tree_row("Ideas").click()
        self.open_search()
        self.assertEqual(self.css('[data-scope="section"]').get_attribute("aria-checked"), "true")
        self.search("the")
        self.assertEqual(self.results(), [])
        self.search("التقرير")
        self.assertEqual([r["id"] for r in self.results()], ["n-report"])
        self.choose_scope("all")
        self.keys(Keys.ESCAPE)
        self.wait_gone(".search-panel")

        # The scope chosen last holds for the next search, here and after a restart.
        for restarted in (False, True):
            if restarted:
                self.restart()
                self.setUp()
                self.tree_row("Ideas").click()
            self.search("TOMATOES")
            self.assertEqual(self.css('[data-scope="all"]').get_attribute("aria-checked"), "true")
            self.assertEqual([r["id"] for r in self.results()], ["n-garden"])
            self.keys(Keys.ESCAPE)
            self.wait_gone(".search-panel")
        self.assertEqual(self.driver.execute_script(
            "return localStorage.getItem('pemro.notebookOverview.searchScope')"), "all")

    def test_ctrl_f_filters_the_quick_notes(self):
        self.css('[data-nav="quick"]').click()
        quick_texts = self.quick_note_texts
        for text in ("buy bread", "call the bank"):
            self.wait_css('[data-action="new-quick-note"]').click()
            # The new note's editor, empty and focused, takes the place of the last one's.
            self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
                "const e = document.activeElement; return !!e && e.matches('textarea.quick-editor') && e.value === ''")),
                "the new quick note's editor has not taken the focus")
            self.keys(text)
            self.assertTrue(self.wait_until(lambda: any(text in t for t in quick_texts())), quick_texts())
        self.ctrl("f")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return document.activeElement && document.activeElement.hasAttribute('data-quick-filter')")))
        self.keys("BANK")
        titles = lambda: [self.text(r.find_element(By.CSS_SELECTOR, ".note-row-title")) for r in self.all(".quick-list .note-row")]
        self.assertTrue(self.wait_until(lambda: titles() == ["call the bank"]), titles())
        self.shot("quick-notes-filter-dark-en.png")
        self.keys(Keys.BACKSPACE * 4, "nothing")
        self.assertTrue(self.wait_until(lambda: titles() == []), titles())
        self.assertTrue(self.all(".quick-list .empty-hint"))
        # Filtering changes no quick note.
        self.assertTrue(any("buy bread" in t for t in quick_texts()) and any("call the bank" in t for t in quick_texts()), quick_texts())
        self.css('[data-nav="quick"]').click()  # back to the library
        self.wait_gone(".quick-notes")

    def test_the_search_speaks_arabic_right_to_left(self):
        self.keys(Keys.F4)
        self.pick('[data-pref="theme"] [data-value="light"]')
        self.open_search()
        self.choose_scope("all")
        self.search("tomatoes")
        self.assertEqual([r["id"] for r in self.results()], ["n-garden"])
        self.shot("search-light-en.png")
        self.keys(Keys.ESCAPE)
        self.wait_gone(".search-panel")

        self.pick('[data-pref="theme"] [data-value="dark"]')
        self.pick('[data-pref="language"] [data-value="ar"]')
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "rtl"))
        self.search("tomatoes")
        panel = self.css(".search-panel")
        self.assertEqual(self.driver.execute_script("return getComputedStyle(arguments[0]).direction", panel), "rtl")
        self.assertEqual(self.text(self.css('[data-scope="all"]')), "كل الملاحظات")
        self.assertEqual(self.text(self.css(".search-status")), "ملاحظة واحدة")
        # The notebook and section sit at the row's start, which is now its right edge.
        row = self.css(".search-result")
        title = row.find_element(By.CSS_SELECTOR, ".search-result-title")
        place = row.find_element(By.CSS_SELECTOR, ".search-result-place")
        self.assertGreater(title.rect["x"], place.rect["x"])
        self.shot("search-dark-ar.png")
        self.keys(Keys.ESCAPE)
        self.wait_gone(".search-panel")
        self.pick('[data-pref="language"] [data-value="en"]')
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "ltr"))

    def test_an_untitled_note_whose_first_line_is_cut_inside_an_emoji_is_found_and_indexed(self):
        # An untitled note is titled by its first line cut at 100: here the cut falls inside the emoji,
        # whose lone half the core refuses in every batch of titles and in the library index.
        letters = "a" * 99
        self.tree_row("Plans").click()
        self.ctrl("n")
        self.assertTrue(self.wait_until(lambda: [f for f in self.all("input.note-title") if f.get_attribute("value") == "Untitled"]))
        self.wait_css('.note-body[data-ready="true"] [contenteditable="true"]').click()
        self.paste(f"<p>{letters}\U0001F600 lighthouse keeper</p>")
        self.assertTrue(self.wait_until(lambda: [f for f in self.all("input.note-title") if f.get_attribute("value") == letters]))
        self.wait_file(lambda p, text: "\U0001F600 lighthouse keeper" in text)

        def indexed():
            index = self.stored("library.json") or {}
            return [n for b in index.get("notebooks", []) for s in b.get("sections", []) for n in s.get("notes", [])
                    if n.get("title") == letters]
        self.assertTrue(self.wait_until(indexed, 20), "library.json never took the note's title")

        # Find in all notes answers for that note and for the others searched beside it.
        self.open_search()
        self.choose_scope("all")
        self.search("lighthouse")
        self.assertEqual([(r["id"], r["title"], r["marked"]) for r in self.results()],
                         [(indexed()[0]["id"], letters, ["lighthouse"])])
        self.search("tomatoes")
        self.assertEqual([r["id"] for r in self.results()], ["n-garden"])
        self.keys(Keys.ESCAPE)
        self.wait_gone(".search-panel")

    def test_words_typed_into_a_note_are_found_there_and_in_its_file(self):
        # Last of the class by name: it changes a note that the cases before it search.
        self.tree_row("Plans").click()
        self.note_row("Trip").click()
        self.new_line("zeppelin ride")
        # Found at once through the open note's text, whether or not it is saved yet.
        self.search("ZEPPELIN")
        self.assertEqual([(r["id"], r["marked"]) for r in self.results()], [("n-trip", ["zeppelin"])])
        self.keys(Keys.ESCAPE)
        self.wait_gone(".search-panel")
        self.assertIn("Book the train for Tuesday", self.read(self.note_file("Trip", "zeppelin ride")))

        # Closed, the note is found through its file, with the words as the file holds them.
        tab = self.wait_css('[data-tab-note="n-trip"] .tab-close')
        self.driver.execute_script("arguments[0].scrollIntoView({inline: 'center'})", tab)
        tab.click()
        self.wait_gone('[data-tab-note="n-trip"]')
        self.search("zeppelin tuesday")
        self.assertEqual([(r["id"], r["marked"]) for r in self.results()], [("n-trip", ["zeppelin"])])
        # Words that follow each other in the note are marked as one phrase, across the line break.
        self.search("tuesday zeppelin")
        self.assertEqual([(r["id"], r["marked"]) for r in self.results()], [("n-trip", ["Tuesday zeppelin"])])
        self.keys(Keys.ESCAPE)
        self.wait_gone(".search-panel")
