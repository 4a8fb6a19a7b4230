"""Saving a note as Markdown and as HTML in the running application: the save dialog offers the note's
title, the key and the note's menu write the file the user named, checked in the written files."""
import base64
import os
import re
import struct
import zlib

from selenium.webdriver.common.keys import Keys

from support.ui_driver import UiTest, save_page_screenshot

SHOTS = os.environ.get("TOVRIN_SHOTS", "")

TASKS = ('<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>Tickets</p></li>'
         '<li data-type="taskItem" data-checked="false"><p>Passport</p></li></ul>')
TABLE = ('<table data-table-attr="header=1"><thead><tr><th scope="col">Day</th><th scope="col">Place</th></tr></thead>'
         '<tbody><tr><td>Mon</td><td>Lyon</td></tr></tbody></table>')
CALLOUT = '<blockquote data-callout="true" data-pemro-callout-emoji="🧭"><p>Leave early</p></blockquote>'


def png():
    """A one-pixel red PNG."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00")) + chunk(b"IEND", b""))


class SaveAsTest(UiTest):
    def answer_dialog(self, path):
        self.assertEqual(self.invoke("automation_answer_dialog", {"answer": path}), {"ok": None})

    def last_dialog(self):
        return self.invoke("automation_dialogs")["ok"][-1]

    def written(self, path):
        self.assertTrue(self.wait_until(lambda: os.path.exists(path)), f"{path} was not written")
        with open(path, encoding="utf-8") as f:
            return f.read()

    def notice(self, text):
        return self.wait_until(lambda: [n for n in self.all(".toast[data-notice]") if text in self.text(n)])

    def test_a_note_saved_as_markdown_and_as_html(self):
        self.new_note("Trip: plan", "Pack ")
        self.ctrl("b")
        self.keys("boots")
        self.paste(TASKS + TABLE + CALLOUT)
        self.wait_file(lambda path, text: "Leave early" in text and "<strong>boots</strong>" in text)

        # Ctrl+Shift+S in the note: the dialog offers the title as a file name, with ":" replaced.
        markdown = os.path.join(self.home.path, "trip.md")
        self.answer_dialog(markdown)
        self.chord(Keys.CONTROL, Keys.SHIFT, "s")
        text = self.written(markdown)
        asked = self.last_dialog()
        self.assertEqual(asked["kind"], "save")
        self.assertEqual(asked["options"]["defaultPath"], "Trip- plan.md")
        self.assertEqual(asked["options"]["filters"], [{"name": "Markdown", "extensions": ["md"]}])
        self.assertTrue(text.startswith("# Trip: plan\n\nPack **boots**\n"), text)
        for line in ["- [x] Tickets", "- [ ] Passport", "| Day | Place |", "| --- | --- |", "| Mon | Lyon |",
                     "> [!NOTE]\n> 🧭 Leave early"]:
            self.assertIn(line, text)
        self.assertTrue(self.notice(f"Saved a copy to {markdown}."), "no notice of the saved file")

        # The note's menu in the list saves the standalone page.
        page = os.path.join(self.home.path, "trip.html")
        self.answer_dialog(page)
        self.context_menu(self.note_row("Trip: plan"), "Save as HTML…")
        html = self.written(page)
        self.assertEqual(self.last_dialog()["options"]["defaultPath"], "Trip- plan.html")
        self.assertTrue(html.startswith("<!doctype html>"), html[:80])
        self.assertIn("<title>Trip: plan</title>", html)
        self.assertIn("<style>", html)
        self.assertRegex(html, r'<li [^>]*data-type="taskItem" data-checked="true"[^>]*><p>Tickets</p>')
        self.assertIn("<strong>boots</strong>", html)
        self.assertIn('data-pemro-callout-emoji="🧭"', html)
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, "save-as-notice.png"))

        # A cancelled dialog writes nothing and says nothing.
        before = sorted(os.listdir(self.home.path))
        asked = len(self.invoke("automation_dialogs")["ok"])
        self.answer_dialog(None)
        self.chord(Keys.CONTROL, Keys.SHIFT, "s")
        self.assertTrue(self.wait_until(lambda: len(self.invoke("automation_dialogs")["ok"]) == asked + 1))
        self.assertEqual(sorted(os.listdir(self.home.path)), before)

    def test_saved_files_stand_on_their_own(self):
        # Text that a Markdown reader would take for markup (pasted: this driver types no shifted
        # characters), and a picture copied in another program and pasted.
        document = self.new_note("Map #2", "map")
        self.paste('<p>&lt;b&gt;not bold&lt;/b&gt; [x] &amp;copy;</p>')
        note = self.paste_copied_picture(document, png(), lambda path, text: "not bold" in text)
        name = re.search(r"asset://([0-9a-f]{32}\.png)", self.read(note)).group(1)
        with open(os.path.join(self.notes_root(), ".assets", name), "rb") as f:
            picture = f.read()

        markdown = os.path.join(self.home.path, "map.md")
        self.answer_dialog(markdown)
        self.chord(Keys.CONTROL, Keys.SHIFT, "s")
        self.assertTrue(self.notice(f"Saved a copy to {markdown}."), "no notice of the saved file")
        text = self.written(markdown)
        self.assertIn("\\<b>not bold\\</b> \\[x\\] \\&copy;", text)
        self.assertIn(f"](map_files/{name})", text)
        self.assertNotIn("asset://", text)
        with open(os.path.join(self.home.path, "map_files", name), "rb") as f:
            self.assertEqual(f.read(), picture)

        page = os.path.join(self.home.path, "map.html")
        self.answer_dialog(page)
        self.context_menu(self.note_row("Map #2"), "Save as HTML…")
        self.assertTrue(self.notice(f"Saved a copy to {page}."), "no notice of the saved page")
        html = self.written(page)
        self.assertIn(f'src="data:image/png;base64,{base64.b64encode(picture).decode()}"', html)
        self.assertIn("&lt;b&gt;not bold&lt;/b&gt; [x] &amp;copy;", html)
        self.assertNotIn("asset://", html)

    def test_a_note_copied_as_markdown(self):
        self.new_note("groceries", "Buy ")
        self.ctrl("b")
        self.keys("milk")
        self.paste(TASKS)
        self.wait_file(lambda path, text: "Tickets" in text and "<strong>milk</strong>" in text)
        self.context_menu(self.note_row("groceries"), "Copy as Markdown")
        self.assertTrue(self.wait_until(lambda: [t for t in self.all(".toast") if "Note copied as Markdown" in self.text(t)]))
        copied = self.invoke("plugin:clipboard-manager|read_text", {}).get("ok")
        self.assertTrue(copied.startswith("# groceries\n\nBuy **milk**\n"), copied)
        self.assertIn("- [x] Tickets", copied)
