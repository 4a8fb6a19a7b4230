"""The note editor's pickers, video blocks and theme recolouring in the running application,
checked on the screen and in the note files."""
import os

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

import harness
from ui_driver import SharedUiTest, save_page_screenshot

SHOTS = os.environ.get("TOVRIN_SHOTS", "")

COLOURED = ('<p data-pemro-block-id="7"><span style="color:#000000">ink</span> and '
            '<span style="background-color:#fff3a3">marker</span></p>'
            '<table data-pemro-block-id="8"><tbody><tr><td><span style="color:#000000">cell</span></td></tr></tbody></table>')


class EditorMoreTest(SharedUiTest):
    notebook_made = False

    def fresh_note(self, title, body):
        if not EditorMoreTest.notebook_made:
            self.new_notebook("more")
            EditorMoreTest.notebook_made = True
        return self.new_note(title, body)

    def note_file(self, title, holding):
        return self.wait_file(lambda p, text: p.endswith(f"/{title}.md") and holding in text)

    def paste(self, html):
        # What copying blocks out of another note puts on the clipboard.
        self.driver.execute_script("""
            const editor = document.querySelector('.note-body[data-ready="true"] .be-editor');
            const data = new DataTransfer();
            data.setData('text/html', arguments[0]);
            editor.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));""", html)

    def shot(self, name):
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, name))

    def pseudo(self, element, prop):
        return self.driver.execute_script("return getComputedStyle(arguments[0], '::before')[arguments[1]]", element, prop)

    def test_1_callout_emoji_picker(self):
        self.fresh_note("callout", "intro")
        self.paste('<blockquote data-callout="true"><p data-pemro-block-id="5">Remember the milk</p></blockquote>')
        emoji = self.wait_css(".be-callout .be-callout-emoji")
        self.assertEqual(self.text(emoji), "💡")
        path = self.note_file("callout", "Remember the milk")
        self.assertIn('<blockquote data-callout="true"><p', self.read(path))

        emoji.click()
        self.wait_css(".be-emoji-picker")
        self.assertEqual(len(self.all(".be-emoji-picker .be-emoji")), 32)
        self.assertEqual(self.driver.execute_script("return document.activeElement.dataset.emoji"), "💡")
        self.shot("editor-callout-emoji-picker-dark-en.png")
        # The arrow keys move through the grid; Enter takes the emoji.
        self.keys(Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ENTER)
        self.wait_gone(".be-emoji-picker")
        self.wait_file(lambda p, text: p == path and '<blockquote data-callout="true" data-pemro-callout-emoji="📝">' in text)
        self.assertEqual(self.text(self.css(".be-callout .be-callout-emoji")), "📝")

        # Escape leaves the emoji as it is; undo and redo take the choice back and forth.
        self.css(".be-callout .be-callout-emoji").click()
        self.wait_css(".be-emoji-picker")
        self.keys(Keys.ESCAPE)
        self.wait_gone(".be-emoji-picker")
        self.assertIn('data-pemro-callout-emoji="📝"', self.read(path))
        self.css(".be-callout").click()
        self.ctrl("z")
        self.wait_file(lambda p, text: p == path and 'data-callout="true"><p' in text)
        self.assertEqual(self.text(self.css(".be-callout .be-callout-emoji")), "💡")
        self.ctrl("y")
        self.wait_file(lambda p, text: p == path and 'data-pemro-callout-emoji="📝"' in text)

        # "Default" goes back to the bulb, which the file does not name.
        self.css(".be-callout .be-callout-emoji").click()
        self.wait_css(".be-emoji-picker .be-emoji-default").click()
        self.wait_file(lambda p, text: p == path and 'data-callout="true"><p' in text)

    def test_2_marker_style_editor(self):
        self.fresh_note("markers", "- milk")
        item = self.wait_css(".be-bullet")
        path = self.note_file("markers", "<ul><li")
        # The marker sits in the item's leading padding; a click there opens its style.
        ActionChains(self.driver).move_to_element_with_offset(item, -item.size["width"] // 2 + 8, 0).click().perform()
        self.wait_css(".be-marker-editor")
        self.css('.be-marker-editor [data-setting="c"] [data-value="#e03e3e"]').click()
        self.css('.be-marker-editor [data-toggle="b"]').click()
        Select(self.css('.be-marker-editor select[data-setting="s"]')).select_by_value("20")
        self.wait_file(lambda p, text: p == path and
                       '<li data-pemro-block-id="1" data-pemro-marker-color="#e03e3e" data-pemro-marker-style="s=20;b=1">milk</li>' in text)
        item = self.css(".be-bullet")
        self.assertEqual(self.pseudo(item, "color"), "rgb(224, 62, 62)")
        self.assertEqual(self.pseudo(item, "fontWeight"), "700")
        self.assertEqual(self.pseudo(item, "fontSize"), "20px")
        self.assertEqual(self.css('.be-marker-editor [data-toggle="b"]').get_attribute("aria-pressed"), "true")
        self.shot("editor-marker-style-dark-en.png")
        self.css(".be-marker-editor .be-marker-clear").click()
        self.wait_file(lambda p, text: p == path and '<li data-pemro-block-id="1">milk</li>' in text)
        self.keys(Keys.ESCAPE)
        self.wait_gone(".be-marker-editor")

        # A checklist item keeps only the colour and size of its box: its editor offers just those.
        self.css(".be-bullet").click()
        self.keys(Keys.END, Keys.ENTER, Keys.ENTER, "[ ] ", "bread")
        check = self.wait_css(".be-task .be-check")
        ActionChains(self.driver).context_click(check).perform()
        self.wait_css(".be-marker-editor")
        self.assertEqual(self.all('.be-marker-editor [data-setting="h"]'), [])
        self.assertEqual(self.all('.be-marker-editor [data-toggle="b"]'), [])
        self.css('.be-marker-editor [data-setting="c"] [data-value="#0f7b6c"]').click()
        # The context click styles the box without ticking it.
        self.wait_file(lambda p, text: p == path and 'data-checked="false" data-pemro-marker-color="#0f7b6c"><p>bread</p>' in text)
        self.keys(Keys.ESCAPE)
        self.wait_gone(".be-marker-editor")
        self.assertEqual(self.driver.execute_script(
            "return getComputedStyle(document.querySelector('.be-task .be-check')).borderTopColor"), "rgb(15, 123, 108)")

    def test_3_video_block_plays_in_place(self):
        self.fresh_note("video", "watch")
        self.paste('<div data-pemro-block-id="4" data-pemro-video-placeholder="true" data-pemro-video-provider="youtube" '
                   'data-pemro-video-id="dQw4w9WgXcQ" data-pemro-video-caption="Launch talk"></div>')
        play = self.wait_css(".be-video .be-video-play")
        self.assertIn("Launch talk", self.text(play))
        # Nothing is fetched from the provider until the user asks to play.
        self.assertEqual(self.all(".be-video-frame"), [])
        path = self.note_file("video", 'data-pemro-video-id="dQw4w9WgXcQ"')
        saved = self.read(path)
        play.click()
        frame = self.wait_css(".be-video .be-video-frame")
        self.assertEqual(frame.get_attribute("src"), "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?autoplay=1&rel=0")
        self.assertEqual(frame.get_attribute("sandbox"), "allow-scripts allow-same-origin allow-presentation")
        self.shot("editor-video-playing-dark-en.png")
        # Typing elsewhere in the note keeps the player as it is, and playing wrote nothing.
        self.css("p.be-paragraph").click()
        self.keys(Keys.END, " now")
        self.wait_file(lambda p, text: p == path and "watch now" in text)
        self.assertTrue(self.driver.execute_script("return arguments[0].isConnected", frame))
        self.assertEqual(self.read(path).replace("watch now", "watch"), saved)

    def test_4_theme_switch_recolours_open_and_closed_notes(self):
        self.fresh_note("closed", "one")
        self.paste(COLOURED)
        closed = self.note_file("closed", "marker")
        self.fresh_note("open", "two")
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

    def open_tab(self, title):
        tabs = [t for t in self.all('[role="tab"]') if self.text(t.find_element(By.CSS_SELECTOR, ".tab-title")) == title]
        self.assertTrue(tabs, f"no tab {title}")
        tabs[0].click()
        self.wait_until(lambda: [f for f in self.all("input.note-title") if f.get_attribute("value") == title])
        return self.wait_css('.note-body[data-ready="true"] .be-editor')

    def session_history(self, note_id):
        """The undo history kept for a note in the web view's storage, or None."""
        return harness.run_async(self.driver, """
            const open = indexedDB.open("pemro-editor-sessions", 1);
            const db = await new Promise((ok, fail) => { open.onsuccess = () => ok(open.result); open.onerror = fail; });
            const get = db.transaction("notes").objectStore("notes").get(args[0]);
            const record = await new Promise((ok) => { get.onsuccess = () => ok(get.result); get.onerror = () => ok(null); });
            db.close();
            return record ? record.history ?? "" : null;""", note_id)["ok"]

    def test_5_undo_history_outlives_the_pane_until_the_tab_closes(self):
        self.fresh_note("elsewhere", "other")
        self.fresh_note("history", "first")
        path = self.note_file("history", "first")
        self.keys(" words")
        self.wait_file(lambda p, text: p == path and "first words" in text)
        note_id = [t for t in self.all('[role="tab"]') if self.text(t.find_element(By.CSS_SELECTOR, ".tab-title")) == "history"][0] \
            .get_attribute("data-tab-note")
        # Another note in the pane and back: the history is kept, and the typing can still be undone.
        self.open_tab("elsewhere")
        self.assertTrue(self.wait_until(lambda: (self.session_history(note_id) or "").startswith("PEMRO-HISTORY 1")))
        self.open_tab("history").click()

        def undo_reaches_the_file():
            self.ctrl("z")
            return "words" not in self.read(path)
        self.assertTrue(self.wait_until(undo_reaches_the_file), self.read(path))
        self.ctrl("y")
        self.wait_file(lambda p, text: p == path and "first words" in text)

        # Closing the tab drops the history: after reopening, undo has nothing to take back.
        tab = [t for t in self.all('[role="tab"]') if self.text(t.find_element(By.CSS_SELECTOR, ".tab-title")) == "history"][0]
        tab.find_element(By.CSS_SELECTOR, ".tab-close").click()
        self.wait_until(lambda: not [f for f in self.all("input.note-title") if f.get_attribute("value") == "history"])
        self.assertTrue(self.wait_until(lambda: self.session_history(note_id) is None), "the history outlived its tab")
        self.note_row("history").click()
        self.wait_until(lambda: [f for f in self.all("input.note-title") if f.get_attribute("value") == "history"])
        editor = self.wait_css('.note-body[data-ready="true"] .be-editor')
        editor.click()
        self.ctrl("z")
        self.chord(Keys.CONTROL, Keys.END)
        self.keys(" again")
        self.wait_file(lambda p, text: p == path and "again" in text)
        self.assertIn("first words again", self.read(path))


    def test_6_pickers_in_right_to_left_blocks(self):
        self.driver.execute_script("window.__tovrinData.update({language: 'ar', theme: 'light'})")
        self.fresh_note("rtl", "x")
        self.paste('<ul><li data-pemro-block-id="3">حليب طازج</li></ul>'
                   '<blockquote data-callout="true"><p data-pemro-block-id="4">تذكير مهم</p></blockquote>')
        path = self.note_file("rtl", "تذكير مهم")
        # The emoji stands at the right of an Arabic callout, clear of its text.
        boxes = self.driver.execute_script("""
            const callout = document.querySelector('.be-callout');
            const range = document.createRange();
            range.selectNodeContents(callout.querySelector('.be-callout-emoji').nextSibling ?? callout);
            return [callout.querySelector('.be-callout-emoji').getBoundingClientRect().toJSON(), range.getBoundingClientRect().toJSON()];""")
        emoji, text = boxes
        self.assertGreaterEqual(emoji["left"], text["right"])
        # The marker of a right-to-left item sits at its right edge, and a click there opens its style.
        item = self.wait_css(".be-bullet")
        self.assertEqual(self.driver.execute_script("return getComputedStyle(arguments[0]).direction", item), "rtl")
        ActionChains(self.driver).move_to_element_with_offset(item, item.size["width"] // 2 - 8, 0).click().perform()
        self.wait_css(".be-marker-editor")
        self.assertEqual(self.text(self.css(".be-marker-editor .be-marker-clear")), "مسح النمط")
        self.css('.be-marker-editor [data-setting="c"] [data-value="#0b6e99"]').click()
        self.wait_file(lambda p, text: p == path and ' data-pemro-marker-color="#0b6e99">حليب طازج</li>' in text)
        self.shot("editor-marker-style-light-ar.png")
        self.keys(Keys.ESCAPE)
        self.wait_gone(".be-marker-editor")
        self.css(".be-callout .be-callout-emoji").click()
        self.wait_css(".be-emoji-picker")
        self.shot("editor-callout-emoji-picker-light-ar.png")
        self.keys(Keys.ESCAPE)
        self.wait_gone(".be-emoji-picker")

    def test_7_pasted_links_that_could_run_are_dropped(self):
        # Marked as our own copy, so it skips the clean-up of foreign HTML: the links are still
        # judged when the note is read in, and only web, mail and note links reach the file.
        self.fresh_note("links", "x")
        self.paste('<p data-pemro-block-id="9"><a href="javascript:alert(1)">run me</a> '
                   '<a href="data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;">page</a> '
                   '<a href=" JAVASCRIPT:alert(2)">shout</a> <a href="https://example.org/">web</a></p>')
        path = self.note_file("links", "shout")
        text = self.read(path)
        self.assertIn('<a href="https://example.org/">web</a>', text)
        self.assertIn("run me", text)
        for refused in ["javascript:", "JAVASCRIPT:", "data:text/html"]:
            self.assertNotIn(refused, text)
        self.assertEqual(self.driver.execute_script(
            "return [...document.querySelectorAll('.be-editor a')].map(a => a.getAttribute('href'))"), ["https://example.org/"])
