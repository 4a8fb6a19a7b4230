"""Links to a line of a note in the running application: "[Note title#3]" followed with Ctrl+click opens
that note with the caret on its third line."""
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from support.ui_driver import UiTest

# The block that holds the caret, and the note of the frame around it.
CARET = """
const node = getSelection().anchorNode;
const el = node && (node.nodeType === 1 ? node : node.parentElement);
const block = el && el.closest('[data-block-id]');
const frame = el && el.closest('.editor-frame');
return block && frame ? [frame.querySelector('input.note-title').value, block.textContent] : null;
"""


class LineLinkTest(UiTest):
    def follow(self, link):
        ActionChains(self.driver).key_down(Keys.CONTROL).click(link).key_up(Keys.CONTROL).perform()

    def test_a_line_link_opens_its_note_at_the_line(self):
        self.new_notebook("links")
        self.new_note("target", "first")
        self.keys(Keys.ENTER, "second", Keys.ENTER, "third", Keys.ENTER, "fourth")
        self.note_file("target", "fourth")
        self.new_note("source", "links")
        self.paste("<p>see [target#3] and [target#9] and [nowhere#1]</p>")
        self.note_file("source", "[nowhere#1]")
        links = self.all(".note-body .be-line-link")
        self.assertEqual([self.text(link) for link in links], ["[target#3]", "[target#9]", "[nowhere#1]"])

        # A plain click only puts the caret in the link's text.
        links[0].click()
        self.next_frames()
        self.assertEqual(self.driver.execute_script(CARET)[0], "source")

        # A note that is not there says so, and nothing else opens.
        self.follow(links[2])
        self.wait_toast("No note is titled “nowhere”.")
        self.assertEqual(self.css(".editor-frame input.note-title").get_attribute("value"), "source")
        # A line the note does not have says so; the note opens all the same.
        self.follow(links[1])
        self.wait_toast("“target” has no line 9.")
        self.wait_until(lambda: self.css(".editor-frame input.note-title").get_attribute("value") == "target")

        self.note_row("source").click()
        link = self.wait_css('.editor-frame[data-note-id] .note-body[data-ready="true"] .be-line-link')
        self.follow(link)
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(CARET) == ["target", "third"]),
                        f"caret at {self.driver.execute_script(CARET)}")
        # The caret is at the start of that line: what is typed lands there, in the file too.
        self.keys("x")
        self.note_file("target", "xthird")

    def wait_toast(self, text):
        self.assertTrue(self.wait_until(lambda: [t for t in self.all(".toast") if text in self.text(t)]),
                        f"no toast {text}: {[self.text(t) for t in self.all('.toast')]}")
