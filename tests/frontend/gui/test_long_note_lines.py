"""The line numbers of a note long enough that the editor draws only the lines near the view, read
off the X screen as a person reads them: at its end, after the application is closed and started
again, and after a go to line."""
import json
import os

from support import harness
from support.ui_driver import library_note, save_x_screens
from test_desktop_transfer import CREATED, DAY, DesktopSuite

# Over a megabyte: a note read a piece at a time after its first screen.
LINES = 12_000


def line_text(n):
    return f"Line {n} of the long note, with words enough to fill most of a line on a screen"


# A rule that shows `arguments[1]` as the number of the note's block `arguments[0]` (its place among
# the editor's children: the editor redraws a block whose own element is touched), in the number's
# own place and style, and a red mark in the window's corner that says the page has drawn it.
SHOW_PROBE = """
const style = document.createElement('style');
style.id = 'line-probe';
style.textContent = '.note-body .be-editor > :nth-child(' + arguments[0] + ')::after { content: "' + arguments[1]
  + '" !important; } body::before { content: ""; position: fixed; z-index: 99999; left: 0; top: 0;'
  + ' width: 6px; height: 6px; background: rgb(255, 0, 0); }';
document.head.append(style);
"""
HIDE_PROBE = "document.getElementById('line-probe')?.remove();"


def screen_box(x, y, width, height):
    """The pixels of a box of the X screen, as bytes."""
    import gi
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk
    display = Gdk.Display.open(harness.start_display())
    try:
        shot = Gdk.pixbuf_get_from_window(display.get_default_screen().get_root_window(), x, y, width, height)
        return bytes(shot.get_pixels())
    finally:
        display.close()


class LongNoteLinesTest(DesktopSuite):
    @classmethod
    def prepare_home(cls, home):
        super().prepare_home(home)
        root = os.path.join(home.path, "Documents", "Tovrin")
        path = f"Desk/Long/{DAY}/Numbered.md"
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as f:
            f.write("".join(f"<p>{line_text(n)}</p>" for n in range(1, LINES + 1)))
        with open(os.path.join(root, "library.json"), encoding="utf-8") as f:
            library = json.load(f)
        library["notebooks"][0]["sections"].append(
            {"id": "s-long", "name": "Long", "notes": [library_note("n-numbered", "Numbered", path, CREATED, CREATED)]})
        library["library"]["sectionFolders"]["s-long"] = "Long"
        with open(os.path.join(root, "library.json"), "w", encoding="utf-8") as f:
            json.dump(library, f)

    def drawn_line(self, n):
        """The drawn block of line `n`, once it is on the screen."""
        found = self.wait_until(lambda: self.driver.execute_script(
            "const b = [...document.querySelectorAll('.note-body[data-ready=\"true\"] .be-editor > p')]"
            ".find((p) => p.textContent.startsWith(arguments[0])); if (!b) return null;"
            " const r = b.getBoundingClientRect(), s = b.closest('.editor-scroll').getBoundingClientRect();"
            " return r.top >= s.top && r.bottom <= s.bottom ? b : null;", line_text(n)), 30)
        self.assertTrue(found, f"line {n} is not on the screen")
        return found

    def number_box(self, block):
        """Where on the X screen the number of `block` is drawn (the margin's column before it)."""
        left, top, width, height = self.driver.execute_script(
            "const r = arguments[0].getBoundingClientRect(), s = getComputedStyle(arguments[0], '::after');"
            " const x = document.documentElement.dir === 'rtl' ? r.right + 8 : r.left - 48;"
            " return [x, r.top + 2, 40, parseFloat(s.lineHeight)];", block)
        return (int(self.origin[0] + left), int(self.origin[1] + top), 40, int(height))

    def corner_is_red(self):
        pixel = screen_box(int(self.origin[0]), int(self.origin[1]), 1, 1)
        return pixel[0] > 240 and pixel[1] < 20 and pixel[2] < 20

    def shown_number_is(self, n):
        return self.shown_number_is_text(n, str(n))

    def shown_number_is_text(self, n, written):
        """Whether the margin shows `n` beside line n: its pixels the same as those of the number
        written out in the same place, each read once the page has drawn it."""
        block = self.drawn_line(n)
        box = self.number_box(block)
        place = self.driver.execute_script("return [...arguments[0].parentElement.children].indexOf(arguments[0]) + 1", block)
        self.driver.execute_script(SHOW_PROBE, place, written)
        try:
            self.assertTrue(self.wait_until(self.corner_is_red, 15), "the page never drew the written number")
            expected = screen_box(*box)
        finally:
            self.driver.execute_script(HIDE_PROBE)
        self.assertTrue(self.wait_until(lambda: not self.corner_is_red(), 15), "the page never drew its own number")
        return screen_box(*box) == expected

    def lines_on_screen(self):
        """The numbers (by their text) of the lines wholly in the note's view."""
        return self.driver.execute_script(
            "const s = document.querySelector('.note-body').closest('.editor-scroll').getBoundingClientRect();"
            " return [...document.querySelectorAll('.note-body[data-ready=\"true\"] .be-editor > p')].filter((p) => {"
            " const r = p.getBoundingClientRect(); return r.top >= s.top && r.bottom <= s.bottom; })"
            ".map((p) => Number(p.textContent.split(' ')[1]));")

    def assert_numbers_at_end(self):
        self.assertTrue(self.wait_until(lambda: LINES in self.lines_on_screen()), "the note's end is not on the screen")
        self.assert_numbers(self.lines_on_screen()[-4:])

    def assert_numbers(self, lines):
        wrong = [n for n in lines if not self.shown_number_is(n)]
        self.assertEqual(wrong, [], "these lines show another number")

    def go_to_line(self, n):
        self.key("ctrl+g")
        self.wait_css(".dialog input")
        self.key("ctrl+a")
        self.pointer.xdotool("type", "--delay", "40", str(n))
        self.key("Return")
        self.wait_gone(".dialog")

    def test_a_long_notes_numbers_hold_where_it_reopens_after_a_restart_and_after_going_to_a_line(self):
        self.open_note("Long", "Numbered")
        self.assertTrue(self.all(".note-body .be-editor > .be-undrawn"), "the note was drawn whole")
        self.click(self.drawn_line(1))
        self.key("ctrl+End", "period")
        self.file_holds(self.note_path("Desk", "Long", "Numbered"), f"{line_text(LINES)}.</p>")
        self.assert_numbers_at_end()

        # Opened again, the note comes back where it was last edited: at its end.
        self.open_note("Inbox", "Plans")
        self.open_note("Long", "Numbered")
        self.assert_numbers_at_end()
        save_x_screens(self.driver, "long-note-numbers-reopened")
        self.go_to_line(11_397)
        self.assert_numbers(range(11_396, 11_400))
        self.go_to_line(5_000)
        self.assert_numbers([5_000, 5_001])
        save_x_screens(self.driver, "long-note-numbers-after-go-to-line")

        self.restart()
        type(self).origin = self.pointer.page_origin(self.driver, self.wait_until)
        self.open_note("Long", "Numbered")
        self.click(self.all('.note-body[data-ready="true"] .be-editor > p')[0])
        self.key("ctrl+End")
        self.assert_numbers_at_end()
