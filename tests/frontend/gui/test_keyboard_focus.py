"""Where the keyboard goes, end to end in the real application: keys are sent to whatever has the
focus, as a person's typing is, and the notes folder shows where the text landed."""
from selenium.webdriver.common.keys import Keys

from test_nothing_lost import first_task
from support.ui_driver import SharedUiTest


class KeyboardFocusTest(SharedUiTest):
    def active(self, script):
        return self.driver.execute_script(f"const e = document.activeElement; return {script};")

    def test_ctrl_n_puts_the_caret_in_the_new_notes_title_and_enter_goes_on_into_its_text(self):
        self.new_notebook("kitchen")
        self.ctrl("n")
        self.assertTrue(self.wait_until(lambda: self.active("!!e && e.matches('input.note-title') && e.value === 'Untitled'")),
                        "the new note's title does not have the focus")
        self.keys("groceries", Keys.ENTER)
        self.assertTrue(self.wait_until(lambda: self.active("!!e && !!e.closest('.be-editor')")))
        self.keys("milk and eggs")
        self.wait_file(lambda p, text: p.startswith("kitchen/") and p.endswith("/groceries.md") and "milk and eggs" in text)

    def test_f2_renames_the_focused_section_not_the_open_note(self):
        self.new_notebook("garden")
        self.new_note("seeds", "tomatoes")
        self.wait_file(lambda p, text: p.endswith("seeds.md"))
        self.css(".section-row.active").click()
        self.assertTrue(self.wait_until(lambda: self.active("!!e && !!e.closest('.section-row')")))
        self.keys(Keys.F2)
        self.answer_prompt("beds")
        self.assertTrue(self.wait_until(lambda: [r for r in self.all(".section-row .row-label") if self.text(r) == "beds"]))
        self.assertEqual(self.css(".editor-frame input.note-title").get_attribute("value"), "seeds")
        self.wait_file(lambda p, text: p.startswith("garden/beds/") and p.endswith("/seeds.md"))

    def test_a_new_table_takes_the_typing_and_tab_in_its_last_cell_adds_a_row(self):
        self.new_notebook("budget")
        document = self.new_note("costs", "monthly")
        document.send_keys(Keys.END)
        self.insert("Table")
        self.assertTrue(self.wait_until(lambda: self.active("!!e && e.matches('.be-cell-input')")), "the first cell has no caret")
        for word in ("rent", "900", "food", "300"):
            self.keys(word, Keys.TAB)
        self.assertTrue(self.wait_until(lambda: len(self.all(".be-table .be-cell-input")) == 6), "Tab did not add a row")
        self.assertTrue(self.active("!!e && e.matches('.be-cell-input') && e.dataset.cell === '4'"), "the new row's first cell has no caret")
        self.keys("bus")
        self.wait_file(lambda p, text: p.endswith("costs.md") and all(w in text for w in ("rent", "900", "food", "300", "bus"))
                       and text.count("<tr>") == 3)

    def test_a_task_box_is_ticked_from_the_keyboard(self):
        self.new_notebook("chores")
        document = self.new_note("weekend", "list")
        document.send_keys(Keys.END)
        self.insert("Tasks")
        self.assertTrue(self.wait_until(lambda: self.active("!!e && e.matches('.be-task-title')")), "the new task has no caret")
        self.keys("wash the car")
        self.chord(Keys.SHIFT, Keys.TAB)
        self.assertTrue(self.active("!!e && e.matches('.be-task-check')"), "Shift+Tab does not reach the task's box")
        self.keys(Keys.SPACE)
        path = self.wait_file(lambda p, text: p.endswith("weekend.md") and first_task(text).get("done") is True)
        self.assertEqual(first_task(self.read(path)).get("title"), "wash the car")
        self.assertTrue(self.active("!!e && e.matches('.be-task-check') && e.getAttribute('aria-checked') === 'true'"),
                        "the focus left the box it ticked")

    def test_escape_then_tab_leaves_the_notes_text_and_tab_alone_indents(self):
        self.new_notebook("essays")
        document = self.new_note("draft", "- first point")
        path = self.wait_file(lambda p, text: p.endswith("draft.md") and "first point" in text)
        self.keys(Keys.ESCAPE, Keys.TAB)
        self.assertTrue(self.wait_until(lambda: self.active("!!e && !e.closest('.be-editor')")), "Tab after Escape stayed in the text")
        document.click()
        self.keys(Keys.END, Keys.ENTER, Keys.TAB, "second")
        self.wait_file(lambda p, text: p == path and 'data-indent="1"' in text and "second" in text)

    def test_escape_closes_the_quick_notes_and_calendar_panels(self):
        self.css('[data-nav="archive"]').click()
        for nav in ("quick", "calendar"):
            with self.subTest(nav):
                self.css(f'[data-nav="{nav}"]').click()
                self.wait_css(f'.panel-dock[data-panel="{nav}"]')
                self.assertEqual([a.get_attribute("data-nav") for a in self.all(".nav-link.active")], [nav])
                self.keys(Keys.ESCAPE)
                self.wait_gone(".panel-dock")
        self.css('[data-nav="archive"]').click()

    def test_the_search_field_of_the_navigation_column_opens_the_search_of_all_notes(self):
        self.css(".nav .nav-search").click()
        self.wait_css(".search-panel")
        self.assertTrue(self.wait_until(lambda: self.active("!!e && !!e.closest('.search-panel') && e.matches('input')")),
                        "the search's field does not have the focus")
        self.keys(Keys.ESCAPE)
        self.wait_gone(".search-panel")
