"""Pictures in the real application: a picture dropped from the desktop is stored beside the notes and
shown in the note, at most 720 px wide; a file that is no picture is left out."""
import os
import re
import struct
import subprocess
import zlib

from support.harness import window_geometry
from selenium.webdriver.common.keys import Keys

from support.ui_driver import SharedUiTest


def png(width, height):
    """A plain red PNG of the given size."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"\xff\x00\x00" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


# Keeps the page busy for `arguments[0]` ms on each move of a drag over it (0: not at all).
BUSY_ON_DRAG = """
removeEventListener('dragover', window.__tovrinBusyOnDrag, true);
const ms = arguments[0];
window.__tovrinBusyOnDrag = () => { const end = performance.now() + ms; while (performance.now() < end); };
if (ms) addEventListener('dragover', window.__tovrinBusyOnDrag, true);
"""


class PicturesTest(SharedUiTest):
    def setUp(self):
        self.drag = os.environ.get("TOVRIN_DRAG_FILES", "")
        if not self.drag:
            self.skipTest("TOVRIN_DRAG_FILES does not name the drag helper")

    def assets(self):
        return set(self.finished_files(".assets"))

    def drop_on(self, element, *paths):
        """Drags files from the desktop and drops them on the middle of `element`."""
        x, y, _, _ = window_geometry("Tovrin")
        rect = element.rect
        result = subprocess.run([self.drag, str(x + int(rect["x"] + rect["width"] / 2)), str(y + int(rect["y"] + rect["height"] / 2)),
                                 *paths], env=self.home.env(), capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_picture_dropped_from_the_desktop_is_stored_and_shown(self):
        picture = os.path.join(self.home.path, "Red Dot.PNG")
        text = os.path.join(self.home.path, "readme.txt")
        with open(picture, "wb") as f:
            f.write(png(3, 2))
        with open(text, "w") as f:
            f.write("not a picture")
        before = self.assets()
        body = self.new_note("picture", "below")
        self.drop_on(body, picture, text)
        stored = self.wait_until(lambda: sorted(self.assets() - before))
        self.assertTrue(stored, "the picture was not stored")
        self.assertEqual(len(stored), 1, "only the picture is stored")
        with open(os.path.join(self.notes_root(), ".assets", stored[0]), "rb") as f:
            self.assertEqual(f.read(), png(3, 2))
        self.wait_file(lambda p, text: p.endswith("/picture.md") and f"asset://{stored[0]}" in text)
        shown = self.wait_until(lambda: self.driver.execute_script(
            "const img = document.querySelector('.note-document img'); return img && img.complete && img.naturalWidth"))
        self.assertEqual(shown, 3)

    def test_a_picture_lands_where_it_is_dropped_not_at_the_caret(self):
        # A page that is slow to answer the drag's moves (here busy for a while on each) learns of the
        # drop point last, after the points on the way: the picture still lands at the drop point.
        for busy_ms in (0, 200):
            with self.subTest(busy_ms=busy_ms):
                self.driver.execute_script(BUSY_ON_DRAG, busy_ms)
                try:
                    self.drop_on_first_line(f"placed {busy_ms}")
                finally:
                    self.driver.execute_script(BUSY_ON_DRAG, 0)

    def drop_on_first_line(self, title):
        picture = os.path.join(self.home.path, "Dot.png")
        with open(picture, "wb") as f:
            f.write(png(4, 4))
        self.new_note(title, "top")
        self.keys(Keys.ENTER, "middle", Keys.ENTER, "bottom")
        self.note_file(title, "bottom")
        # The caret stays at the end of the note; the picture is dropped on the first line.
        top = [b for b in self.all(".note-body .be-editor [data-block-id]") if self.text(b) == "top"][0]
        self.drop_on(top, picture)
        note = self.wait_file(lambda p, text: p.endswith(f"/{title}.md") and "<img" in text, 15)
        text = self.read(note)
        self.assertLess(text.index(">top<"), text.index("<img"))
        self.assertLess(text.index("<img"), text.index(">middle<"))

    def test_a_dropped_wide_picture_is_stored_and_shown_at_most_720_px_wide(self):
        picture = os.path.join(self.home.path, "Wide.png")
        with open(picture, "wb") as f:
            f.write(png(1000, 20))
        body = self.new_note("wide picture", "above")
        self.drop_on(body, picture)
        note = self.wait_file(lambda p, text: p.endswith("/wide picture.md") and "<img" in text, 15)
        img = re.search(r"<img[^>]*>", self.read(note)).group(0)
        for attribute in ('width="720"', 'data-iw="1000"', 'data-ih="20"'):
            self.assertIn(attribute, img)
        shown = self.wait_until(lambda: self.driver.execute_script(
            "const img = document.querySelector('.note-document .be-image img');"
            "return img && img.complete && img.naturalWidth ? [img.getAttribute('width'), img.naturalWidth, img.getBoundingClientRect().width,"
            " img.parentElement.clientWidth] : null"))
        self.assertTrue(shown, "the picture is not shown")
        width, natural, drawn, column = shown
        self.assertEqual((width, natural), ("720", 1000))
        self.assertAlmostEqual(drawn, min(720, column), delta=1)
