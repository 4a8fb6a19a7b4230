"""Small choices the interface keeps in the web view's storage, made the way a user makes them and
found again after a restart: the navigation column's width, the calendar's day panel and order, and
the searches typed into a note's find field."""
import json
import re

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from support import harness
from support.ui_driver import SELECT_LAST_BLOCK, SharedUiTest, x_screenshot


class StoredKeysTest(SharedUiTest):
    def setUp(self):
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 20), "the notes were never read")
        self.reset_look()

    def stored_key(self, key):
        return self.driver.execute_script("return localStorage.getItem(arguments[0])", key)

    def nav_width(self):
        return self.driver.execute_script("return document.querySelector('.nav').offsetWidth")

    def edge(self):
        return self.wait_css('[data-action="resize-navigation"]')

    def wait_width(self, expected):
        self.assertTrue(self.wait_until(lambda: self.nav_width() == expected), f"the column is {self.nav_width()} wide")

    def start_with_width(self, width):
        """A start whose stored width is `width`, whatever an earlier case left."""
        self.driver.execute_script("localStorage.setItem('pemro.nav.width', arguments[0])", str(width))
        self.restart()
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 20))
        self.wait_width(width)

    def test_the_navigation_column_is_resized_by_its_edge_and_keeps_its_width(self):
        self.start_with_width(200)
        start = self.nav_width()
        # Dragging the edge outwards widens the column; the width is kept when the drag ends.
        ActionChains(self.driver).click_and_hold(self.edge()).move_by_offset(60, 0).move_by_offset(20, 0) \
            .release().perform()
        self.assertTrue(self.wait_until(lambda: self.nav_width() > start + 40), f"still {self.nav_width()} wide")
        dragged = self.nav_width()
        self.assertTrue(self.wait_until(lambda: self.stored_key("pemro.nav.width") == str(dragged)),
                        self.stored_key("pemro.nav.width"))

        # From the keyboard: the edge takes the focus, the arrows move it and Home takes the narrowest.
        self.edge().click()
        self.assertEqual(self.driver.execute_script("return document.activeElement.dataset.action"),
                         "resize-navigation")
        self.keys(Keys.ARROW_LEFT, Keys.ARROW_LEFT)
        self.wait_width(dragged - 32)
        self.assertEqual(self.edge().get_attribute("aria-valuenow"), str(dragged - 32))
        self.assertEqual(self.stored_key("pemro.nav.width"), str(dragged - 32))
        self.keys(Keys.END)
        self.wait_width(360)
        self.keys(Keys.HOME)
        self.wait_width(56)
        self.assertIn("compact", self.css(".nav").get_attribute("class"))
        self.chord(Keys.SHIFT, Keys.ARROW_RIGHT)
        self.keys(Keys.ARROW_RIGHT)
        self.wait_width(56 + 64 + 16)
        x_screenshot("nav-resized-dark-en.png")

        # The width is the one the next start draws.
        self.restart()
        self.assertTrue(self.wait_until(lambda: self.all(".nav"), 20))
        self.assertEqual(self.nav_width(), 136)
        self.assertEqual(self.stored_key("pemro.nav.width"), "136")

    def test_in_arabic_the_edge_is_on_the_left_and_the_arrows_follow_it(self):
        self.start_with_width(252)
        answer = harness.run_async(self.driver, "await window.__tovrinDataReady;"
                                   " window.__tovrinData.update({language: 'ar', theme: 'light'});")
        self.assertNotIn("error", answer)
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "rtl"))
        nav = self.css(".nav").rect
        edge = self.edge().rect
        # The column stands on the right; its edge is the left side of it.
        self.assertLess(abs(edge["x"] + edge["width"] / 2 - nav["x"]), 6, (nav, edge))
        self.assertGreater(nav["x"], 400, nav)

        ActionChains(self.driver).click_and_hold(self.edge()).move_by_offset(-50, 0).move_by_offset(-10, 0) \
            .release().perform()
        self.assertTrue(self.wait_until(lambda: self.nav_width() > 290), f"still {self.nav_width()} wide")
        dragged = self.nav_width()
        self.edge().click()
        self.keys(Keys.ARROW_LEFT)
        self.wait_width(min(360, dragged + 16))
        self.assertEqual(self.stored_key("pemro.nav.width"), str(min(360, dragged + 16)))
        x_screenshot("nav-resized-light-ar.png")
        self.reset_look()

    def test_the_calendar_keeps_its_day_panel_hidden_and_its_order(self):
        self.css('[data-nav="calendar"]').click()
        toggle = self.wait_css('[data-action="toggle-day-preview"]')
        self.assertTrue(self.all(".calendar-day"))
        toggle.click()
        self.wait_gone(".calendar-day")
        self.assertEqual(self.stored_key("pemro.calendar.dayPreviewHidden"), "1")

        self.restart()
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 20))
        self.css('[data-nav="calendar"]').click()
        toggle = self.wait_css('[data-action="toggle-day-preview"]')
        self.assertFalse(self.all(".calendar-day"))
        self.assertEqual(toggle.get_attribute("aria-pressed"), "false")
        toggle.click()
        self.wait_css(".calendar-day")
        self.assertEqual(self.stored_key("pemro.calendar.dayPreviewHidden"), "0")

        # The day's notes are listed in the order chosen from the panel's menu, kept in its store.
        self.css('[data-action="calendar-sort"]').click()
        self.wait_css(".menu")
        titles = [i for i in self.all(".menu-item") if self.text(i).strip() == "Title · Descending"]
        self.assertTrue(titles, [self.text(i) for i in self.all(".menu-item")])
        titles[0].click()
        x_screenshot("calendar-day-panel-dark-en.png")
        stored = json.loads(self.stored_key("pemro-calendar-sort-v1"))
        self.assertEqual(stored["state"]["sortConfig"], {"by": "title", "dir": "desc"})
        self.css('[data-nav="calendar"]').click()

    def test_the_find_field_brings_back_earlier_searches(self):
        self.new_notebook("finds")
        self.new_note("searchable", "tovrin keeps notes")
        for words in ["tovrin", "notes"]:
            self.ctrl("f")
            field = self.wait_css(".find-input")
            self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
                "return document.activeElement === arguments[0]", field)))
            field.send_keys(words, Keys.ENTER)
            self.css('[data-action="close-find"]').click()
            self.wait_gone(".find-bar")
        self.assertEqual(json.loads(self.stored_key("pemro.search-input-history.find-replace-find")), ["notes", "tovrin"])

        self.ctrl("f")
        field = self.wait_css(".find-input")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return document.activeElement === arguments[0]", field)))
        field.send_keys(Keys.ARROW_UP)
        self.assertTrue(self.wait_until(lambda: field.get_attribute("value") == "notes"), field.get_attribute("value"))
        field.send_keys(Keys.ARROW_UP)
        self.assertTrue(self.wait_until(lambda: field.get_attribute("value") == "tovrin"), field.get_attribute("value"))
        field.send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN)
        self.assertTrue(self.wait_until(lambda: field.get_attribute("value") == ""), field.get_attribute("value"))
        self.css('[data-action="close-find"]').click()
        self.wait_gone(".find-bar")

    # ---- the editor's last choices ----------------------------------------------------------------

    def menu_item(self, label):
        items = self.wait_until(lambda: [i for i in self.all(".menu .menu-item")
                                         if self.text(i.find_element(By.CSS_SELECTOR, "span")) == label])
        self.assertTrue(items, f"no menu item {label}: {[self.text(i) for i in self.all('.menu-item')]}")
        return items[0]

    def focused_text(self):
        """The label of the menu item holding the focus."""
        return self.driver.execute_script(
            "const e = document.activeElement; return e && e.matches('.menu-item') ? e.querySelector('span').textContent : ''")

    def bind_keys(self, keys):
        """Gives each action Ctrl+Alt and its letter in the shortcuts settings, as a user does."""
        self.keys(Keys.F4)
        for action, key in keys.items():
            self.wait_css(f'[data-shortcut="{action}"] .kbd-button').click()
            self.wait_css("[data-recording-shortcut]")
            ActionChains(self.driver).key_down(Keys.CONTROL).key_down(Keys.ALT).send_keys(key) \
                .key_up(Keys.ALT).key_up(Keys.CONTROL).perform()
            self.assertTrue(self.wait_until(lambda: self.text(
                self.css(f'[data-shortcut="{action}"] .kbd-button')) == f"Ctrl+Alt+{key.upper()}"))
        self.ctrl("w")
        self.wait_gone(".settings")

    def test_a_table_made_to_measure_is_offered_again_at_its_size(self):
        self.new_notebook("measures")
        self.new_note("grid", "above the table")
        path = self.wait_file(lambda p, text: p.endswith("grid.md") and "above the table" in text)
        self.chord(Keys.CONTROL, Keys.SHIFT, "a")
        self.menu_item("Table of a chosen size…").click()
        # The size field starts at three columns and two rows.
        field = self.wait_css(".dialog input")
        self.assertEqual(field.get_attribute("value"), "3 × 2")
        self.answer_prompt("4 x 3")
        self.wait_file(lambda p, text: p == path and text.count("<tr>") == 3
                       and len(re.findall(r"<t[dh][ >]", text)) == 12)
        self.assertEqual(json.loads(self.stored_key("pemro.editor.lastCustomTableSize.v1")), {"cols": 4, "rows": 3})

        # A size out of bounds makes no table and says why.
        self.new_line("below")
        self.chord(Keys.CONTROL, Keys.SHIFT, "a")
        self.menu_item("Table of a chosen size…").click()
        self.assertEqual(self.wait_css(".dialog input").get_attribute("value"), "4 × 3")
        self.answer_prompt("0 x 5")
        self.assertTrue(self.wait_until(lambda: [t for t in self.all(".toast") if "columns × rows" in self.text(t)]))
        self.wait_file(lambda p, text: p == path and "below" in text)
        self.assertEqual(self.read(path).count("<table"), 1)
        self.assertEqual(json.loads(self.stored_key("pemro.editor.lastCustomTableSize.v1")), {"cols": 4, "rows": 3})

    def test_the_heading_and_list_menus_start_on_the_last_choice(self):
        # The heading and list menus have no keys of their own until the user gives them some.
        self.bind_keys({"open-heading-menu": "h", "open-list-menu": "l"})
        self.new_notebook("outline")
        self.new_note("chapters", "intro")
        path = self.wait_file(lambda p, text: p.endswith("chapters.md") and "intro" in text)

        self.new_line("fourth level")
        self.chord(Keys.CONTROL, Keys.ALT, "h")
        self.menu_item("Heading 4").click()
        self.wait_file(lambda p, text: p == path and re.search(r"<h4[^>]*>fourth level</h4>", text))
        self.assertEqual(self.stored_key("pemro.editor.lastHeadingLevel.v1"), "4")

        self.new_line("steps")
        self.chord(Keys.CONTROL, Keys.ALT, "l")
        self.menu_item("Numbered list (1)").click()
        self.wait_file(lambda p, text: p == path and re.search(
            r'<li[^>]*data-pemro-list-style="ordered-style:wrapped-paren"[^>]*>steps</li>', text))
        self.assertEqual(self.stored_key("pemro.toolbar.lastOrderedListStyle"), "wrapped-paren")
        self.assertEqual(self.stored_key("pemro.toolbar.lastListType"), "ordered")

        # After a restart the menus start on those choices, and Enter takes them.
        self.restart()
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 20))
        self.tree_row("outline").click()
        self.note_row("chapters").click()
        self.new_line("again fourth")
        self.chord(Keys.CONTROL, Keys.ALT, "h")
        self.assertTrue(self.wait_until(lambda: self.focused_text() == "Heading 4"), self.focused_text())
        self.keys(Keys.ENTER)
        self.wait_file(lambda p, text: p == path and re.search(r"<h4[^>]*>again fourth</h4>", text))

        self.new_line("more steps")
        self.chord(Keys.CONTROL, Keys.ALT, "l")
        self.assertTrue(self.wait_until(lambda: self.focused_text() == "Ordered list"), self.focused_text())
        self.keys(Keys.ENTER)
        self.wait_file(lambda p, text: p == path and re.search(
            r'<li[^>]*data-pemro-list-style="ordered-style:wrapped-paren"[^>]*>more steps</li>', text))

    # ---- the comparison of a version with the note ----------------------------------------------

    def test_the_comparison_keeps_its_white_space_choice_and_ruler(self):
        self.new_notebook("versions")
        document = self.new_note("drafts", "alpha beta")
        path = self.wait_file(lambda p, text: p.endswith("drafts.md") and "alpha beta" in text)
        kept = len(self.finished_files(".backups"))
        self.ctrl("s")
        self.assertTrue(self.wait_until(lambda: len(self.finished_files(".backups")) > kept), "no version was kept")
        document.send_keys(Keys.CONTROL, "a")
        document.send_keys("alpha   beta", Keys.ENTER, "gamma")
        self.wait_file(lambda p, text: p == path and "gamma" in text)

        def marks():
            return [m.get_attribute("class").split()[-1] for m in self.all(".diff-ruler-mark")]

        self.css('[data-action="history"]').click()
        self.wait_css(".history-item")
        # The changed first line and the new one make one run of changes, marked on the ruler.
        self.assertTrue(self.wait_until(lambda: marks() == ["both"]), marks())
        x_screenshot("compare-ruler-dark-en.png")
        self.css('[data-setting="compare-ignore-white-space"]').click()
        self.assertTrue(self.wait_until(lambda: marks() == ["added"]), marks())
        self.assertEqual([self.text(line).strip() for line in self.all(".diff-line.added")], ["+gamma"])
        self.assertFalse(self.all(".diff-line.removed"))
        self.assertEqual(self.stored_key("notecompare.ignoreWS"), "true")
        self.css('[data-setting="compare-ruler"]').click()
        self.wait_gone(".diff-ruler")
        self.assertEqual(self.stored_key("pemro.compare.overview-ruler"), "0")
        self.css(".history .dialog-actions .button").click()
        self.wait_gone(".history")

        # Opened again, the comparison starts as it was left.
        self.css('[data-action="history"]').click()
        self.assertTrue(self.wait_until(lambda: self.all(".diff-line.added")))
        self.assertTrue(self.css('[data-setting="compare-ignore-white-space"]').is_selected())
        self.assertFalse(self.css('[data-setting="compare-ruler"]').is_selected())
        self.assertFalse(self.all(".diff-ruler"))
        self.assertFalse(self.all(".diff-line.removed"))
        # Both back as they were, for the cases that follow.
        self.css('[data-setting="compare-ignore-white-space"]').click()
        self.css('[data-setting="compare-ruler"]').click()
        self.wait_css(".diff-ruler")
        self.assertEqual(self.stored_key("notecompare.ignoreWS"), "false")
        self.assertEqual(self.stored_key("pemro.compare.overview-ruler"), "1")
        self.css(".history .dialog-actions .button").click()
        self.wait_gone(".history")

    # ---- colours ----------------------------------------------------------------------------------

    def code_background(self):
        return self.driver.execute_script(
            "const c = document.querySelector('.be-editor code'); return c ? getComputedStyle(c).backgroundColor : ''")

    def test_inline_code_and_the_users_own_colours_are_kept(self):
        self.bind_keys({"open-format-menu": "o"})
        self.new_notebook("colours")
        self.new_note("snippets", "run the code")
        path = self.wait_file(lambda p, text: p.endswith("snippets.md") and "run the code" in text)
        self.driver.execute_script(SELECT_LAST_BLOCK)
        self.chord(Keys.CONTROL, Keys.ALT, "o")
        self.menu_item("Inline code").click()
        self.wait_file(lambda p, text: p == path and "<code>run the code</code>" in text)
        # Until one is chosen, inline code has the default background; no note file holds it.
        self.assertTrue(self.wait_until(lambda: self.code_background() == "rgb(84, 80, 146)"), self.code_background())
        self.assertIsNone(self.stored_key("pemro.editor.inlineCodeHighlightColor.v1"))
        self.assertNotIn("545092", self.read(path))

        self.chord(Keys.CONTROL, Keys.ALT, "o")
        self.menu_item("Inline code colour…").click()
        self.menu_item("#2e5572").click()
        self.assertTrue(self.wait_until(lambda: self.code_background() == "rgb(46, 85, 114)"), self.code_background())
        self.assertEqual(self.stored_key("pemro.editor.inlineCodeHighlightColor.v1"), "#2e5572")

        # A colour of one's own, typed in the colour dialog, goes on the text and into the user's colours.
        self.driver.execute_script(SELECT_LAST_BLOCK)
        self.chord(Keys.CONTROL, Keys.ALT, "o")
        self.menu_item("Open Text Color Palette").click()
        self.menu_item("Your own colour…").click()
        field = self.wait_css("[data-custom-colour]")
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys("#123456")
        self.css('[data-action="apply-colour"]').click()
        self.wait_file(lambda p, text: p == path and "#123456" in text)
        self.assertEqual(json.loads(self.stored_key("pemro.editor.customFontColors.v1"))[0], "#123456")

        # Both are there after a restart, and the default comes back when chosen.
        self.restart()
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 20))
        self.tree_row("colours").click()
        self.note_row("snippets").click()
        self.assertTrue(self.wait_until(lambda: self.code_background() == "rgb(46, 85, 114)"), self.code_background())
        self.driver.execute_script(SELECT_LAST_BLOCK)
        self.chord(Keys.CONTROL, Keys.ALT, "o")
        self.menu_item("Open Text Color Palette").click()
        self.assertTrue(self.menu_item("#123456"))
        self.keys(Keys.ESCAPE)
        self.wait_gone(".menu")
        self.chord(Keys.CONTROL, Keys.ALT, "o")
        self.menu_item("Inline code colour…").click()
        self.menu_item("✓ #2e5572")
        self.menu_item("#545092 (default)").click()
        self.assertTrue(self.wait_until(lambda: self.code_background() == "rgb(84, 80, 146)"), self.code_background())
        self.assertIsNone(self.stored_key("pemro.editor.inlineCodeHighlightColor.v1"))
