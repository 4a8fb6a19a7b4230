"""The note editor's blocks with their own controls in the running application: the callout's emoji
picker, a list marker's style, the video block, and these in right-to-left blocks; checked on the screen
and in the note files."""
import os

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from support.ui_driver import SharedUiTest, save_page_screenshot

SHOTS = os.environ.get("TOVRIN_SHOTS", "")


class EditorBlocksTest(SharedUiTest):
    def setUp(self):
        self.reset_look()

    def fresh_note(self, title, body):
        if not [r for r in self.all(".notebook-row .row-label") if self.text(r) == "blocks"]:
            self.new_notebook("blocks")
        return self.new_note(title, body)

    def shot(self, name):
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, name))

    def pseudo(self, element, prop):
        return self.driver.execute_script("return getComputedStyle(arguments[0], '::before')[arguments[1]]", element, prop)

    def test_the_callout_emoji_is_picked_from_the_keyboard_and_undone(self):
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

    def test_a_list_markers_style_is_kept_in_the_note(self):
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

    def test_a_ticked_box_and_a_link_show_the_interface_accent_in_each_theme(self):
        self.fresh_note("accent", "see ")
        self.keys(Keys.ENTER, "[ ] ", "done")
        self.wait_css(".be-task .be-check").click()
        path = self.note_file("accent", "see")
        self.wait_file(lambda p, text: p == path and 'data-checked="true"><p>done</p>' in text)
        self.paste('<p data-pemro-block-id="7"><a href="https://example.org/">web</a></p>')
        self.wait_file(lambda p, text: p == path and '<a href="https://example.org/">web</a>' in text)
        for theme in ("dark", "light"):
            with self.subTest(theme=theme):
                answer = self.driver.execute_async_script(
                    "const done = arguments[arguments.length - 1]; window.__tovrinDataReady"
                    ".then(() => window.__tovrinData.update({theme: arguments[0]})).then(() => done(null), e => done(String(e)));",
                    theme)
                self.assertIsNone(answer)
                self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
                    "return document.documentElement.classList.contains('dark')") == (theme == "dark")))
                colours = self.driver.execute_script("""
                    const probe = document.createElement('span');
                    probe.style.color = 'var(--accent)';
                    document.body.append(probe);
                    const accent = getComputedStyle(probe).color;
                    probe.remove();
                    return {accent,
                            box: getComputedStyle(document.querySelector('.be-task[data-checked="true"] .be-check')).backgroundColor,
                            link: getComputedStyle(document.querySelector('.note-body .be-editor a')).color};""")
                self.assertEqual(colours["box"], colours["accent"], colours)
                self.assertEqual(colours["link"], colours["accent"], colours)

    def test_a_video_block_plays_in_place_and_writes_nothing(self):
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

    def test_the_pickers_sit_at_the_start_of_right_to_left_blocks(self):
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

    def test_pasted_links_that_could_run_are_dropped(self):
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
