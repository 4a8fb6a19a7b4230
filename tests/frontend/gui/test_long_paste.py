"""Long pastes from another program, as a person makes them: xclip holds the text under the target
terminals use, Ctrl+V and the keys typed right after it are real X keys. The note's file must hold
every pasted character in order, with the keys typed after the paste after it; a paste that would
take the note past what the editor edits is refused in words and the note's file stays as it was."""
import html
import re

from support.real_clipboard import offer
from support import real_keys
from support.ui_driver import x_screenshot
from test_desktop_transfer import DesktopSuite


# Plain text with what the note's HTML must escape, and letters outside ASCII.
def pasted_lines(count):
    return [f"Line {n}: alpha <beta> & gamma, caf\u00e9 \u2014 the quick brown fox jumps over the dog {n * 7919 % 100003}"
            for n in range(count)]


PARAGRAPH = re.compile(r"<p[^>]*>(.*?)</p>", re.S)


def paragraphs(text):
    """The note's lines as text, empty ones left out."""
    return [line for line in (html.unescape(m) for m in PARAGRAPH.findall(text)) if line]


def megabytes(chars):
    """A size as the refusal writes it: megabytes with at most one decimal."""
    return f"{chars / 1e6:.1f}".removesuffix(".0")


class LongPasteTest(DesktopSuite):
    def type(self, text):
        """Types `text` with real X keys at once, one key every 30 ms."""
        real_keys.type_text(self.env["DISPLAY"], text, 30)

    def paste(self, title, text):
        """Opens `title` with the caret on a new line at its end, and makes xclip the owner of the
        clipboard with `text`, as a terminal holds it; Ctrl+V is the caller's."""
        self.open_note("Inbox", title)
        self.caret_at_end()
        self.key("Return")
        return offer(self.env, {"UTF8_STRING": text.encode("utf-8")}, timeout=120)

    def test_a_10_mb_paste_arrives_whole_with_the_keys_typed_after_it_behind_it(self):
        lines = pasted_lines(120_000)
        text = "\n".join(lines)
        self.assertGreater(len(text.encode("utf-8")), 10_000_000)
        path = self.note_path("Desk", "Inbox", "Trip")
        with self.paste("Trip", text):
            self.key("ctrl+v")
            self.type(" and after")
            # Progress shows while it goes in.
            self.assertTrue(self.wait_until(lambda: self.all(".be-paste-status"), 60), "no progress was shown")
            self.next_frames()
            x_screenshot("long-paste-during.png")
            self.file_holds(path, "and after", timeout=280)
        self.assertEqual(paragraphs(self.read(path)), ["trip notes", *lines[:-1], lines[-1] + " and after"])
        self.wait_gone(".be-paste-status", 30)
        # Drawn near the view: the end, where the caret is, and boxes for the rest.
        self.assertTrue(self.note_shows(lines[-1] + " and after"))
        self.assertTrue(self.all(".note-body .be-editor > .be-undrawn"), "the note was drawn whole")
        # Typing goes on at the end.
        self.type("!")
        self.assertTrue(self.wait_until(lambda: paragraphs(self.read(path))[-1] == lines[-1] + " and after!", 240),
                        paragraphs(self.read(path))[-3:])
        x_screenshot("long-paste-after.png")

    def test_a_paste_left_for_another_note_goes_in_whole_with_the_word_typed_behind_it(self):
        lines = pasted_lines(120_000)
        text = "\n".join(lines)
        path = self.note_path("Desk", "Inbox", "Links")
        other = self.note_path("Desk", "Inbox", "Plans")
        plans = self.read(other)
        with self.paste("Links", text):
            self.key("ctrl+v")
            self.type(" word")
            # Another note chosen with the pointer while the paste is still being read.
            self.assertTrue(self.wait_until(lambda: self.all(".be-paste-status"), 60), "no progress was shown")
            self.click(self.note_row("Plans"))
            self.assertTrue(self.wait_until(lambda: [f for f in self.all("input.note-title")
                                                     if f.get_attribute("value") == "Plans"]), "Plans did not open")
            self.file_holds(path, "word", timeout=240)
        self.assertEqual(paragraphs(self.read(path)), ["first line", "second line", *lines[:-1], lines[-1] + " word"])
        self.assertEqual(self.read(other), plans)
        # Opened again, the note shows the paste after its own lines.
        self.open_note("Inbox", "Links")
        self.assertTrue(self.wait_until(lambda: all(self.note_shows(t) for t in ("second line", *lines[:3])), 120),
                        "the paste is not shown")
        x_screenshot("long-paste-left.png")

    def test_a_1_mb_paste_arrives_whole_and_one_past_the_note_cap_is_refused_in_words(self):
        lines = pasted_lines(13_000)
        text = "\n".join(lines)
        self.assertGreater(len(text.encode("utf-8")), 1_048_575)
        path = self.note_path("Desk", "Inbox", "Memo")
        with self.paste("Memo", text):
            self.key("ctrl+v")
            self.type(" typed")
            self.file_holds(path, "typed", timeout=120)
        self.assertEqual(paragraphs(self.read(path)), ["memo text", *lines[:-1], lines[-1] + " typed"])

        before = self.read(path)
        huge = "\n".join(pasted_lines(640_000))
        self.assertGreater(len(huge), 50_000_000)
        with offer(self.env, {"UTF8_STRING": huge.encode("utf-8")}, timeout=120):
            self.key("ctrl+v")
            self.type(" then")
            refusal = self.wait_css('.be-paste-status[role="alert"]', 240)
            self.assertEqual(self.text(refusal), f"Nothing was pasted: the text is {megabytes(len(huge))} MB, "
                                                 "and a note holds at most 50 MB.")
            x_screenshot("long-paste-refused.png")
            self.file_holds(path, "typed then")
        self.assertEqual(self.read(path).replace(" typed then", " typed"), before)
