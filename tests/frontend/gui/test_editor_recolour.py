"""Switching the theme recolours what would not read on it, in the running application: black ink and
pale highlights of the open note through its editor (one step of its undo history) and of closed notes
in their files; the colours come back with the theme."""
import os

from selenium.webdriver.common.keys import Keys

from ui_driver import SharedUiTest, save_page_screenshot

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
