"""Keyboard paths that must lead somewhere, end to end in the real application and driven by real X
key events (XTest, xdotool), as a person's keyboard sends them: a table that ends a note is left by Down,
Ctrl+End and Ctrl+Enter; undo from the find bar takes back a replace. The note files show where the
typing went."""
import datetime
import re

from selenium.webdriver.common.keys import Keys

from test_nothing_lost import first_task
from support.ui_driver import RealKeysTest, save_x_screen, set_look

# How much room the field's placeholder has left, in pixels: below zero it is cut.
PLACEHOLDER_ROOM = """
const e = arguments[0], look = getComputedStyle(e, '::placeholder'), box = getComputedStyle(e);
const context = document.createElement('canvas').getContext('2d');
context.font = `${look.fontStyle} ${look.fontWeight} ${look.fontSize} ${look.fontFamily}`;
return e.clientWidth - parseFloat(box.paddingLeft) - parseFloat(box.paddingRight) - context.measureText(e.placeholder).width;"""

TABLE = ('<table data-table-attr="header=1"><thead><tr><th scope="col">Day</th><th scope="col">Place</th></tr></thead>'
         '<tbody><tr><td>Mon</td><td>Lyon</td></tr></tbody></table>')


class KeyboardPathsTest(RealKeysTest):
    def note_ending_with_a_table(self, title):
        """A note whose only block is a two-row table; the path of its file."""
        document = self.new_note(title, "x")
        document.send_keys(Keys.CONTROL, "a")
        self.paste(TABLE)
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const d = document.querySelector('.note-document .be-editor');"
            "return d && d.lastElementChild && d.lastElementChild.classList.contains('be-table')"
            " && d.querySelectorAll(':scope > .be-block').length === 1")), "the note does not end with its table")
        return self.wait_file(lambda p, text: p.endswith(f"{title}.md") and "Lyon" in text and text.rstrip().endswith("</table>"))

    def click_cell(self, number):
        self.css(f'.be-table .be-cell-input[data-cell="{number}"]').click()
        self.assertTrue(self.wait_until(lambda: self.focused(f"e.dataset.cell === '{number}'")), f"cell {number} has no caret")

    def test_a_table_that_ends_the_note_is_left_by_down_ctrl_end_and_ctrl_enter(self):
        path = self.note_ending_with_a_table("week")
        # Down walks down the column, then out of the table into a new paragraph below it.
        self.click_cell(0)
        self.press("Down")
        self.assertTrue(self.wait_until(lambda: self.focused("e.dataset.cell === '2'")), "Down did not reach the next row")
        self.press("Down")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('be-editor')")), "Down did not leave the table")
        self.type("after")
        self.wait_file(lambda p, text: p == path and re.search(r"</table><p[^>]*>after</p>$", text.rstrip()))

        # Ctrl+End from a cell goes to the end of the note.
        self.click_cell(1)
        self.press("ctrl+End")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('be-editor')")), "Ctrl+End stayed in the table")
        self.type(" end")
        self.wait_file(lambda p, text: p == path and re.search(r"</table><p[^>]*>after end</p>$", text.rstrip()))

        # Ctrl+Enter goes on in a new paragraph right below the table.
        self.click_cell(3)
        self.press("ctrl+Return")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('be-editor')")), "Ctrl+Enter stayed in the table")
        self.type("between")
        self.wait_file(lambda p, text: p == path and re.search(r"</table><p[^>]*>between</p><p[^>]*>after end</p>$", text.rstrip()))
        self.assertEqual(self.text(self.css('.be-table .be-cell-input[data-cell="3"]')), "Lyon")

    def test_ctrl_home_from_a_cell_goes_to_the_start_of_the_note(self):
        document = self.new_note("trips", "top line")
        document.send_keys(Keys.END, Keys.ENTER)
        self.paste(TABLE)
        path = self.wait_file(lambda p, text: p.endswith("trips.md") and "Lyon" in text and "top line" in text)
        self.assertTrue(self.wait_until(lambda: self.all('.be-table .be-cell-input[data-cell="3"]')), "no table")
        before = self.read(path)
        # From a cell of one line, in the table's last row: nothing is added after the table, the
        # caret is at the note's first letter.
        self.click_cell(3)
        self.press("ctrl+Home")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('be-editor')")), "Ctrl+Home stayed in the table")
        self.type("S")
        expected = before.replace(">top line<", ">Stop line<", 1)
        self.assertNotEqual(expected, before)
        self.wait_file(lambda p, text: p == path and text == expected)
        # From a cell of two lines: its own start first, then the note's.
        self.click_cell(2)
        self.press("End", "Return")
        self.type("two")
        self.wait_file(lambda p, text: p == path and "two" in text)
        self.press("ctrl+Home")
        self.type("A")
        self.wait_file(lambda p, text: p == path and ">AMon<" in text)
        # After the "A" the caret is past the cell's start again: the first press goes there.
        self.press("ctrl+Home", "ctrl+Home")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('be-editor')")), "Ctrl+Home stayed in the table")
        self.type("B")
        self.wait_file(lambda p, text: p == path and ">BStop line<" in text and ">AMon<" in text)
        # Nothing after the table came or went.
        self.assertEqual(self.read(path).split("</table>")[1:], before.split("</table>")[1:])

    def test_undo_from_the_find_bar_takes_back_a_replace(self):
        self.new_note("pets", "a cat and a cat")
        path = self.wait_file(lambda p, text: p.endswith("pets.md") and "a cat and a cat" in text)
        self.ctrl("f")
        self.wait_css(".find-input").send_keys("cat")
        self.css(".replace-input").send_keys("owl")
        self.css('[data-action="replace-all"]').click()
        self.wait_file(lambda p, text: p == path and "a owl and a owl" in text)
        # The keyboard stays in the bar: Ctrl+Z takes the replace back, Ctrl+Shift+Z does it again.
        self.assertTrue(self.wait_until(lambda: self.focused("!!e.closest('.find-bar')")), "the find bar lost the focus")
        self.press("ctrl+z")
        self.wait_file(lambda p, text: p == path and "a cat and a cat" in text)
        self.press("ctrl+shift+z")
        self.wait_file(lambda p, text: p == path and "a owl and a owl" in text)
        # From the find field too, until something is typed into it, when the field undoes its own typing.
        self.css(".find-input").click()
        self.press("ctrl+z")
        self.wait_file(lambda p, text: p == path and "a cat and a cat" in text)
        self.press("End")
        self.type("s")
        self.assertTrue(self.wait_until(lambda: self.css(".find-input").get_attribute("value") == "cats"))
        # Once the field is typed in, its keys are its own again: the note is left as it is.
        self.press("ctrl+z")
        self.type("x")
        self.assertTrue(self.wait_until(lambda: self.css(".find-input").get_attribute("value").endswith("x")),
                        self.css(".find-input").get_attribute("value"))
        self.assertEqual(self.text(self.css(".note-document .be-editor")), "a cat and a cat")
        self.assertIn("a cat and a cat", self.read(path))

    def test_a_tasks_due_date_is_typed_or_picked_in_the_one_date_field(self):
        document = self.new_note("chores", "list")
        document.send_keys(Keys.END)
        self.insert("Tasks")
        task = self.wait_css(".be-tasks .be-task-title")
        task.click()
        task.send_keys("pay rent")
        path = self.wait_file(lambda p, text: p.endswith("chores.md") and first_task(text).get("title") == "pay rent")
        # The same field, in the same order, as a reminder's date.
        due = self.css(".be-tasks .be-task-due input")
        self.assertEqual(due.get_attribute("placeholder"), "Due date · MM/DD/YYYY")
        self.assertGreaterEqual(self.driver.execute_script(PLACEHOLDER_ROOM, due), 0, "the placeholder is cut")
        due.click()
        self.assertTrue(self.wait_until(lambda: self.focused("!!e.closest('.be-task-due')")))
        # Alt+Down opens its calendar on today; Right and Enter pick tomorrow.
        self.press("alt+Down")
        self.assertTrue(self.wait_until(lambda: self.all(".be-tasks .dt-calendar")), "Alt+Down opened no calendar")
        save_x_screen("task-due-calendar-en-dark.png")
        self.press("Right", "Return")
        tomorrow = (datetime.date.today() + datetime.timedelta(days=1)).isoformat()
        self.wait_file(lambda p, text: p == path and first_task(text).get("due") == tomorrow)
        self.assertFalse(self.all(".be-tasks .dt-calendar"))
        shown = datetime.date.fromisoformat(tomorrow)
        self.assertEqual(self.css(".be-tasks .be-task-due input").get_attribute("value"),
                         f"{shown.month:02d}/{shown.day:02d}/{shown.year}")
        # Typed in the language's order, a whole day is kept; the arrows step it.
        field = self.css(".be-tasks .be-task-due input")
        field.click()
        self.press("ctrl+a", "BackSpace")
        self.type("3/17/2032")
        self.wait_file(lambda p, text: p == path and first_task(text).get("due") == "2032-03-17")
        self.press("Up")
        self.wait_file(lambda p, text: p == path and first_task(text).get("due") in ("2032-04-17", "2032-03-18", "2033-03-17"))
        # In Arabic too the placeholder has room, and Alt+Down opens the calendar.
        set_look(self.driver, "ar", "light")
        due = self.css(".be-tasks .be-task-due input")
        self.assertGreaterEqual(self.driver.execute_script(PLACEHOLDER_ROOM, due), 0, due.get_attribute("placeholder"))
        due.click()
        self.assertTrue(self.wait_until(lambda: self.focused("!!e.closest('.be-task-due')")))
        self.press("alt+Down")
        self.assertTrue(self.wait_until(lambda: self.all(".be-tasks .dt-calendar")), "Alt+Down opened no calendar in Arabic")
        save_x_screen("task-due-calendar-ar-light.png")
        # It reads right to left like the interface, though the English task around it does not: the
        # week's first day on the right, and Left (towards the week's end) picks the next day.
        self.assertTrue(self.driver.execute_script(
            "const days = document.querySelectorAll('.be-tasks .dt-calendar .dt-weekday');"
            "return days[0].getBoundingClientRect().left > days[6].getBoundingClientRect().left"),
            "the Arabic calendar's week runs left to right")
        before = datetime.date.fromisoformat(first_task(self.read(path))["due"])
        self.press("Left", "Return")
        after = (before + datetime.timedelta(days=1)).isoformat()
        self.wait_file(lambda p, text: p == path and first_task(text).get("due") == after)

    def test_tab_stays_in_a_dialog_and_shows_where_it_is(self):
        for language, theme in (("en", "dark"), ("ar", "light")):
            with self.subTest(language):
                set_look(self.driver, language, theme)
                self.tab_goes_round_the_dialog(f"dialog-focus-{language}-{theme}.png")

    def tab_goes_round_the_dialog(self, shot):
        self.css('[data-action="new-notebook"]').click()
        field = self.wait_css(".dialog input")
        self.assertTrue(self.wait_until(lambda: self.focused("e.matches('.dialog input')")))
        # However often Tab is pressed, the focus goes round the dialog's own controls.
        seen = set()
        for _ in range(6):
            self.press("Tab")
            self.assertTrue(self.wait_until(lambda: self.focused("e !== document.body")))
            where = self.focused("e.closest('[role=\"dialog\"]') ? (e.className || e.tagName) : 'outside: ' + e.outerHTML.slice(0, 80)")
            self.assertFalse(where.startswith("outside"), where)
            seen.add(where)
        self.assertGreaterEqual(len(seen), 2, seen)
        self.press("shift+Tab")
        self.assertTrue(self.focused("!!e.closest('[role=\"dialog\"]')"))
        # The dialog's main button shows its focus ring, outside its own fill.
        self.driver.execute_script("arguments[0].focus()", field)
        for _ in range(6):
            if self.focused("e.classList.contains('primary')"):
                break
            self.press("Tab")
            self.assertTrue(self.wait_until(lambda: self.focused("!!e.closest('[role=\"dialog\"]')")))
        self.assertTrue(self.focused("e.classList.contains('primary')"), "Tab never reached the dialog's main button")
        ring = self.focused("[getComputedStyle(e).outlineStyle, getComputedStyle(e).outlineOffset]")
        self.assertEqual(ring, ["solid", "2px"])
        save_x_screen(shot)
        self.press("Escape")
        self.wait_gone(".dialog")
