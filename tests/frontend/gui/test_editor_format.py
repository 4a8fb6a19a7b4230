"""Text colour, highlight, size and font put on a note's words from the keyboard in the running
application, checked in the note file and on the screen, before and after the note is reopened."""
import os
import re
import subprocess
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from support import harness
from support.ui_driver import SharedUiTest

SHOTS = os.environ.get("TOVRIN_SHOTS", "")
GRAB = """
import sys, gi
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk
root = Gdk.get_default_root_window()
Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height()).savev(sys.argv[1], "png", [], [])
"""

# Selects the text of the block holding `arguments[0]`, or puts the caret at its start when
# `arguments[1]` is true.
SELECT_BLOCK = """
const block = [...document.querySelectorAll('.note-body[data-ready="true"] .be-editor > *')]
  .find((b) => b.textContent === arguments[0]);
const range = document.createRange();
range.selectNodeContents(block);
if (arguments[1]) {
  const first = document.createTreeWalker(block, NodeFilter.SHOW_TEXT).nextNode();
  range.setStart(first, 1);
  range.collapse(true);
}
getSelection().removeAllRanges();
getSelection().addRange(range);
"""

# The keys this suite gives, in the shortcuts screen, to the menus that have none by default.
BINDINGS = [
    ("open-text-color-palette", "c"),
    ("open-highlight-color-palette", "g"),
    ("open-font-family-menu", "f"),
    ("apply-text-color", "t"),
]


class EditorFormatTest(SharedUiTest):
    def shot(self, name):
        if SHOTS:
            subprocess.run([sys.executable, "-c", GRAB, os.path.join(SHOTS, name)], check=True, timeout=30,
                           env=dict(os.environ, DISPLAY=harness.start_display()))

    def select(self, text, caret=False):
        self.driver.execute_script(SELECT_BLOCK, text, caret)

    def menu_labels(self):
        self.wait_css(".menu")
        return [self.text(i.find_element(By.CSS_SELECTOR, "span")) for i in self.all(".menu-item")]

    def pick(self, label):
        """Moves down the open menu with the arrow key to `label` and takes it with Enter."""
        labels = self.menu_labels()
        self.assertIn(label, labels)
        self.keys(*([Keys.ARROW_DOWN] * labels.index(label)), Keys.ENTER)
        self.wait_gone(".menu")

    def styled(self, text):
        """The computed style of the words `text` as the note shows them."""
        return self.driver.execute_script("""
            const spans = [...document.querySelectorAll('.note-body[data-ready="true"] .be-editor span')];
            const span = spans.reverse().find((s) => s.textContent === arguments[0]);
            if (!span) return null;
            const style = getComputedStyle(span);
            return {color: style.color, background: style.backgroundColor, size: style.fontSize, family: style.fontFamily};""", text)

    def test_formatting_from_the_keyboard_reaches_the_file_and_survives_reopening(self):
        self.new_notebook("styles")
        self.new_note("painted", "green words")
        path = self.wait_file(lambda p, text: p.endswith("/painted.md") and "green words" in text)

        # Keys for the palettes and the font menu, given the way a user gives them.
        self.keys(Keys.F4)
        for shortcut, key in BINDINGS:
            button = self.wait_css(f'[data-shortcut="{shortcut}"] .kbd-button')
            button.location_once_scrolled_into_view
            self.assertFalse(self.css(f'[data-shortcut="{shortcut}"]').find_elements(By.CSS_SELECTOR, ".shortcut-unavailable"), shortcut)
            button.click()
            self.wait_css("[data-recording-shortcut]")
            self.chord(Keys.CONTROL, Keys.ALT, key)
            self.assertTrue(self.wait_until(lambda: self.text(self.css(f'[data-shortcut="{shortcut}"] .kbd-button')) == f"Ctrl+Alt+{key.upper()}"))
        self.ctrl("w")
        self.wait_gone(".settings")

        for line in ("marked words", "bigger words", "outfit words", "copied look", "same again"):
            self.new_line(line)
        self.wait_file(lambda p, text: p == path and "same again" in text)

        # Text colour from its palette: the palette opens at the selection and the arrow keys choose.
        self.select("green words")
        self.chord(Keys.CONTROL, Keys.ALT, "c")
        self.assertEqual(self.menu_labels()[:3], ["Default colour", "Red", "Orange"])
        self.shot("editor-text-colour-palette-dark-en.png")
        self.pick("Green")
        self.wait_file(lambda p, text: p == path and '<span style="color:#0f7b6c">green words</span>' in text)

        # "Apply" puts the last text colour used on other words, without the palette.
        self.select("same again")
        self.chord(Keys.CONTROL, Keys.ALT, "t")
        self.wait_file(lambda p, text: p == path and '<span style="color:#0f7b6c">same again</span>' in text)

        self.select("marked words")
        self.chord(Keys.CONTROL, Keys.ALT, "g")
        self.pick("Yellow")
        self.wait_file(lambda p, text: p == path and '<span style="background-color:#fff3a3">marked words</span>' in text)

        # Two steps up from the note's default size of 14px, then one back.
        self.select("bigger words")
        for _ in range(3):
            self.chord(Keys.CONTROL, Keys.SHIFT, ".")
        self.wait_file(lambda p, text: p == path and '<span style="font-size:20px">bigger words</span>' in text)
        self.chord(Keys.CONTROL, Keys.SHIFT, ",")
        self.wait_file(lambda p, text: p == path and '<span style="font-size:18px">bigger words</span>' in text)

        self.select("outfit words")
        self.chord(Keys.CONTROL, Keys.ALT, "f")
        self.pick("Outfit")
        self.wait_file(lambda p, text: p == path and
                       "<span style=\"font-family:&#39;Outfit&#39;, &#39;Segoe UI&#39;, system-ui, -apple-system, sans-serif\">outfit words</span>" in text)

        # The formatting of the green words, copied at the caret, pasted onto other words.
        self.select("green words", caret=True)
        self.chord(Keys.CONTROL, Keys.SHIFT, "c")
        self.select("copied look")
        self.chord(Keys.CONTROL, Keys.SHIFT, "v")
        self.wait_file(lambda p, text: p == path and '<span style="color:#0f7b6c">copied look</span>' in text)
        saved = self.read(path)

        # Reopened, the note shows every style and its file is as it was.
        self.ctrl("w")
        painted_tab = lambda: [t for t in self.all('[role="tab"]') if self.text(t) == "painted"]
        self.assertTrue(self.wait_until(lambda: not painted_tab()))
        self.tree_row("Notes").click()
        self.note_row("painted").click()
        self.assertTrue(self.wait_until(painted_tab))
        expected = {
            "green words": ("color", "rgb(15, 123, 108)"),
            "marked words": ("background", "rgb(255, 243, 163)"),
            "bigger words": ("size", "18px"),
            "copied look": ("color", "rgb(15, 123, 108)"),
        }
        for words, (prop, value) in expected.items():
            with self.subTest(words=words):
                self.assertTrue(self.wait_until(lambda: (self.styled(words) or {}).get(prop) == value), f"{words}: {self.styled(words)}")
        self.assertTrue(re.match(r"[\"']?Outfit", self.styled("outfit words")["family"]), self.styled("outfit words"))
        self.assertEqual(self.read(path), saved)

        # The palette speaks the interface's language, and shows in the light theme too.
        self.keys(Keys.F4)
        self.wait_css('[data-pref="language"] [data-value="ar"]').click()
        self.css('[data-pref="theme"] [data-value="light"]').click()
        self.ctrl("w")
        self.wait_gone(".settings")
        self.select("marked words")
        self.chord(Keys.CONTROL, Keys.ALT, "g")
        self.assertEqual(self.menu_labels()[:2], ["بلا تظليل", "أصفر"])
        self.shot("editor-highlight-palette-light-ar.png")
        self.keys(Keys.ESCAPE)
        self.wait_gone(".menu")
        self.keys(Keys.F4)
        self.wait_css('[data-pref="language"] [data-value="en"]').click()
        self.css('[data-pref="theme"] [data-value="dark"]').click()
        self.ctrl("w")
        self.wait_gone(".settings")
