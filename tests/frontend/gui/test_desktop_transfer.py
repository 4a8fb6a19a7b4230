"""The X clipboard and drag and drop as a person at a Linux desktop meets them, in the real
application under a window manager: the clipboard is filled by other programs (xclip, or a small GTK
owner) and read back as they read it; keys and the mouse are real X events (XTest, through xdotool);
files and addresses are dragged from a small GTK program that offers them as a file manager or a
browser does. Each case checks the notes folder as well as the screen."""
import base64
import contextlib
import hashlib
import json
import os
import re
import struct
import time
import zlib

from support.real_clipboard import contents, offer, targets
from support.drag_source import DragSource
from support.real_pointer import Pointer, centre
from test_feature_imports import ImportSuite
from support import harness
from support.ui_driver import SharedUiTest, library_note, save_x_screens, x_screenshot

CREATED = 1769847300000
DAY = time.strftime("%Y-%m-%d", time.gmtime(CREATED / 1000))


def png(width, height, rgb):
    """A PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


PICTURE = png(160, 100, (40, 140, 220))
PICTURE_NAME = hashlib.sha256(PICTURE).hexdigest()[:32] + ".png"

TASKS = json.dumps({"tasks": [{"id": "rent0001", "title": "pay rent", "done": False}]}).replace('"', "&quot;")
RICH = ('<h2>Plan</h2><p>first <b>bold</b> words</p><ul><li>one</li><li>two</li></ul>'
        '<blockquote data-callout="true"><p>note well</p></blockquote>'
        f'<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table><div data-pemro-tasks="{TASKS}"></div><p>last</p>')

# Notebook, sections (id, name, notes as (id, title, text)).
LIBRARY = [
    ("nb-desk", "Desk", [
        ("s-inbox", "Inbox", [("n-plans", "Plans", "<p>alpha beta gamma</p>"),
                              ("n-trip", "Trip", "<p>trip notes</p>"),
                              ("n-memo", "Memo", "<p>memo text</p>"),
                              ("n-links", "Links", "<p>first line</p><p>second line</p>"),
                              ("n-pics", "Pics", f'<p>top line</p><p><img src="asset://{PICTURE_NAME}" alt="" '
                                                 'width="160" height="100"></p><p>middle line</p><p>bottom line</p>')]),
        ("s-later", "Later", []),
        ("s-drops", "Drops", []),
    ]),
    ("nb-other", "Other", [("s-misc", "Misc", [("n-rich", "Rich", RICH)])]),
]


def white_share(x, y, width, height):
    """How much of a box of the X screen is plain white, from 0 to 1."""
    import gi
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk
    display = Gdk.Display.open(harness.start_display())
    try:
        shot = Gdk.pixbuf_get_from_window(display.get_default_screen().get_root_window(), x, y, width, height)
        data, stride, channels = shot.get_pixels(), shot.get_rowstride(), shot.get_n_channels()
        white = sum(1 for row in range(height) for col in range(width)
                    if min(data[row * stride + col * channels:row * stride + col * channels + 3]) > 240)
        return white / (width * height)
    finally:
        display.close()


def write_library(root):
    notebooks = []
    for notebook_id, name, sections in LIBRARY:
        stored_sections = []
        for section_id, section, notes in sections:
            stored = []
            for i, (note_id, title, text) in enumerate(notes):
                path = f"{name}/{section}/{DAY}/{title}.md"
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
                stored.append(library_note(note_id, title, path, CREATED, CREATED + i))
            stored_sections.append({"id": section_id, "name": section, "notes": stored})
        notebooks.append({"id": notebook_id, "name": name, "createdAt": CREATED, "updatedAt": CREATED,
                          "sections": stored_sections})
    library = {
        "format": "pemro-library", "version": 1, "notebooks": notebooks, "archive": [],
        "library": {"notebookFolders": {i: n for i, n, _ in LIBRARY},
                    "sectionFolders": {s: n for _, _, sections in LIBRARY for s, n, _ in sections}},
    }
    with open(os.path.join(root, "library.json"), "w", encoding="utf-8") as f:
        json.dump(library, f)
    os.makedirs(os.path.join(root, ".assets"))
    with open(os.path.join(root, ".assets", PICTURE_NAME), "wb") as f:
        f.write(PICTURE)


# What the page saw of a drag: its start and each place it entered, in order, and the last place
# it was told the pointer is over.
WATCH_DRAG = """
window.__tovrinDrag = [];
window.__tovrinDragOver = null;
if (!window.__tovrinDragWatched) {
  window.__tovrinDragWatched = true;
  for (const type of ['mousedown', 'dragstart', 'dragenter', 'drop', 'dragend', 'mouseup'])
    document.addEventListener(type, (e) => window.__tovrinDrag.push(
      type + ' ' + (e.target.className || e.target.nodeName) + ' ' + e.clientX + ',' + e.clientY), true);
  // The page hears dragenter alone where the pointer enters an element, dragover from its next move.
  for (const type of ['dragenter', 'dragover'])
    document.addEventListener(type, (e) => { window.__tovrinDragOver = {x: e.clientX, y: e.clientY}; }, true);
}
"""


def add_section(home, name, notes):
    """A section `name` more in the library's first notebook, holding `notes` ((title, text) each)."""
    root = os.path.join(home.path, "Documents", "Tovrin")
    section_id = f"s-{name.lower()}"
    stored = []
    for i, (title, text) in enumerate(notes):
        path = f"{LIBRARY[0][1]}/{name}/{DAY}/{title}.md"
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as f:
            f.write(text)
        stored.append(library_note(f"n-{name.lower()}-{i}", title, path, CREATED, CREATED + i))
    with open(os.path.join(root, "library.json"), encoding="utf-8") as f:
        library = json.load(f)
    library["notebooks"][0]["sections"].append({"id": section_id, "name": name, "notes": stored})
    library["library"]["sectionFolders"][section_id] = name
    with open(os.path.join(root, "library.json"), "w", encoding="utf-8") as f:
        json.dump(library, f)


class DesktopSuite(SharedUiTest):
    """One application under openbox for a suite, with the library above."""

    @classmethod
    def prepare_home(cls, home):
        cls.window_manager = harness.start_window_manager(home)
        write_library(os.path.join(home.path, "Documents", "Tovrin"))

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            harness.stop_window_manager(cls.window_manager)

    def setUp(self):
        super().setUp()
        self.env = self.home.env()
        self.pointer = Pointer(self.env)
        self.wait_css(".note-row", 30)
        if not hasattr(type(self), "origin"):
            # GTK keeps its own idea of where the window is, which drops are placed by; a window the
            # manager placed while the machine was busy can leave it stale. A move through the
            # window manager, as a person's, brings it up to date.
            self.pointer.xdotool("search", "--sync", "--name", "^Tovrin$", "windowmove", "--sync", "150", "100")
            type(self).origin = self.pointer.page_origin(self.driver, self.wait_until)

    def at(self, element):
        return centre(element, self.origin)

    def click(self, element, button=1):
        self.pointer.move(*self.at(element))
        self.pointer.xdotool("click", button)

    def key(self, *chords):
        self.pointer.xdotool("key", "--delay", "40", *chords)

    def show_section(self, name):
        self.click(self.tree_row(name))
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return document.querySelector('.note-list')?.getAttribute('aria-label')") == name), f"{name} is not shown")

    def open_note(self, section, title):
        self.show_section(section)
        self.click(self.note_row(title))
        self.assertTrue(self.wait_until(lambda: [f for f in self.all("input.note-title")
                                                 if f.get_attribute("value") == title]), f"{title} did not open")
        return self.wait_css('.note-body[data-ready="true"] .be-editor')

    def caret_at_end(self):
        """The caret at the end of the open note, put there with the mouse and the keyboard."""
        blocks = self.all('.note-body[data-ready="true"] .be-editor > *')
        self.click(blocks[-1])
        self.key("ctrl+End")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return !!document.activeElement?.classList.contains('be-editor')"), 30), "the note's text has no focus")

    def note_path(self, notebook, section, title):
        return f"{notebook}/{section}/{DAY}/{title}.md"

    def file_holds(self, relative, text, timeout=30):
        def holds():
            try:
                return text in self.read(relative)
            except OSError:
                return False
        self.assertTrue(self.wait_until(holds, timeout), f"{relative} never held {text!r}")

    def note_shows(self, text):
        return self.driver.execute_script(
            "return !!document.querySelector('.note-body[data-ready=\"true\"] .be-editor')?.textContent.includes(arguments[0])",
            text)

    def drag_in(self, element, uris, text=False, point=None):
        """Drags `uris` from another program onto `element`; answers what the target said while the
        pointer was over it, and then how the drop ended."""
        x, y = point or self.at(element)
        self.driver.execute_script(WATCH_DRAG)
        source = DragSource(self.env, int(x), int(y), uris, text=text)
        try:
            over = source.over()
            if over == "accepted":
                self.wait_drag_over(x, y)
            x_screenshot(f"{self._testMethodName}-over.png")
            return over, source.drop()
        finally:
            source.close()

    def hold_until(self, x, y, predicate, timeout=30):
        """Holds the pointer over x, y until `predicate` holds; a hand is never quite still, so it
        stirs by a pixel now and then, which asks the page again."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.wait_until(predicate, 2):
                return True
            self.pointer.move(x + 1, y)
            self.pointer.move(x, y)
        return predicate()

    def wait_drag_over(self, x, y):
        """Waits until the page has been told the drag is at the screen point x, y: the source's
        answer may be about a place the pointer passed on the way, and a drop lands where the page
        last saw the pointer (a person lets go once the cursor shows the place takes the drop)."""
        arrived = self.hold_until(x, y, lambda: self.driver.execute_script(
            "const o = window.__tovrinDragOver; return !!o && Math.abs(o.x - arguments[0]) < 8"
            " && Math.abs(o.y - arguments[1]) < 8", x - self.origin[0], y - self.origin[1]))
        self.assertTrue(arrived, "the page never saw the drag arrive; it saw "
                        + json.dumps(self.driver.execute_script("return window.__tovrinDrag")))


# Arabic, accents, a dash and an emoji: none of them one byte in UTF-8.
UTF8_WORDS = "from plain \u0645\u0631\u062d\u0628\u0627 caf\u00e9 \u2013 na\u00efve \U0001f600"


class ClipboardTest(DesktopSuite):
    def paste_from(self, offered, expected, shot):
        self.open_note("Inbox", "Plans")
        self.caret_at_end()
        with offer(self.env, offered):
            self.key("ctrl+v")
            self.file_holds(self.note_path("Desk", "Inbox", "Plans"), expected)
        self.assertTrue(self.note_shows(expected), "the pasted text is not on the screen")
        x_screenshot(shot)

    def test_text_pastes_from_every_target_x_programs_offer_it_under(self):
        # A terminal, xclip or an older X program offers its text under one of these names only.
        cases = [
            ("UTF8_STRING", "from utf8 caf\u00e9 \u2603".encode("utf-8"), "from utf8 caf\u00e9 \u2603"),
            ("STRING", b"from string caf\xe9", "from string caf\u00e9"),
            ("TEXT", b"from text", "from text"),
            ("text/plain;charset=utf-8", "from charset caf\u00e9".encode("utf-8"), "from charset caf\u00e9"),
            # UTF-8 is what Linux programs put under the bare MIME name too.
            ("text/plain", UTF8_WORDS.encode("utf-8"), UTF8_WORDS),
        ]
        for target, data, expected in cases:
            with self.subTest(target=target):
                self.paste_from({target: data}, expected, f"paste-{target.replace('/', '-').replace(';', '-')}.png")

    def test_html_from_a_browser_pastes_with_its_formatting(self):
        self.paste_from({"text/html": "<p>from a <b>browser page</b></p>", "UTF8_STRING": "from a browser page"},
                        "browser page", "paste-html.png")
        self.assertRegex(self.read(self.note_path("Desk", "Inbox", "Plans")), r"<(b|strong)[^>]*>browser page</\1>")

    def test_a_picture_copied_by_an_image_program_pastes_as_a_picture(self):
        self.open_note("Inbox", "Plans")
        self.caret_at_end()
        assets = os.path.join(self.notes_root(), ".assets")

        # Files still being written are hidden (a leading dot) until they are renamed into place.
        def stored_now():
            return {n for n in os.listdir(assets) if not n.startswith(".")} if os.path.isdir(assets) else set()
        before = stored_now()
        with offer(self.env, {"image/png": png(30, 20, (200, 60, 60))}):
            self.key("ctrl+v")
            self.assertTrue(self.wait_until(lambda: stored_now() - before, 15), "no picture was stored")
        (stored,) = stored_now() - before
        self.file_holds(self.note_path("Desk", "Inbox", "Plans"), f"asset://{stored}")
        self.wait_css('.note-body[data-ready="true"] .be-editor img')
        x_screenshot("paste-image.png")

    def test_a_picture_copied_in_a_note_or_inline_in_html_pastes_as_a_stored_picture(self):
        # The web view hands the page only HTML here, its pictures inline as data.
        inline = base64.b64encode(png(12, 8, (90, 30, 160))).decode()
        cases = [
            ("copied in another note", None, (160, 100)),
            ("inline in a web page's HTML", {"text/html": f'<p>see <img src="data:image/png;base64,{inline}" alt="dot"></p>'},
             (12, 8)),
        ]
        for name, offered, size in cases:
            with self.subTest(name):
                if offered is None:
                    self.open_note("Inbox", "Pics")
                    self.wait_css('.note-body[data-ready="true"] .be-image img')
                    self.caret_at_end()
                    self.key("ctrl+a", "ctrl+c")
                    self.assertTrue(self.wait_until(lambda: "image/png" in targets(self.env), 15), targets(self.env))
                    owner = contextlib.nullcontext()
                else:
                    owner = offer(self.env, offered)
                self.open_note("Inbox", "Memo")
                self.caret_at_end()
                path = self.note_path("Desk", "Inbox", "Memo")

                def pictures():
                    return re.findall(r'src="asset://([^"]+)"', self.read(path))
                before = pictures()
                with owner:
                    self.key("ctrl+v")
                    self.assertTrue(self.wait_until(lambda: len(pictures()) > len(before), 15),
                                    "no stored picture went into the note")
                stored = pictures()[-1]
                self.assertNotIn("data:", self.read(path))
                with open(os.path.join(self.notes_root(), ".assets", stored), "rb") as f:
                    self.assertEqual(struct.unpack(">II", f.read(24)[16:24]), size)
                self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
                    "return [...document.querySelectorAll('.note-body[data-ready=\"true\"] .be-image img')]"
                    ".some((img) => img.complete && img.naturalWidth === arguments[0])", size[0])),
                    "the pasted picture is not shown")
                save_x_screens(self.driver, f"paste-picture-{name.replace(chr(39), '').replace(' ', '-')}")

    def test_a_copy_reaches_other_programs_as_the_note_wrote_it_and_pastes_whole_into_another_note(self):
        self.open_note("Misc", "Rich")
        self.click([b for b in self.all('.note-body .be-editor > p') if self.text(b) == "first bold words"][0])
        self.key("ctrl+a", "ctrl+c")

        def html():
            return (contents(self.env, "text/html") or b"").decode("utf-8")
        # Not restyled line by line ("color: rgb(0, 0, 0)" and more on every block) as the web view writes it.
        self.assertTrue(self.wait_until(lambda: "pay rent" in html() and "style=" not in html(), 15), html()[:400])
        self.assertIn("<h2>Plan</h2><p>first <strong>bold</strong> words</p><ul><li>one</li>", html())
        self.open_note("Inbox", "Trip")
        self.caret_at_end()
        self.key("ctrl+v")
        path = self.note_path("Desk", "Inbox", "Trip")
        self.file_holds(path, "last</p>")
        self.assertRegex(self.read(path), r"trip notes</p><h2[^>]*>Plan</h2><p[^>]*>first <strong>bold</strong> words</p>"
                         r"<ul><li[^>]*>one</li><li[^>]*>two</li></ul><blockquote data-callout=\"true\"><p[^>]*>note well</p>"
                         r"</blockquote><table[^>]*><tbody><tr><td>a</td><td>b</td></tr></tbody></table>"
                         r"<div[^>]*data-pemro-tasks=\"[^\"]*pay rent[^\"]*\"[^>]*>.*</div><p[^>]*>last</p>$")
        x_screenshot("copy-pasted-whole.png")

    def test_copied_text_reaches_other_programs_as_text_and_html(self):
        self.open_note("Inbox", "Links")
        self.caret_at_end()
        self.key("ctrl+a", "ctrl+c")
        self.assertTrue(self.wait_until(lambda: {"text/plain", "UTF8_STRING", "text/html"} <= set(targets(self.env))),
                        targets(self.env))
        self.assertEqual(contents(self.env, "UTF8_STRING").decode("utf-8").splitlines(), ["first line", "second line"])
        self.assertIn("second line", contents(self.env, "text/plain").decode("utf-8"))
        self.assertIn("second line", contents(self.env, "text/html").decode("utf-8"))

    def test_a_copied_picture_reaches_other_programs_as_an_image_and_inline_in_html(self):
        self.open_note("Inbox", "Pics")
        self.wait_css('.note-body[data-ready="true"] .be-image img')
        self.caret_at_end()
        self.key("ctrl+a", "ctrl+c")
        self.assertTrue(self.wait_until(lambda: "image/png" in targets(self.env), 15), targets(self.env))
        self.assertLessEqual({"text/html", "UTF8_STRING"}, set(targets(self.env)))
        image = contents(self.env, "image/png")
        self.assertEqual(image[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", image[16:24]), (160, 100))
        html = contents(self.env, "text/html").decode("utf-8")
        self.assertIn('src="data:image/png;base64,', html)
        self.assertNotIn("asset://", html)
        self.assertIn("middle line", contents(self.env, "UTF8_STRING").decode("utf-8"))
        x_screenshot("copied-picture.png")

    def test_a_text_field_takes_ctrl_v_of_text_offered_under_one_target_in_its_encoding(self):
        # xclip gives its bytes for whatever target it is asked; the strict owner answers its own only.
        cases = [
            ("text/plain", UTF8_WORDS.encode("utf-8"), False, UTF8_WORDS),
            ("text/plain", UTF8_WORDS.encode("utf-8"), True, UTF8_WORDS),
            ("STRING", b"caf\xe9 na\xefve", False, "caf\u00e9 na\u00efve"),
        ]
        self.open_note("Inbox", "Links")
        path = self.note_path("Desk", "Inbox", "Links")
        before = self.read(path)
        self.caret_at_end()
        for target, data, strict, expected in cases:
            with self.subTest(target=target, strict=strict):
                self.key("ctrl+f")
                field = self.wait_css(".find-input")
                self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
                    "return !!document.activeElement?.classList.contains('find-input')")), "the find field has no focus")
                self.key("ctrl+a", "BackSpace")
                self.assertTrue(self.wait_until(lambda: field.get_attribute("value") == ""))
                with offer(self.env, {target: data}, strict=strict):
                    self.key("ctrl+v")
                    self.assertTrue(self.wait_until(lambda: field.get_attribute("value") == expected),
                                    field.get_attribute("value"))
                x_screenshot(f"paste-find-{target.replace('/', '-')}{'-strict' if strict else ''}.png")
                self.key("Escape")
        # The field's pastes went nowhere else.
        self.assertEqual(self.read(path), before)

    def test_the_search_field_and_the_text_menu_paste_what_other_programs_offer(self):
        search = self.wait_css('[data-action="open-search"]')
        self.click(search)
        field = self.wait_css("input.search-input")
        # A strict owner: it answers only the one target it offers.
        for target in ["UTF8_STRING", "TEXT", "text/plain"]:
            with self.subTest(target=target):
                self.click(field)
                self.key("ctrl+a", "BackSpace")
                self.assertTrue(self.wait_until(lambda: field.get_attribute("value") == ""))
                with offer(self.env, {target: f"found {target}"}, strict=True):
                    self.click(field, button=3)
                    item = self.wait_until(lambda: [i for i in self.all(".menu-item") if self.text(i).startswith("Paste")])
                    self.assertTrue(item, "no Paste in the menu")
                    self.click(item[0])
                    self.assertTrue(self.wait_until(lambda: field.get_attribute("value") == f"found {target}"),
                                    field.get_attribute("value"))
        with offer(self.env, {"UTF8_STRING": "typed by ctrl v"}):
            self.click(field)
            self.key("ctrl+a", "ctrl+v")
            self.assertTrue(self.wait_until(lambda: field.get_attribute("value") == "typed by ctrl v"),
                            field.get_attribute("value"))
        x_screenshot("paste-search-field.png")
        self.key("Escape")


class DragDropTest(DesktopSuite, ImportSuite):
    """Each case drops files of a folder of its own (`write`) and closes the notices it raised."""

    def confirm_import(self, titles):
        self.wait_css('[data-feature="import-review"]', 20)
        shown = [r.get_attribute("value") for r in self.all("[data-import-row] .text-input")]
        self.assertEqual(sorted(shown), sorted(titles))
        self.css('[data-action="confirm-import"]').click()
        self.wait_gone('[data-feature="import-review"]', 20)

    def imported(self, notebook, section, title, text):
        """The file of an imported note, in its section's folder of the day it was imported."""
        return self.wait_file(lambda p, held: p.startswith(f"{notebook}/{section}/") and p.endswith(f"/{title}.md")
                              and text in held, 20)

    def start_drag(self, element):
        """Presses on an element and moves a little, as a hand starts a drag, then waits until the
        page has begun it (the hand sees the picture take to the pointer); answers where it is."""
        start = self.at(element)
        moved = (start[0] + 12, start[1] + 4)
        self.driver.execute_script(WATCH_DRAG)
        self.pointer.move(*start)
        self.pointer.xdotool("mousedown", "1")
        self.pointer.glide(start, moved, steps=6, pause=0.03)
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return window.__tovrinDrag.some((e) => e.startsWith('dragstart'))"), 10), "no drag began")
        return moved

    def drag_note(self, title, onto):
        """Drags a note of the list with the mouse onto a row of the tree; the row must light up
        before the button is let go."""
        end = self.at(onto)
        try:
            self.pointer.glide(self.start_drag(self.note_row(title)), end, steps=15, pause=0.03)
            lit = self.hold_until(*end, lambda: "drop-target" in (onto.get_attribute("class") or ""))
            x_screenshot(f"{self._testMethodName}-over.png")
            self.assertTrue(lit, "the row under the pointer did not light up; the page saw "
                            + json.dumps(self.driver.execute_script("return window.__tovrinDrag")))
            # The picture at the pointer names the note: not the blank box the web view draws for a row.
            self.assertLess(white_share(int(end[0]) - 110, int(end[1]) - 90, 220, 100), 0.1,
                            "the dragged note shows as a blank box")
        finally:
            self.pointer.xdotool("mouseup", "1")

    def test_a_note_dragged_onto_another_section_moves_there(self):
        self.show_section("Inbox")
        self.drag_note("Trip", self.tree_row("Later"))
        moved = self.note_path("Desk", "Later", "Trip")
        self.file_holds(moved, "trip notes")
        self.assertTrue(self.wait_until(lambda: not os.path.exists(
            os.path.join(self.notes_root(), self.note_path("Desk", "Inbox", "Trip")))), "the old file is still there")
        self.show_section("Later")
        self.note_row("Trip")
        x_screenshot("note-moved-to-section.png")

    def test_a_note_dragged_onto_a_notebook_moves_into_its_first_section(self):
        self.show_section("Inbox")
        self.drag_note("Memo", self.tree_row("Other"))
        self.file_holds(self.note_path("Other", "Misc", "Memo"), "memo text")
        self.assertTrue(self.wait_until(lambda: not os.path.exists(
            os.path.join(self.notes_root(), self.note_path("Desk", "Inbox", "Memo")))), "the old file is still there")
        x_screenshot("note-moved-to-notebook.png")

    def test_a_file_dropped_on_a_section_row_is_imported_into_that_section(self):
        dropped = self.write("row drop.md", "dropped on a row")
        self.show_section("Inbox")
        self.assertEqual(self.drag_in(self.tree_row("Drops"), ["file://" + dropped]), ("accepted", "dropped"))
        self.confirm_import(["row drop"])
        self.imported("Desk", "Drops", "row drop", "dropped on a row")
        self.note_row("row drop")
        x_screenshot("file-dropped-on-section.png")

    def test_files_dropped_on_the_list_or_the_open_note_are_imported_and_never_typed_in(self):
        plans = self.note_path("Desk", "Inbox", "Plans")
        for place in ["note list", "open note"]:
            with self.subTest(place=place):
                name = f"dropped on {place}"
                dropped = self.write(f"{name}.md", f"text of {name}")
                editor = self.open_note("Inbox", "Plans")
                # The caret in the middle of a word, where a typed address would land.
                self.click(editor.find_element("css selector", "p"))
                target = self.css(".note-list") if place == "note list" else editor
                over, dropped_as = self.drag_in(target, ["file://" + dropped])
                self.assertEqual((over, dropped_as), ("accepted", "dropped"))
                self.confirm_import([name])
                self.imported("Desk", "Inbox", name, f"text of {name}")
                self.assertFalse(self.note_shows("file:"), "the file's address was typed into the note")
                self.assertNotIn("file:", self.read(plans))
                self.assertIn("alpha beta gamma", self.read(plans))
                x_screenshot(f"file-dropped-on-{place.replace(' ', '-')}.png")

    def test_a_web_address_dropped_on_a_note_becomes_a_link(self):
        editor = self.open_note("Inbox", "Links")
        blocks = editor.find_elements("css selector", ":scope > *")
        self.assertEqual(self.drag_in(blocks[-1], ["https://example.com/dropped?page=1"], text=True),
                         ("accepted", "dropped"))
        path = self.note_path("Desk", "Inbox", "Links")
        self.file_holds(path, 'href="https://example.com/dropped?page=1"')
        self.assertTrue(self.wait_until(lambda: self.all('.be-editor a[href="https://example.com/dropped?page=1"]')))
        self.assertIn("second line", self.read(path))
        x_screenshot("link-dropped-on-note.png")

    def test_a_picture_dragged_within_a_note_moves_there(self):
        editor = self.open_note("Inbox", "Pics")
        picture = self.wait_css('.note-body[data-ready="true"] .be-image img')
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return arguments[0].complete && arguments[0].naturalWidth > 0", picture)), "the picture never showed")
        bottom = [b for b in editor.find_elements("css selector", ":scope > p") if self.text(b) == "bottom line"][0]
        rect = bottom.rect
        end = (self.origin[0] + rect["x"] + rect["width"] - 4, self.origin[1] + rect["y"] + rect["height"] - 3)
        try:
            self.pointer.glide(self.start_drag(picture), end, steps=15, pause=0.05)
            self.wait_drag_over(*end)
            x_screenshot(f"{self._testMethodName}-over.png")
        finally:
            self.pointer.xdotool("mouseup", "1")
        path = self.note_path("Desk", "Inbox", "Pics")

        def order():
            text = self.read(path)
            return [text.find(part) for part in ("top line", "middle line", "bottom line", "<img")]
        self.assertTrue(self.wait_until(lambda: order()[3] > order()[2] > order()[1] > order()[0] >= 0, 15),
                        self.read(path))
        self.assertEqual(self.read(path).count("<img"), 1)
        self.assertIn("be-image", self.all('.note-body[data-ready="true"] .be-editor > *')[-1].get_attribute("class"))
        x_screenshot("picture-moved-within-note.png")


LONG_LINES = 6_000  # drawn near the view only: the editor holds a stretch of them and boxes for the rest
MIDDLE = LONG_LINES // 2


def long_line(n):
    return f"<p>Line {n} of the long note</p>"


class LongNoteTransferTest(DesktopSuite):
    """Pastes and drops into a note long enough that the editor draws only the lines near the view:
    into its middle, and over a selection that reaches lines not drawn."""
    NOTES = ("Pasted", "Dropped")

    @classmethod
    def prepare_home(cls, home):
        super().prepare_home(home)
        text = "".join(long_line(n) for n in range(LONG_LINES))
        add_section(home, "Long", [(title, text) for title in cls.NOTES])

    def open_middle(self, title):
        """Opens a long note and puts the caret at the start of its middle line, reached by number."""
        self.open_note("Long", title)
        self.assertTrue(self.all(".note-body .be-editor > .be-undrawn"), "the note was drawn whole")
        self.click(self.line_element(0))
        self.key("ctrl+g")
        self.wait_css(".dialog input")
        self.key("ctrl+a")
        self.pointer.xdotool("type", "--delay", "40", f"{MIDDLE + 1}")
        self.key("Return")
        self.wait_gone(".dialog")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return !!document.activeElement?.classList.contains('be-editor')"), 30), "the note's text has no focus")
        return self.note_path("Desk", "Long", title)

    def file_matches(self, path, check, timeout=30):
        """Waits until the note's file passes `check`; answers its text."""
        held = {}

        def read():
            held["text"] = self.read(path)
            return check(held["text"])
        matched = self.wait_until(read, timeout)
        text = held.get("text", "")
        shown = [text[max(0, i - 200):i + 200] for i in (text.find(t) for t in ("Plain:", "pasted", "The new end"))
                 if i >= 0]
        self.assertTrue(matched, " … ".join([*shown, text[-300:]]))
        return held["text"]

    def line_element(self, n):
        """The drawn line `n` of the open note."""
        found = self.wait_until(lambda: [b for b in self.all('.note-body[data-ready="true"] .be-editor > p')
                                         if self.text(b) == f"Line {n} of the long note"])
        self.assertTrue(found, f"line {n} is not drawn")
        return found[0]

    def test_text_and_html_paste_into_the_middle_and_over_lines_not_drawn(self):
        path = self.open_middle("Pasted")
        with offer(self.env, {"UTF8_STRING": "Plain:".encode("utf-8")}):
            self.key("ctrl+v")
            # One line goes into the line at the caret.
            self.file_matches(path, lambda t: f">Plain:Line {MIDDLE} of" in t)
        with offer(self.env, {"text/html": "<p>first <b>pasted</b></p><p>second pasted</p>",
                              "UTF8_STRING": "first pasted\nsecond pasted"}):
            self.key("ctrl+v")
            text = self.file_matches(path, lambda t: "second pasted" in t)
        # Lines of their own, where the caret was.
        around = text[text.find("Plain:") - 100:text.find(f"Line {MIDDLE} of") + 50]
        self.assertRegex(around, rf">Plain:</p><p[^>]*>first\s<(b|strong)[^>]*>pasted</\1></p><p[^>]*>second pasted</p>"
                                 rf"<p[^>]*>Line {MIDDLE} of")
        self.assertEqual(text.count("<p"), LONG_LINES + 3)
        self.assertIn(f">Line {LONG_LINES - 1} of the long note</p>", text)
        self.assertTrue(self.note_shows("second pasted"), "the pasted text is not on the screen")
        x_screenshot("long-note-paste-middle.png")

        # A selection from here to the note's end holds lines the editor has not drawn: the paste
        # takes their place, and undo brings every one of them back.
        self.key("shift+ctrl+End")
        with offer(self.env, {"UTF8_STRING": "The new end".encode("utf-8")}):
            self.key("ctrl+v")
            text = self.file_matches(path, lambda t: "The new end" in t)
        self.assertRegex(text[-300:], r">second pasted(</p><p[^>]*>)?The new end</p>$")
        self.assertIn(f">Line {MIDDLE - 1} of the long note</p>", text)
        self.assertNotIn(f"Line {MIDDLE} of", text)
        self.assertTrue(self.note_shows("The new end"))
        self.key("ctrl+z")
        text = self.file_matches(path, lambda t: "The new end" not in t)
        self.assertEqual(text.count("<p"), LONG_LINES + 3)
        self.assertIn(f">Line {LONG_LINES - 1} of the long note</p>", text)

    def test_an_address_text_and_a_picture_dropped_into_the_middle(self):
        path = self.open_middle("Dropped")
        self.assertEqual(self.drag_in(self.line_element(MIDDLE + 2), ["https://example.com/long"], text=True),
                         ("accepted", "dropped"))
        text = self.file_matches(path, lambda t: 'href="https://example.com/long"' in t)
        link = text.index('href="https://example.com/long"')
        self.assertLess(text.index(f">Line {MIDDLE + 1} of"), link)
        self.assertLess(link, text.index(f"Line {MIDDLE + 3} of"))

        picture = os.path.join(self.home.path, "Long dot.png")
        with open(picture, "wb") as f:
            f.write(png(6, 4, (10, 200, 90)))
        self.assertEqual(self.drag_in(self.line_element(MIDDLE + 5), ["file://" + picture]), ("accepted", "dropped"))
        text = self.file_matches(path, lambda t: "<img" in t)
        self.assertLess(text.index(f">Line {MIDDLE + 4} of"), text.index("<img"))
        self.assertLess(text.index("<img"), text.index(f"Line {MIDDLE + 6} of"))
        self.assertIn(f">Line {LONG_LINES - 1} of the long note</p>", text)
        self.assertIn(">Line 0 of the long note</p>", text)
        self.wait_css('.note-body[data-ready="true"] .be-editor img')
        x_screenshot("long-note-drops.png")
