"""How the chat takes a service's answers, in the real application against the fake service on
127.0.0.1: an answer streamed in a flood of tiny pieces (some 19,000 a second) leaves the page free, so
text typed into the open note with real keys meanwhile reaches its file while the service still sends,
and the answer shows every piece it sent; a right-to-left answer
saved as a note keeps its headings and lists, its items stand in their own direction, and no control
that reorders text goes into the note. One start per suite."""
import html
import re

import test_feature_ai_promises as promises
from test_feature_recaps import AssistantTest


def paragraphs(text):
    """The texts of a note file's paragraphs, in order."""
    return [html.unescape(re.sub(r"<[^>]+>", "", p)) for p in re.findall(r"<p\b[^>]*>(.*?)</p>", text, re.S)]


def direction(attributes):
    """The dir attribute among an element's attributes, or None."""
    found = re.search(r'\bdir="(\w+)"', attributes)
    return found.group(1) if found else None


class AiAnswersTest(AssistantTest):
    open_note = promises.AiPromisesTest.open_note

    def answer_body(self):
        return self.text(self.last_answer().find_element("css selector", ".ai-answer-body"))

    def test_a_typing_reaches_the_note_while_an_answer_streams_in_tiny_pieces(self):
        self.open_note("Stream diary", "<p>The end.</p>")
        self.new_chat()
        self.server.answer_next(pieces="flood")
        self.ask("write a great deal")
        self.assertTrue(self.wait_until(self.server.flooding.is_set), "the service never began its answer")
        # A page that takes each piece on its own falls ever further behind such a flood, and the
        # keys wait behind it: the typed text would reach the file only once the flood was over.
        try:
            self.focus_end_of_note()
            self.type_real(" typed meanwhile")
            path = self.wait_file(lambda p, text: p.endswith("/Stream diary.md")
                                  and paragraphs(text) == ["The end. typed meanwhile"])
            self.assertFalse(self.server.flood_over.is_set(), "the typed text reached the note only after the answer")
            self.assertIn("streaming", self.last_answer().get_attribute("class"))
        finally:
            self.server.finish()
        answer = self.wait_answer_done()
        self.assertNotIn("failed", answer.get_attribute("class"))
        sent = "tiny " * self.server.flood_words
        self.assertEqual(self.answer_body(), sent.strip())
        self.assertEqual(paragraphs(self.read(path)), ["The end. typed meanwhile"])
        self.wait_stored(lambda s: any(m["content"] == sent and "status" not in m
                                       for c in s["conversations"] for m in c["messages"]), "the whole answer")

    def test_b_an_empty_answer_says_so(self):
        self.new_chat()
        self.server.answer_next(text="")
        self.ask("say nothing")
        answer = self.wait_answer_done()
        self.assertIn("failed", answer.get_attribute("class"))
        self.assertIn("The AI service answered with no text.", self.text(answer))

    def test_c_a_right_to_left_answer_becomes_a_note_in_its_own_direction(self):
        self.new_chat()
        self.server.answer_next(text="\u200f## خطة الحديقة\n\n\u200f- بذور الطماطم\n- ماء \u202eكثير\u202c\n"
                                     "- seeds of \u2067ريحان\u2069 and \u2066more")
        self.ask("a garden plan")
        answer = self.wait_answer_done()
        answer.find_element("css selector", '[data-action="answer-to-note"]').click()
        path = self.wait_file(lambda p, text: p.endswith("/خطة الحديقة.md") and "ريحان" in text)
        text = self.read(path)
        self.assertRegex(text, r'<h2 dir="rtl"[^>]*>خطة الحديقة</h2>')
        items = re.findall(r"<li\b([^>]*)>(.*?)</li>", text, re.S)
        self.assertEqual([html.unescape(re.sub(r"<[^>]+>", "", body)) for _attrs, body in items],
                         ["بذور الطماطم", "ماء كثير", "seeds of \u2067ريحان\u2069 and more"])
        self.assertEqual([direction(attrs) for attrs, _body in items], ["rtl", "rtl", None])
        self.assertNotRegex(text, "[\u202a-\u202e\u200e\u200f]")
        # On screen: a heading, and the bullets of the Arabic items on their right.
        heading = self.wait_css('.note-body[data-ready="true"] .be-editor h2')
        self.assertEqual(self.text(heading), "خطة الحديقة")
        sides = self.driver.execute_script("""
            return [...document.querySelectorAll('.note-body .be-editor .be-bullet')].map((item) => {
              const text = document.createRange(); text.selectNodeContents(item);
              const box = item.getBoundingClientRect(), words = text.getBoundingClientRect();
              return [getComputedStyle(item).direction, box.right - words.right < words.left - box.left];
            });""")
        self.assertEqual(sides, [["rtl", True], ["rtl", True], ["ltr", False]])
