"""Printing a note, the minimap, the welcome dialog of a first start and the diagnostic layouts and
switches, driven with real X key presses and pointer clicks (XTest) under a window manager. Each
case checks the screen and what is stored: the printed PDF, settings.json, the note files and the
web view's local storage."""
import os
import re
import shutil
import subprocess
import unicodedata
import unittest

from support import real_keys
from support.ui_driver import RealKeysTest, save_x_screen, save_x_screens, set_look


def pdf_text(path):
    """The PDF's text, Arabic letters in their plain forms rather than the shaped ones drawn."""
    text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True, timeout=60).stdout
    return unicodedata.normalize("NFKC", text).replace("\u202b", "").replace("\u202c", "")


def pdf_page_texts(path):
    """The text of each page of the PDF, in order."""
    return pdf_text(path).split("\f")[:pdf_pages(path)]


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, timeout=60).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def save_pdf_page(path, name):
    """The PDF's first page as a picture beside the screenshots, when they are asked for."""
    folder = os.environ.get("TOVRIN_X_SHOTS", "")
    if folder:
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["pdftoppm", "-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", path,
                        os.path.join(folder, name)], check=True, timeout=60)


class ViewToolsTest(RealKeysTest):
    def click(self, element):
        """Clicks the middle of `element` with the real pointer."""
        window = real_keys.focus_window(self.display, "Tovrin")
        real_keys.click_element(self.driver, self.display, real_keys.page_origin(self.driver, self.display, window),
                                element)

    def to_arabic(self):
        self.driver.execute_script("window.__tovrinData.update({language: 'ar'})")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "rtl"))


class PrintTest(ViewToolsTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if not shutil.which("pdftotext"):
            raise unittest.SkipTest("poppler-utils is not installed (scripts/install-deps installs it)")

    def print_to(self, name):
        """Prints the open note with its print button, "Print to File" chosen in the dialog with the
        file `name` in the scratch home; the PDF's path once it is whole."""
        path = os.path.join(self.home.path, name)
        self.assertEqual(self.invoke("automation_answer_dialog", {"answer": path}), {"ok": None})
        self.click(self.css('.editor-frame [data-action="print"]'))

        def written():
            try:
                return os.path.getsize(path) > 0 and pdf_pages(path) > 0 and path
            except (OSError, AttributeError):
                return None
        self.assertTrue(self.wait_until(written, 60), f"no PDF was printed: {self.invoke('automation_dialogs')}")
        # The page is back as it was once the print is done.
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return !document.documentElement.dataset.printing && !document.querySelector('.print-target')")))
        return path

    def test_a_note_prints_alone_and_second_level_headings_can_start_pages(self):
        self.note_with_lines("travel", "road trip", "before we go", "Day one", "walk the coast", "Day two", "rest")
        for line in (2, 4):
            self.press("ctrl+Home", *["Down"] * (line - 1), "ctrl+alt+2")
        path = self.wait_file(lambda p, text: p.endswith("/road trip.md") and text.count("<h2") == 2)
        asked = len(self.invoke("automation_dialogs")["ok"])
        first = self.print_to("road trip.pdf")
        # The dialog offered the note's title as the job's name.
        self.assertEqual(self.invoke("automation_dialogs")["ok"][asked], {"kind": "print", "options": {"title": "road trip"}})
        text = pdf_text(first)
        for words in ("road trip", "before we go", "Day one", "walk the coast", "Day two", "rest"):
            self.assertIn(words, text)
        # Only the note: no panel, tab, button or line number of the window.
        for chrome in ("Getting Started", "NOTEBOOKS", "Quick notes", "Saved", "Untitled"):
            self.assertNotIn(chrome, text)
        self.assertIsNone(re.search(r"^\s*\d+\s*$", text, re.M), text)
        self.assertEqual(pdf_pages(first), 1)
        save_pdf_page(first, "print-en")

        # With the choice made in settings, each second-level heading starts a page.
        self.press("F4")
        switch = self.wait_css('[data-local="printNewPagePerHeading2"]')
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", switch)
        self.click(switch)
        self.assertTrue(self.wait_until(lambda: self.local("pemro.print.newPagePerHeading2") == "1"))
        self.press("ctrl+w")
        self.note_row("road trip").click()
        self.wait_css('.note-body[data-ready="true"] .be-editor')
        second = self.print_to("by day.pdf")
        pages = pdf_page_texts(second)
        self.assertEqual(len(pages), 3, pages)
        self.assertIn("before we go", pages[0])
        self.assertIn("walk the coast", pages[1])
        self.assertNotIn("Day two", pages[1])
        self.assertIn("rest", pages[2])
        # Printing changed nothing in the note.
        self.assertEqual(self.read(path).count("<h2"), 2)

    def test_a_cancelled_print_leaves_the_page_as_it_was(self):
        self.note_with_lines("drafts", "letter", "dear sir")
        self.assertEqual(self.invoke("automation_answer_dialog", {"answer": None}), {"ok": None})
        self.click(self.css('.editor-frame [data-action="print"]'))
        self.assertTrue(self.wait_until(lambda: self.invoke("automation_dialogs")["ok"][-1:] ==
                                        [{"kind": "print", "options": {"title": "letter"}}]),
                        self.invoke("automation_dialogs"))
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return !document.documentElement.dataset.printing && !document.querySelector('.print-target')")))
        self.assertEqual([f for f in os.listdir(self.home.path) if f.endswith(".pdf")], [])
        # The note still takes typing.
        self.focus_end_of_note()
        self.type(" again")
        self.wait_file(lambda p, text: p.endswith("/letter.md") and "dear sir again" in text)

    def dialog_window(self, title):
        """The X window of the print dialog titled `title`, once it shows, with the keyboard in it."""
        def shown():
            try:
                return real_keys.xdotool(self.display, "search", "--onlyvisible", "--name", f"^{title}$").split()
            except RuntimeError:  # none yet: xdotool fails when it finds nothing
                return None
        found = self.wait_until(shown, 20)
        self.assertTrue(found, "the print dialog did not show")
        real_keys.xdotool(self.display, "windowactivate", "--sync", found[-1])
        return found[-1]

    def test_the_systems_print_dialog_prints_to_a_file_or_is_cancelled(self):
        self.note_with_lines("letters", "to the bank", "dear sir", "kind regards")
        documents = os.path.join(self.home.path, "Documents")
        # The pointer rests on the print button until its tooltip shows, and clicks there.
        button = self.css('.editor-frame [data-action="print"]')
        origin = real_keys.page_origin(self.driver, self.display, real_keys.focus_window(self.display, "Tovrin"))
        real_keys.move_to(self.display, *real_keys.element_centre(self.driver, origin, button))
        self.assertTrue(self.wait_until(lambda: real_keys.tooltips_shown(self.display), 20),
                        "no tooltip showed for the print button")
        real_keys.xdotool(self.display, "click", "1")
        self.dialog_window("to the bank")
        # The dialog takes the pointer from the button: its tooltip goes rather than stay over the dialog.
        self.assertTrue(self.wait_until(lambda: not real_keys.tooltips_shown(self.display), 10),
                        "the print button's tooltip stays over the print dialog")
        # The page goes on answering while the dialog is open.
        self.assertEqual(self.driver.execute_script("return document.documentElement.dataset.printing"), "note")
        save_x_screen("print-dialog-en.png")
        self.press("Escape")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return !document.documentElement.dataset.printing && !document.querySelector('.print-target')")))
        self.assertEqual([f for f in os.listdir(documents) if f.endswith(".pdf")], [])

        # "Print to File", the one printer here, proposes the note's title in the Documents folder.
        self.click(self.css('.editor-frame [data-action="print"]'))
        self.dialog_window("to the bank")
        self.press("Down", "Return")
        printed = os.path.join(documents, "to the bank.pdf")
        self.assertTrue(self.wait_until(lambda: os.path.exists(printed) and pdf_pages(printed) == 1, 30),
                        os.listdir(documents))
        self.assertIn("kind regards", pdf_text(printed))
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return !document.documentElement.dataset.printing && !document.querySelector('.print-target')")))

    def test_a_note_prints_in_arabic(self):
        self.note_with_lines("سفر", "رحلة", "اليوم الأول", "المشي على الشاطئ")
        self.to_arabic()
        pdf = self.print_to("رحلة.pdf")
        text = pdf_text(pdf)
        for words in ("رحلة", "اليوم الأول", "المشي على الشاطئ"):
            self.assertIn(words, text)
        save_pdf_page(pdf, "print-ar")


# How many of the minimap's pixels are drawn, and how many of them in the accent colour.
MINIMAP_PIXELS = """
const canvas = document.querySelector('.editor-frame .minimap');
if (!canvas || !canvas.width) return null;
const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
let drawn = 0;
for (let i = 3; i < data.length; i += 4) if (data[i] > 0) drawn++;
return {drawn, blocks: Number(canvas.dataset.blocks || 0), width: canvas.clientWidth,
        side: canvas.getBoundingClientRect().left > document.querySelector('.editor-scroll').getBoundingClientRect().left ? 'right' : 'left'};
"""

SCROLL = """
const s = document.querySelector('.editor-frame .editor-scroll');
return [s.scrollTop, s.scrollHeight - s.clientHeight];
"""


class MinimapTest(ViewToolsTest):
    def long_note(self, title, lines):
        self.note_with_lines("atlas", title, "start")
        html = "".join(f"<h2>chapter {n // 40}</h2>" if n % 40 == 0 else f"<p>line {n} of the long note</p>"
                       for n in range(1, lines + 1))
        self.paste(html)
        return self.wait_file(lambda p, text: p.endswith(f"/{title}.md") and f"line {lines - 1} of" in text)

    def minimap(self):
        return self.driver.execute_script(MINIMAP_PIXELS)

    def test_the_minimap_shows_the_whole_note_and_scrolls_it(self):
        self.long_note("journeys", 400)
        self.assertEqual(self.all(".minimap"), [])
        self.run_from_palette("minimap", "toggle-minimap")
        # Every block is drawn, also those the editor has not drawn yet.
        self.assertTrue(self.wait_until(lambda: (self.minimap() or {}).get("blocks", 0) >= 400), self.minimap())
        blocks = self.minimap()["blocks"]
        self.assertTrue(self.wait_until(lambda: self.minimap()["drawn"] > 1000), self.minimap())
        self.assertEqual(self.minimap()["side"], "right")
        self.wait_setting(lambda s: s["app"]["showMinimap"], True)
        save_x_screens(self.driver, "minimap")

        # A press near its foot shows the note's end; one near its head shows the start.
        canvas = self.css(".minimap")
        box = self.driver.execute_script("const r = arguments[0].getBoundingClientRect(); return [r.top, r.height];", canvas)
        drawn = self.driver.execute_script("const s = document.querySelector('.editor-frame .editor-scroll');"
                                           "return s.scrollHeight")
        self.assertGreater(drawn, 2000)
        origin = real_keys.page_origin(self.driver, self.display, real_keys.focus_window(self.display, "Tovrin"))
        left = self.driver.execute_script("const r = arguments[0].getBoundingClientRect(); return r.left + r.width / 2", canvas)
        real_keys.click_at(self.display, origin[0] + left, origin[1] + box[0] + box[1] - 2)
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(SCROLL)[0] >= self.driver.execute_script(SCROLL)[1] - 2),
                        self.driver.execute_script(SCROLL))
        real_keys.click_at(self.display, origin[0] + left, origin[1] + box[0] + 1)
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(SCROLL)[0] == 0), self.driver.execute_script(SCROLL))
        # Dragged along, the note follows the pointer: from the head to the middle of the picture.
        drawn_height = self.driver.execute_script(
            "const c = arguments[0]; const lines = Number(c.dataset.lines); return lines * Math.min(2, c.clientHeight / lines)",
            canvas)
        real_keys.xdotool(self.display, "mousedown", "1")
        for step in range(1, 6):
            real_keys.move_to(self.display, origin[0] + left, origin[1] + box[0] + 1 + drawn_height / 2 * step / 5)
        real_keys.xdotool(self.display, "mouseup", "1")
        self.assertTrue(self.wait_until(lambda: abs(self.driver.execute_script(SCROLL)[0] + self.driver.execute_script(
            "return document.querySelector('.editor-frame .editor-scroll').clientHeight / 2") - drawn / 2) < drawn * 0.05),
            (self.driver.execute_script(SCROLL), drawn))

        # Typing draws the new block; the choice outlives a restart.
        self.focus_end_of_note()
        self.press("Return")
        self.type("the end")
        self.assertTrue(self.wait_until(lambda: (self.minimap() or {}).get("blocks") == blocks + 1), self.minimap())
        self.restart()
        self.wait_css('.note-body[data-ready="true"] .be-editor')
        self.assertTrue(self.wait_until(lambda: (self.minimap() or {}).get("blocks") == blocks + 1), self.minimap())
        self.focus_end_of_note()
        self.run_from_palette("minimap", "toggle-minimap")
        self.wait_gone(".minimap")
        self.wait_setting(lambda s: s["app"]["showMinimap"], False)

    def test_the_minimap_stands_on_the_left_in_arabic(self):
        self.long_note("رحلات", 60)
        self.run_from_palette("minimap", "toggle-minimap")
        self.to_arabic()
        self.assertTrue(self.wait_until(lambda: (self.minimap() or {}).get("side") == "left"), self.minimap())
        self.assertGreater(self.minimap()["drawn"], 100)


class WelcomeTest(ViewToolsTest):
    """A true first start: nothing stored, so the welcome dialog shows."""

    first_start = True

    def test_the_welcome_dialog_shows_once_on_a_first_start(self):
        dialog = self.wait_css(".welcome-dialog")
        self.assertEqual(self.local("pemro.welcome"), "pending")
        self.assertIn("Ctrl+P", self.text(dialog))
        self.assertTrue(self.wait_until(lambda: self.focused("e.dataset.action === 'finish-welcome'")))
        save_x_screen("welcome-en.png")
        set_look(self.driver, "ar", "light")
        self.assertEqual(self.text(self.css(".welcome-dialog .dialog-title")), "مرحبًا بك في توفرين")
        save_x_screen("welcome-ar.png")
        set_look(self.driver, "en", "dark")

        # Closed from the keyboard, it is done for good.
        self.press("Escape")
        self.wait_gone(".welcome-dialog")
        self.assertEqual(self.local("pemro.welcome"), "done")
        self.restart()
        self.wait_css(".app")
        self.next_frames()
        self.assertEqual(self.all(".welcome-dialog"), [])

    def test_a_welcome_left_pending_shows_again_and_its_button_finishes_it(self):
        self.wait_css(".welcome-dialog")
        self.restart()
        self.click(self.wait_css('.welcome-dialog [data-action="finish-welcome"]'))
        self.wait_gone(".welcome-dialog")
        self.assertEqual(self.local("pemro.welcome"), "done")


class DiagnosticsTest(ViewToolsTest):
    SHOWN = """
    const shown = (s) => { const e = document.querySelector(s); return !!e && getComputedStyle(e).display !== 'none'
                                                                       && getComputedStyle(e).visibility !== 'hidden'; };
    return ['.titlebar', '.editor-toolbar', '.nav', '.explorer', '.editor-scroll'].filter(shown);
    """

    def shown(self):
        return self.driver.execute_script(self.SHOWN)

    def test_the_resize_diagnostic_layouts_cycle_with_their_key_and_are_kept(self):
        self.note_with_lines("bench", "layout", "a line")
        everything = [".titlebar", ".editor-toolbar", ".nav", ".explorer", ".editor-scroll"]
        self.assertEqual(self.shown(), everything)
        self.assertEqual(self.all(".resize-diagnostic-badge"), [])
        layouts = [
            ("no-chrome", [".nav", ".explorer", ".editor-scroll"]),
            ("no-panels", [".titlebar", ".editor-toolbar", ".editor-scroll"]),
            ("minimal", [".editor-scroll"]),
            ("off", everything),
        ]
        for mode, parts in layouts:
            self.press("ctrl+alt+shift+r")
            self.assertTrue(self.wait_until(lambda: self.local("pemro.resizeDiagnosticMode") == mode))
            self.assertTrue(self.wait_until(lambda: self.shown() == parts), (mode, self.shown()))
            if mode == "no-panels":
                self.assertIn("no panels", self.text(self.css(".resize-diagnostic-badge")))
                save_x_screen("resize-diagnostic-en.png")
        # The note kept the keyboard throughout.
        self.type("!")
        self.wait_file(lambda p, text: p.endswith("/layout.md") and "a line!" in text)

        # A layout chosen is there again at the next start.
        self.press("ctrl+alt+shift+r")
        self.assertTrue(self.wait_until(lambda: self.local("pemro.resizeDiagnosticMode") == "no-chrome"))
        self.restart()
        self.wait_css(".app")
        self.assertTrue(self.wait_until(lambda: self.shown() == [".nav", ".explorer", ".editor-scroll"]), self.shown())

    def test_a_debug_switch_turns_on_the_editors_console_output(self):
        self.note_with_lines("tables", "grid", "above")
        self.paste("<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>")
        self.wait_file(lambda p, text: p.endswith("/grid.md") and text.count("<tr") == 2)
        # Off by default: adding a row writes nothing.
        self.driver.execute_script("window.__debugLines = []; console.debug = (...a) => window.__debugLines.push(a);")
        self.click(self.wait_css(".be-table .be-table-add-row"))
        self.wait_file(lambda p, text: p.endswith("/grid.md") and text.count("<tr") == 3)
        self.assertEqual(self.driver.execute_script("return window.__debugLines"), [])
        # Switched on by its stored key, the next row is written out.
        self.driver.execute_script("localStorage.setItem('tableRowDebug', '1')")
        self.click(self.css(".be-table .be-table-add-row"))
        self.wait_file(lambda p, text: p.endswith("/grid.md") and text.count("<tr") == 4)
        lines = self.driver.execute_script("return window.__debugLines")
        rows = [line[1]["rows"] for line in lines if line[0] == "[tableRowDebug]"]
        self.assertEqual(rows, [[3, 4]], lines)
        # Only the switch that is on writes.
        self.assertEqual({line[0] for line in lines}, {"[tableRowDebug]"})
