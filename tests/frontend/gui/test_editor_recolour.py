"""Switching the theme recolours what would not read on it, in the running application: black ink and
pale highlights of the open note through its editor (one step of its undo history) and of closed notes
in their files; the colours come back with the theme."""
import os

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from support.ui_driver import SharedUiTest, save_page_screenshot

SHOTS = os.environ.get("TOVRIN_SHOTS", "")

COLOURED = ('<p data-pemro-block-id="7"><span style="color:#000000">ink</span> and '
            '<span style="background-color:#fff3a3">marker</span></p>'
            '<table data-pemro-block-id="8"><tbody><tr><td><span style="color:#000000">cell</span></td></tr></tbody></table>')


class RecolourTest(SharedUiTest):
    def setUp(self):
        self.reset_look()

    def shot(self, name):
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, name))

    def test_a_theme_switch_recolours_open_and_closed_notes(self):
        self.new_notebook("colours")
        self.new_note("closed", "one")
        self.paste(COLOURED)
        closed = self.note_file("closed", "marker")
        self.new_note("open", "two")
        self.paste(COLOURED)
        opened = self.note_file("open", "marker")
        stored = {closed: self.read(closed), opened: self.read(opened)}
        self.assertIn('<span style="color:rgb(0, 0, 0)">ink</span>', stored[opened])
        # The user gave the theme switch a key in the shortcut settings.
        self.driver.execute_script("""
            const s = window.__tovrinData.shortcuts;
            s.updateActiveBindings({...s.activeProfile().bindings, 'toggle-theme': s.parseKeys('Ctrl+Alt+J')});""")
        self.css(".note-body .be-editor").click()

        # Black ink and a pale highlight read well on the light theme: nothing changes.
        self.chord(Keys.CONTROL, Keys.ALT, "j")
        self.wait_until(lambda: "dark" not in self.driver.execute_script("return document.documentElement.className"))
        self.assertEqual({p: self.read(p) for p in stored}, stored)

        # On the dark theme they are mirrored: the open note through its editor, the other in its file.
        self.chord(Keys.CONTROL, Keys.ALT, "j")
        self.wait_file(lambda p, text: p == opened and
                       '<span style="color:#ffffff">ink</span> and <span style="background-color:#5c5000">marker</span>' in text)
        self.wait_file(lambda p, text: p == closed and
                       '<span style="color: #ffffff;">ink</span> and <span style="background-color: #5c5000;">marker</span>' in text)
        self.assertIn('<td><span style="color:#ffffff">cell</span></td>', self.read(opened))
        self.assertIn('<td><span style="color: #ffffff;">cell</span></td>', self.read(closed))
        ink = self.wait_css('.note-body .be-editor span[style*="color"]')
        self.assertEqual(self.driver.execute_script("return getComputedStyle(arguments[0]).color", ink), "rgb(255, 255, 255)")
        self.shot("editor-recoloured-dark-en.png")
        # The recolouring of the open note is one step of its undo history.
        self.ctrl("z")
        self.wait_file(lambda p, text: p == opened and '<span style="color:rgb(0, 0, 0)">ink</span> and '
                       '<span style="background-color:rgb(255, 243, 163)">marker</span>' in text
                       and '<td><span style="color:rgb(0, 0, 0)">cell</span></td>' in text)
        self.ctrl("y")
        self.wait_file(lambda p, text: p == opened and '<span style="color:#ffffff">ink</span>' in text)

        # Back to light: the colours the notes had come back.
        self.chord(Keys.CONTROL, Keys.ALT, "j")
        self.wait_file(lambda p, text: p == opened and
                       '<span style="color:#000000">ink</span> and <span style="background-color:#fff3a3">marker</span>' in text)
        self.wait_file(lambda p, text: p == closed and
                       '<span style="color: #000000;">ink</span> and <span style="background-color: #fff3a3;">marker</span>' in text)

    def test_recolouring_two_notes_by_hand(self):
        painted = ('<p><span style="color:#ff0000">red ink</span> and '
                   '<span style="background-color:#ffff00">marked</span> words</p>')
        self.new_notebook("paint")
        self.new_note("first", "one")
        self.paste(painted)
        first = self.note_file("first", "marked")
        self.new_note("second", "two")
        self.paste(painted)
        second = self.note_file("second", "marked")

        # The open note is chosen; the closed one is added by hand.
        self.context_menu(self.note_row("second"), "Recolour…")
        dialog = self.wait_css('[data-feature="recolour"]')
        titles = [label for label in dialog.find_elements(By.CSS_SELECTOR, ".recolour-note-list label")
                  if self.text(label.find_element(By.CSS_SELECTOR, ".recolour-note-title")) == "first"]
        titles[0].click()
        text_row = self.wait_css('.recolour-row[data-scope="text"][data-colour="#ff0000"]')
        self.assertEqual([r.get_attribute("data-colour") for r in self.all('.recolour-row[data-scope="highlight"]')],
                         ["#ffff00"])
        Select(text_row.find_element(By.CSS_SELECTOR, "select")).select_by_value("change")
        field = self.wait_css(".recolour-to")
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys("0000ff")
        Select(self.css('.recolour-row[data-scope="highlight"] select')).select_by_value("remove")
        apply = self.css('[data-action="apply-recolour"]')
        self.assertEqual(self.text(apply), "Recolour 2 notes")
        self.shot("recolour-dialog-dark-en.png")
        apply.click()
        self.wait_gone('[data-feature="recolour"]')
        self.assertTrue(self.wait_until(lambda: [t for t in self.all(".toast") if "2 notes recoloured" in self.text(t)]))

        # The closed note's file is rewritten; the open one is saved by its editor.
        def recoloured(text):
            return "0000ff" in text and "marked" in text and "ff0000" not in text and "255, 0, 0" not in text \
                and "ffff00" not in text and "255, 255, 0" not in text and "background" not in text
        self.wait_file(lambda p, text: p == first and recoloured(text))
        self.wait_file(lambda p, text: p == second and recoloured(text))
        self.assertIn('<span style="color: #0000ff;">red ink</span>', self.read(first))
        ink = self.wait_css('.note-body .be-editor span[style*="color"]')
        self.assertEqual(self.driver.execute_script("return getComputedStyle(arguments[0]).color", ink), "rgb(0, 0, 255)")
