"""Long pastes from another program, as a person makes them: xclip holds the text under the target
terminals use, Ctrl+V and the keys typed right after it are real X keys. The note's file must hold
every pasted character in order, with the keys typed after the paste after it; a paste that would
take the note past what the editor edits is refused in words and the note's file stays as it was."""
import html
import os
import re
import struct
import subprocess
import zlib

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

from support.real_clipboard import offer  # noqa: E402
from support import real_keys  # noqa: E402
from support.ui_driver import x_screenshot  # noqa: E402
from test_desktop_transfer import DesktopSuite  # noqa: E402


# Plain text with what the note's HTML must escape, and letters outside ASCII.
def pasted_lines(count):
    return [f"Line {n}: alpha <beta> & gamma, caf\u00e9 \u2014 the quick brown fox jumps over the dog {n * 7919 % 100003}"
            for n in range(count)]


# Notes, from the next Ctrl+V on, what each frame shows of the paste's progress line, until the line
# holding `arguments[0]` is in the note: whether the line was there before any pasted line was, and
# on every frame since, and whether the web view's own paste (its event) came at all.
WATCH_PROGRESS = """
const last = arguments[0];
window.__tovrinPasteSeen = null;
addEventListener('paste', () => { if (window.__tovrinPasteSeen) window.__tovrinPasteSeen.event = true; }, true);
addEventListener('keydown', function watch(e) {
  if (!e.ctrlKey || e.key !== 'v') return;
  removeEventListener('keydown', watch, true);
  const seen = window.__tovrinPasteSeen = {event: false, before: false, frames: 0, missed: 0};
  const line = () => document.querySelector('.be-paste-status')?.textContent ?? null;
  const pasted = () => document.querySelector('.note-body .be-editor')?.textContent.includes('Line 0: ');
  const frame = () => {
    if (document.querySelector('.note-body .be-editor')?.textContent.includes(last)) return (seen.done = true);
    const shown = line();
    if (shown && !seen.frames && !pasted()) seen.before = true;
    if (shown) seen.frames += 1;
    else if (seen.frames) seen.missed += 1;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}, true);
"""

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
            self.driver.execute_script(WATCH_PROGRESS, lines[-1] + " and after")
            self.key("ctrl+v")
            self.type(" and after")
            # Progress shows from the key on, while the shell still reads the clipboard: before any
            # of the text is in, and on every frame until the paste is whole.
            self.assertTrue(self.wait_until(lambda: self.all(".be-paste-status"), 60), "no progress was shown")
            self.assertEqual(self.text(self.css(".be-paste-status")), "Pasting\u2026 0%")
            self.next_frames()
            x_screenshot("long-paste-during.png")
            self.file_holds(path, "and after", timeout=280)
            seen = lambda: self.driver.execute_script("return window.__tovrinPasteSeen")
            self.assertTrue(self.wait_until(lambda: seen().get("done"), 120), seen())
            # Read by the shell alone: the web view's own paste would hold the page while it reads.
            self.assertEqual({k: seen()[k] for k in ("event", "before", "missed")},
                             {"event": False, "before": True, "missed": 0}, seen())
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


class PasteIntoNewNoteTest(DesktopSuite):
    """A paste into a note just made, left for another note at once: an application of its own, so
    the case does not start among the 10 MB notes the suite above leaves open."""
    type = LongPasteTest.type

    def note_texts(self):
        """Every note file's text, by its path in the notes folder."""
        return {path: self.read(path) for path in self.note_files()}

    def new_note(self, title):
        """A new note in the section shown, made with Ctrl+N, titled `title` with real keys and left
        with the caret in its empty text; answers its file once the note has one."""
        self.key("ctrl+n")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const field = document.activeElement; return field?.matches('input.note-title') && field.value === 'Untitled'"),
            30), "the new note's title has no focus")
        self.key("ctrl+a")
        self.type(title + "\n")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return !!document.activeElement?.classList.contains('be-editor')"), 30), "the note's text has no focus")
        # The file is named after the title once the note is saved under it.
        named = lambda: [p for p in self.note_files() if os.path.basename(p) in (f"{title}.md", "Untitled.md")]
        self.assertTrue(self.wait_until(lambda: [os.path.basename(p) for p in named()] == [f"{title}.md"], 60),
                        self.note_files())
        return named()[0]

    def test_keys_typed_behind_a_paste_into_a_new_note_stay_in_it_when_another_is_clicked(self):
        """Ctrl+V of 10 MB that xclip sends in pieces, the keys typed at once at 30 ms a key, another
        note clicked 1.2 s after Ctrl+V and the typing going on: the keys typed before the click
        follow the paste in its note, those after it go where the click put the keyboard (the list,
        which takes no text), and every other note's file is byte for byte as it was."""
        lines = pasted_lines(120_000)
        text = "\n".join(lines)
        self.assertGreater(len(text.encode("utf-8")), 10_000_000)
        typed, after_click = " AFTERPASTE keys typed behind the paste,", " in order."
        self.show_section("Inbox")
        path = self.new_note("Heap")
        plans = self.note_row("Plans")
        before = self.note_texts()
        with offer(self.env, {"UTF8_STRING": text.encode("utf-8")}, timeout=120):
            self.key("ctrl+v")
            # 40 keys at 30 ms: the click comes 1.2 s after Ctrl+V, while the paste is still going in.
            self.type(typed)
            self.click(plans)
            self.type(after_click)
            self.assertTrue(self.wait_until(lambda: [f for f in self.all("input.note-title")
                                                     if f.get_attribute("value") == "Plans"], 240), "Plans did not open")
            self.assertTrue(self.wait_until(lambda: typed in self.read(path), 280),
                            f"{path} ends {self.read(path)[-300:]!r}")
        escaped = [line.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;") for line in lines]
        expected = "".join(f"<p>{line}</p>" for line in escaped[:-1]) + f"<p>{escaped[-1]}{typed}</p>"
        self.assertEqual(re.sub(r' data-pemro-block-id="\d+"', "", self.read(path)), expected)
        # Nothing else changed, and no other note came.
        after = self.note_texts()
        self.assertEqual(sorted(after), sorted(before))
        del after[path], before[path]
        self.assertEqual(after, before)


def noise_png(width, height):
    """A PNG of random pixels, which no compression makes smaller: about 3 bytes a pixel."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + os.urandom(width * 3) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))


def pixels(picture):
    """The size and pixels of a picture (PNG bytes, or the path of its file)."""
    if isinstance(picture, bytes):
        loader = GdkPixbuf.PixbufLoader()
        loader.write(picture)
        loader.close()
        image = loader.get_pixbuf()
    else:
        image = GdkPixbuf.Pixbuf.new_from_file(picture)
    return image.get_width(), image.get_height(), image.get_has_alpha(), image.get_pixels()


class LargeCopiesTest(DesktopSuite):
    """A picture of megabytes held by xclip, which sends it in pieces without telling its length
    first, pasted with Ctrl+V; 8 MB of text held by xclip the same way, pasted without formatting
    with keys typed behind it; and a picture of gigabytes, refused in words with the note untouched."""
    type = LongPasteTest.type

    def stored_pictures(self):
        """The pictures' files in the notes folder, by name (those still being written are hidden)."""
        assets = os.path.join(self.notes_root(), ".assets")
        names = [n for n in os.listdir(assets) if not n.startswith(".")] if os.path.isdir(assets) else []
        return {name: os.path.join(assets, name) for name in names}

    def test_xclip_s_copy_of_a_3_mb_picture_pastes_whole(self):
        picture = noise_png(1000, 1000)
        self.assertGreater(len(picture), 3_000_000)
        path = self.note_path("Desk", "Inbox", "Memo")
        self.open_note("Inbox", "Memo")
        self.caret_at_end()
        before = self.stored_pictures()
        # A screenshot piped into xclip, as a person's screenshot key does.
        with offer(self.env, {"image/png": picture}, timeout=120):
            self.key("ctrl+v")
            self.assertTrue(self.wait_until(lambda: set(self.stored_pictures()) - set(before), 120),
                            "no picture was stored")
        (name,) = set(self.stored_pictures()) - set(before)
        self.assertTrue(pixels(self.stored_pictures()[name]) == pixels(picture), "the stored picture is not the copied one")
        self.file_holds(path, f"asset://{name}")
        self.wait_css('.note-body[data-ready="true"] .be-editor img')
        x_screenshot("xclip-picture-pasted.png")

    def test_xclip_s_8_mb_of_text_pastes_without_formatting_with_the_keys_typed_behind_it(self):
        lines = pasted_lines(92_000)
        text = "\n".join(lines)
        self.assertGreater(len(text.encode("utf-8")), 8_000_000)
        path = self.note_path("Desk", "Inbox", "Trip")
        self.open_note("Inbox", "Trip")
        self.caret_at_end()
        before = paragraphs(self.read(path))
        # Plain text continues the line at the caret; the keys typed at once come after all of it.
        with offer(self.env, {"UTF8_STRING": text.encode("utf-8")}, timeout=120):
            self.key("ctrl+alt+v")
            self.type(" typed behind")
            self.file_holds(path, "typed behind", timeout=280)
        self.assertEqual(paragraphs(self.read(path)),
                         [*before[:-1], before[-1] + lines[0], *lines[1:-1], lines[-1] + " typed behind"])

    def test_a_picture_of_3_gb_is_refused_as_too_large(self):
        helper = os.environ.get("TOVRIN_OFFER_SELECTION", "")
        if not helper:
            self.skipTest("TOVRIN_OFFER_SELECTION does not name the offering helper")
        path = self.note_path("Desk", "Inbox", "Links")
        self.open_note("Inbox", "Links")
        self.caret_at_end()
        pictures = self.stored_pictures()
        # A program that sends 3 GB of a picture in pieces, without its length, as xclip does.
        owner = subprocess.Popen([helper, "image/png", "none", str(3 << 30)], env=self.env, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(owner.stdout.readline().strip(), "ready")
            self.key("ctrl+v")
            refused = lambda: [n for n in self.driver.execute_script("return window.__tovrinData.raisedNotices();")
                               if n["title"] == "pasteRefused"]
            self.assertTrue(self.wait_until(refused, 120), "nothing was said")
            self.assertEqual(refused()[0]["detail"],
                             "The copied picture is too large to paste: pictures of up to 50 MB can be added.")
            x_screenshot("xclip-picture-refused.png")
        finally:
            owner.stdin.close()
            sent = int(owner.stdout.readline().split()[1])
            owner.wait(10)
            owner.stdout.close()
        self.assertLess(sent, 51 << 20)
        self.type(" next")
        self.file_holds(path, "next")
        self.assertEqual(paragraphs(self.read(path)), ["first line", "second line next"])
        self.assertEqual(self.stored_pictures(), pictures)
