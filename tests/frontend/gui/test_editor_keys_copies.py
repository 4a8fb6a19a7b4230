"""The note editor's own keys and copies as a person at a Linux desktop meets them, in the real
application under a window manager, with real X keys and pointer (XTest, through xdotool): Ctrl+Home
and Ctrl+End in a short note and in one drawn near the view only, a copy read back by another program
(xclip) under each text target, a copied picture pasted on the line after it, and the changed-line
marker beside the line numbers, read off the X screen. Each case checks the note's file as well."""
import os
import re
import subprocess

from support import harness
from support.real_clipboard import contents, offer, targets
from support.ui_driver import set_look, x_screenshot
from test_desktop_transfer import PICTURE_NAME, DesktopSuite, add_section

LONG_LINES = 400  # past the blocks the editor draws whole: it holds a stretch of them and boxes for the rest

NOTES = [
    ("Plain", "<p>caf\u00e9 <strong>bold</strong> and <em>italic</em> words</p>"
              "<table><tbody><tr><td>a1</td><td>b1</td></tr><tr><td>a2</td><td>b2 \u00fcber</td></tr></tbody></table>"
              "<p>last line</p>"),
    ("Picture", f'<p>top line</p><p><img src="asset://{PICTURE_NAME}" alt="" width="160" height="100"></p>'
                "<p>after line</p>"),
    ("Short", "<p>alpha</p><p>beta</p><p>gamma</p>"),
    ("Headed", "<h1>Head</h1><ul><li>item</li></ul><p>two</p>"),
    ("Framed", "<table><tbody><tr><td>ca</td><td>cb</td></tr></tbody></table><h2>Mid</h2><p>text</p>"
               f'<p><img src="asset://{PICTURE_NAME}" alt="" width="160" height="100"></p>'),
    ("Long", "".join(f"<p>row {n}</p>" for n in range(LONG_LINES))),
    ("Marked", "<p>kept line</p>"),
    ("Pasted", "<p>start</p>"),
]

# The screen box of the number before a line, as the line-number column draws it for a line not
# marked: the same column every line of the note numbers in.
NUMBER_BOX = """
const [plain, block] = arguments;
const style = getComputedStyle(plain, '::after');
const box = block.getBoundingClientRect();
const width = parseFloat(style.width);
const rtl = document.documentElement.dir === 'rtl';
const start = rtl ? box.right - parseFloat(style.right) - width : box.left + parseFloat(style.left);
const probe = document.createElement('div');
probe.style.background = 'var(--accent)';
block.closest('.be-host').append(probe);
const accent = getComputedStyle(probe).backgroundColor.match(/\\d+/g).slice(0, 3).map(Number);
probe.remove();
return {start, end: start + width, top: box.top + 2, height: parseFloat(style.lineHeight),
        left: box.left, right: box.right, rtl, accent};
"""


def screen_pixels(x, y, width, height):
    """The X screen's pixels in a box, as `import` takes them: rows of (r, g, b)."""
    raw = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                          "-depth", "8", "rgb:-"], env={**os.environ, "DISPLAY": harness.start_display()},
                         capture_output=True, check=True, timeout=60).stdout
    return [[tuple(raw[(row * width + col) * 3:(row * width + col) * 3 + 3]) for col in range(width)]
            for row in range(height)]


def near(colour, wanted):
    return sum(abs(a - b) for a, b in zip(colour, wanted)) < 40


def accent_like(colour, accent, background):
    """Whether a pixel shows the accent, drawn whole or as the line numbers draw it (70 % opaque)."""
    faded = tuple(0.7 * a + 0.3 * b for a, b in zip(accent, background))
    return near(colour, accent) or near(colour, faded)


class EditorKeysCopiesTest(DesktopSuite):
    @classmethod
    def prepare_home(cls, home):
        super().prepare_home(home)
        add_section(home, "Mine", NOTES)

    def path(self, title):
        return self.note_path("Desk", "Mine", title)

    def line(self, text):
        """The drawn line of the open note that shows `text` (its fixed spaces as plain ones)."""
        found = self.wait_until(lambda: [b for b in self.all('.note-body[data-ready="true"] .be-editor > *')
                                         if self.text(b).replace("\u00a0", " ") == text])
        self.assertTrue(found, f"no line shows {text!r}")
        return found[0]

    def type_keys(self, text):
        self.pointer.xdotool("type", "--delay", "40", text)

    def file_matches(self, title, pattern):
        matched = self.wait_until(lambda: re.search(pattern, self.read(self.path(title))), 30)
        text = self.read(self.path(title))
        typed = [text[max(0, i - 60):i + 60] for i in (text.find("&lt;"), text.find("&gt;")) if i >= 0]
        self.assertTrue(matched, " … ".join([text[:100], *typed, text[-100:]]))

    def test_ctrl_home_and_ctrl_end_reach_the_note_s_start_and_end(self):
        # The note, the line clicked first, and the file once ">" was typed after Ctrl+End and "<" after Ctrl+Home.
        cases = [
            ("Short", "beta", r"^<p[^>]*>&lt;alpha</p><p[^>]*>beta</p><p[^>]*>gamma&gt;</p>$"),
            # The web view's own Ctrl+Home leaves the caret where it was in these two.
            ("Headed", "two", r"^<h1[^>]*>&lt;Head</h1><ul><li[^>]*>item</li></ul><p[^>]*>two&gt;</p>$"),
            # No caret goes before a table or after a picture: the first and last lines of text take the keys.
            ("Framed", "text", r"^<table.*</table><h2[^>]*>&lt;Mid</h2><p[^>]*>text&gt;</p><p[^>]*><img[^>]*></p>$"),
            # A note drawn near the view only, its start and end beyond what is drawn at times.
            ("Long", "row 5", rf"^<p[^>]*>&lt;row 0</p>(<p[^>]*>row \d+</p>){{{LONG_LINES - 2}}}<p[^>]*>row {LONG_LINES - 1}&gt;</p>$"),
        ]
        for title, middle, expected in cases:
            with self.subTest(title):
                self.open_note("Mine", title)
                self.click(self.line(middle))
                self.key("ctrl+End")
                self.type_keys(">")
                self.file_matches(title, "&gt;")
                self.key("ctrl+Home")
                self.type_keys("<")
                self.file_matches(title, expected)
                x_screenshot(f"ctrl-home-{title}.png")

    def copy_whole_note(self, last_line, menu=False):
        """Ctrl+A and Ctrl+C (or the note's menu's Copy) in the open note, with a click on its last
        line first; returns once the clipboard holds the copy."""
        with offer(self.env, {"UTF8_STRING": "before the copy"}):
            self.click(self.line(last_line))
            self.key("ctrl+a")
            if menu:
                self.click(self.line(last_line), button=3)
                item = self.wait_until(lambda: [i for i in self.all(".menu-item") if self.text(i).startswith("Copy")])
                self.assertTrue(item, "no Copy in the note's menu")
                self.click(item[0])
            else:
                self.key("ctrl+c")
        last_word = last_line.split()[-1]
        self.assertTrue(self.wait_until(lambda: (contents(self.env, "UTF8_STRING") or b"").decode(
            "utf-8", "replace").endswith(last_word), 15), targets(self.env))

    def assert_copied_text(self, expected):
        # Linux programs read the bare text/plain as UTF-8 too. The web view holds the clipboard
        # for a moment before the page hands the copy to the shell, which then offers it.
        plain = ("UTF8_STRING", "text/plain", "text/plain;charset=utf-8")
        self.wait_until(lambda: all(contents(self.env, t) == expected.encode("utf-8") for t in plain), 15)
        offered = targets(self.env)
        for target in plain:
            with self.subTest(target=target):
                self.assertIn(target, offered)
                self.assertEqual(contents(self.env, target).decode("utf-8"), expected)

    def test_a_copy_reaches_other_programs_as_plain_utf8_text_with_its_table_cells(self):
        before = self.read(self.path("Plain"))
        self.open_note("Mine", "Plain")
        for menu in (False, True):
            with self.subTest("the menu's Copy" if menu else "Ctrl+C"):
                self.copy_whole_note("last line", menu)
                self.assert_copied_text("caf\u00e9 bold and italic words\na1\tb1\na2\tb2 \u00fcber\nlast line")
        self.assertEqual(self.read(self.path("Plain")), before)

    def test_html_pasted_from_another_program_copies_with_plain_spaces(self):
        self.open_note("Mine", "Pasted")
        self.click(self.line("start"))
        self.key("End")
        with offer(self.env, {"text/html": "<p>a <b>bold</b> and <i>italic</i> word</p>", "UTF8_STRING": "a bold and italic word"}):
            self.key("ctrl+v")
            self.file_holds(self.path("Pasted"), "word</p>")
        self.assertRegex(self.read(self.path("Pasted")),
                         r"^<p[^>]*>start</p><p[^>]*>a.<strong>bold</strong>.and.<em>italic</em>.word</p>$")
        self.copy_whole_note("a bold and italic word")
        self.assert_copied_text("start\na bold and italic word")

    def test_a_copied_picture_pastes_at_once_on_the_line_after_it(self):
        path = self.path("Picture")
        self.open_note("Mine", "Picture")
        picture = self.wait_css('.note-body[data-ready="true"] .be-image img')
        self.click(picture)
        self.key("ctrl+c")
        self.assertTrue(self.wait_until(lambda: "image/png" in targets(self.env), 15), targets(self.env))
        self.click(self.line("after line"))
        self.key("Home", "ctrl+v")

        def pictures():
            return re.findall(r'<img[^>]*src="asset://([^"]+)"', self.read(path))
        self.assertTrue(self.wait_until(lambda: len(pictures()) == 2, 15), self.read(path))
        # The picture went in where the caret was: before the line after the first.
        self.assertRegex(self.read(path), r"^<p[^>]*>top line</p><p[^>]*><img[^>]*></p><p[^>]*><img[^>]*></p>"
                                          r"<p[^>]*>after line</p>$")
        self.assertEqual(len(self.all('.note-body[data-ready="true"] .be-image img')), 2)
        x_screenshot("picture-pasted-after.png")

    def test_the_changed_line_marker_sits_beside_the_line_number(self):
        path = self.path("Marked")
        self.open_note("Mine", "Marked")
        self.click(self.line("kept line"))
        self.key("End", "ctrl+s", "Return")
        self.type_keys("changed line")
        self.file_holds(path, "changed line")
        self.assertTrue(self.wait_until(lambda: [self.text(b) for b in self.all(".note-body .be-changed")]
                                        == ["changed line"]), "the typed line is not marked")
        try:
            for language in ("en", "ar"):
                with self.subTest(language=language):
                    set_look(self.driver, language, "light")
                    self.next_frames()
                    x_screenshot(f"changed-line-marker-{language}.png")
                    box = self.driver.execute_script(NUMBER_BOX, self.line("kept line"), self.line("changed line"))
                    ox, oy = self.origin
                    top, height = int(oy + box["top"]), int(box["height"])
                    number = screen_pixels(int(ox + box["start"]), top, int(box["end"] - box["start"]), height)
                    # Between the number and the line's text.
                    gap_start = box["right"] if box["rtl"] else box["end"]
                    gap_end = box["start"] if box["rtl"] else box["left"]
                    gap = screen_pixels(int(ox + gap_start), top, int(gap_end - gap_start), height)
                    # The margin outside the number's column.
                    outside = box["end"] + 6 if box["rtl"] else box["start"] - 6
                    background = screen_pixels(int(ox + outside), top, 1, 1)[0][0]
                    accent = box["accent"]
                    self.assertFalse([c for row in number for c in row if accent_like(c, accent, background)],
                                     "the marker covers the line number")
                    self.assertGreater(len({c for row in number for c in row}), 2, "no line number is drawn")
                    self.assertTrue([c for row in gap for c in row if accent_like(c, accent, background)],
                                    "no marker beside the line number")
        finally:
            set_look(self.driver, "en", "dark")
        self.assertRegex(self.read(path), r"^<p[^>]*>kept line</p><p[^>]*>changed line</p>$")
