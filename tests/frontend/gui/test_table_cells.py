"""A table cell of several lines edited in place with real X keys: a cell of a OneNote table, as the
import brings it in, takes a new line, a list item made by the "/" menu and a line joined to the one
above, each a step that undo takes back; the note file holds the cell's lines in their written form and
every other cell as it was."""
import re

from support import real_keys
from support.ui_driver import RealKeysTest, x_screenshot

# A OneNote page's table as the OneNote converter writes it for the import: a cell of three
# paragraphs beside a cell of one.
ONENOTE_TABLE = (
    '<table cellpadding="0" cellspacing="0" style="border-collapse: collapse;"><tr>'
    '<td style="min-width: 48px; padding: 2pt; vertical-align: top;">'
    '<div class="outline-element" style="margin-left: 0px;"><p style="font-size: 11pt;">Flights</p></div>\n'
    '<div class="outline-element" style="margin-left: 0px;"><p style="font-size: 11pt;">Hotel</p></div>\n'
    '<div class="outline-element" style="margin-left: 0px;"><p style="font-size: 11pt;">Car</p></div>\n'
    '</td><td style="min-width: 48px; padding: 2pt; vertical-align: top;">'
    '<div class="outline-element" style="margin-left: 0px;"><p style="font-size: 11pt;"><b>Paris</b> in May</p></div>\n'
    '</td></tr></table>'
)


def cells(text):
    return re.findall(r"<td(?: [^>]*)?>(.*?)</td>", text)


class TableCellsTest(RealKeysTest):
    def cell_line(self, cell, line):
        """Whether the caret is in line `line` (from 0) of cell `cell`."""
        return self.focused(f"e.dataset.cell === '{cell}' && (() => {{ const s = getSelection();"
                            f" const lines = [...e.children]; return lines.findIndex(l => l.contains(s.anchorNode)) === {line}; }})()")

    def test_a_cell_of_three_lines_takes_a_line_a_list_item_and_a_join_and_undo_takes_each_back(self):
        path = self.note_with_lines("trips", "may", "plans")
        self.paste(ONENOTE_TABLE)
        imported = self.wait_file(lambda p, text: p == path and "Flights" in text and "Paris" in text)
        imported = self.read(path)
        self.assertEqual(cells(imported)[0], "Flights<br>Hotel<br>Car")
        other = cells(imported)[1]

        # The caret to the end of the cell's second line: a click in the cell, then the keys.
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", self.css('.be-cell-input[data-cell="0"]'))
        self.click_text_end('.be-cell-input[data-cell="0"] > :nth-child(2)')
        self.assertTrue(self.wait_until(lambda: self.cell_line(0, 1)), "the caret is not in the cell's second line")

        # Enter: a new line in the cell, below the second.
        self.press("Return")
        self.type("Train")
        self.wait_file(lambda p, text: p == path and cells(text)[0] == "Flights<br>Hotel<br>Train<br>Car")
        # The "/" menu at a new line's start makes it a list item.
        self.press("Return")
        self.type("/bullet")
        self.wait_css('[data-feature="slash-menu"]')
        self.press("Return")
        self.wait_gone('[data-feature="slash-menu"]')
        self.type("Bus")
        listed = "Flights<br>Hotel<br>Train<ul><li>Bus</li></ul><br>Car"
        self.wait_file(lambda p, text: p == path and cells(text)[0] == listed)
        # Backspace at the last line's start joins it to the line above.
        self.press("Down", "Home", "BackSpace")
        joined = "Flights<br>Hotel<br>Train<ul><li>BusCar</li></ul>"
        self.wait_file(lambda p, text: p == path and cells(text)[0] == joined)
        x_screenshot("table-cell-lines.png")
        # Every other part of the note is as the import wrote it.
        self.assertEqual(self.read(path).replace(joined, "Flights<br>Hotel<br>Car", 1), imported)
        self.assertEqual(cells(self.read(path))[1], other)

        # Undo: one step per action. The join first; then the letters of "Bus" (one step, or more when
        # the keys came with pauses between them), the "/" menu's list item, the letters of "/bullet",
        # the Enter before them, the letters of "Train" and its Enter, back to the cell as imported.
        self.press("ctrl+z")
        self.wait_file(lambda p, text: p == path and cells(text)[0] == listed)
        self.assertEqual(self.text(self.css('.be-cell-input[data-cell="0"] .be-bullet')), "Bus")
        seen = [listed]
        while seen[-1] != "Flights<br>Hotel<br>Car" and len(seen) < 20:
            self.press("ctrl+z")
            self.wait_file(lambda p, text: p == path and cells(text)[0] != seen[-1])
            seen.append(cells(self.read(path))[0])
        # Each action a step of its own: the states on either side of it come one after the other.
        for before, after in (("Flights<br>Hotel<br>Train<ul><li><br></li></ul><br>Car", "Flights<br>Hotel<br>Train<br>/bullet<br>Car"),
                              ("Flights<br>Hotel<br>Train<br><br>Car", "Flights<br>Hotel<br>Train<br>Car"),
                              ("Flights<br>Hotel<br><br>Car", "Flights<br>Hotel<br>Car")):
            self.assertIn(before, seen)
            self.assertEqual(seen[seen.index(before) + 1], after, seen)
        self.assertEqual(self.read(path), imported)
        # The cell goes on taking keys after the undo.
        self.assertTrue(self.wait_until(lambda: self.focused("e.dataset.cell === '0'")), "the cell lost the caret")

    def click_text_end(self, selector):
        """A real click just inside the end of the element's text."""
        origin = real_keys.page_origin(self.driver, self.display, self.window)
        real_keys.click_text_end(self.driver, self.display, origin, self.css(selector))
