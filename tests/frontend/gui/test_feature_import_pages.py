"""Imported pages keep what they hold, end to end in the real application: a OneNote section and a
page with a table, a drawing, an attachment and tags become notes whose files hold a note table, a
stored drawing and named lines; the table's cells of several lines are edited in place; and the
window keeps answering while a large nested HTML file is cleaned up, with Cancel stopping it.
One start of the application serves every case."""
import base64
import json
import os
import re
import struct
import zlib

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from test_feature_imports import FIXTURES, SHOTS, ImportSuite
from support.ui_driver import save_page_screenshot, save_x_screens, set_look, x_screenshot

# Whether, in the text under arguments[0] that holds arguments[1] (a phrase ending in a stop), the
# stop is drawn right of the letter before it, as a left-to-right line draws it (the two may touch).
STOP_AFTER_WORD = """
const [root, phrase] = arguments;
const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  const at = node.data.indexOf(phrase);
  if (at < 0) continue;
  const middle = (i) => {
    const r = document.createRange();
    r.setStart(node, i);
    r.setEnd(node, i + 1);
    const box = r.getBoundingClientRect();
    return box.left + box.width / 2;
  };
  const stop = at + phrase.length - 1;
  return middle(stop) > middle(stop - 1);
}
return null;"""

# The right edges of the drawn texts of the reading's count and of the file's name, in the dialog
# under arguments[0].
EDGES = """
const dialog = document.querySelector(arguments[0]);
const right = (node) => {
  const r = document.createRange();
  r.selectNodeContents(node);
  return r.getBoundingClientRect().right;
};
return [right(dialog.querySelector(".dialog-body").firstChild), right(dialog.querySelector(".import-current"))];"""

PAGES = os.path.join(os.path.dirname(__file__), "..", "..", "..", "frontend", "src", "blockeditor", "fixtures", "onenote-pages.json")

# A timer that notes every tick, to see whether the page kept answering while it worked.
TICKER = """
window.__ticks = [];
window.__ticker = setInterval(() => window.__ticks.push(performance.now()), 20);
"""


def solid_png(width, height, rgb):
    """A picture of one colour, large enough to be seen in the editor."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


class ImportPagesTest(ImportSuite):
    def tearDown(self):
        self.driver.execute_script("clearInterval(window.__ticker);")
        super().tearDown()

    def review_titles(self):
        self.wait_css('[data-feature="import-review"]', 60)
        return [r.find_element(By.CSS_SELECTOR, ".text-input").get_attribute("value") for r in self.all("[data-import-row]")]

    def summary(self):
        found = self.wait_until(lambda: self.all('.toast[data-notice="importsDoneTitle"]'), 20)
        self.assertTrue(found, "no summary notice")
        return self.text(found[-1])

    def page_file(self):
        with open(PAGES, encoding="utf-8") as f:
            pages = json.load(f)["pages"]
        # The page is longer than one piece of the parser's input, so a cell's lines cross a piece's end.
        # A tag drawn as a highlight carries only its name, which is a line tag's name in another case.
        named = ('<div style="background-color: rgb(255,255,0)"><span class="note-tag-icon -none" data-tag-name="question">'
                 '</span><p>Ask the bank</p></div>')
        body = (pages["table and tags"] + named + '<div class="outline-element"><a href="report.docx" download>report.docx (876 KB)</a></div>' +
                pages["drawing"] + pages["table of the basics page"])
        return self.write("country figures.html", f"<html><head><title>Country figures</title></head><body>{body}</body></html>")

    def test_a_section_and_a_page_with_a_table_a_drawing_an_attachment_and_tags_become_notes_that_hold_them(self):
        section = os.path.join(FIXTURES, "onenote", "tika-testOneNote2016.one")
        if not os.path.exists(section):
            self.skipTest(f"the OneNote sample {section} is absent (TOVRIN_FIXTURES_DIR)")
        set_look(self.driver, "en", "dark")
        self.new_notebook("figures")
        self.menu_import("Import files…", [section, self.page_file()])
        self.assertEqual(self.review_titles(), ["So good", "Country figures"])
        self.css('[data-action="confirm-import"]').click()
        self.wait_gone('[data-feature="import-review"]')
        self.wait_file(lambda p, text: p.startswith("figures/") and "This is one note 2016" in text, 20)
        note = self.wait_file(lambda p, text: p.startswith("figures/") and p.endswith("/Country figures.md"), 20)
        text = self.read(note)
        self.assertIn('<a href="https://en.wikipedia.org/wiki/United_Kingdom">United Kingdom</a><br>Europe</td>', text)
        # A figure in the page's own ink keeps a dark ink on its yellow on the dark theme, where the theme's would not read.
        self.assertIn('<mark data-color="rgb(255, 255, 0)" style="background-color: rgb(255, 255, 0)">'
                      '<span style="color: #27251f">2,743,586</span></mark>', text)
        self.assertIn('<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>Buy stamps</p></li></ul>', text)
        self.assertIn('<p data-pemro-tags="important">This is tagged Important</p>', text)
        self.assertIn('<p data-pemro-tags="question">Ask the bank</p>', text)
        self.assertIn("<p>📎 report.docx, 876 KB — not imported</p>", text)
        self.assertNotRegex(text, r"Unchecked|Checked|data:")
        # Imported on the dark theme, the page's dark grey is brought into it.
        self.assertIn('Quickly sort and shade tables<br><span style="color: #a6a6a6;">▹</span>Convert tables to Excel spreadsheets', text)
        drawing = re.search(r'<img src="asset://([0-9a-f]{32})\.svg" alt="" width="172" height="204"', text)
        self.assertTrue(drawing, text)
        name = drawing.group(1) + ".svg"
        with open(os.path.join(self.notes_root(), ".assets", name), encoding="utf-8") as f:
            svg = f.read()
        self.assertTrue(svg.startswith('<svg xmlns="http://www.w3.org/2000/svg" viewBox="213.35 158.17 172 204"'), svg[:120])
        self.assertNotIn("script", svg)
        summary = self.summary()
        self.assertIn("Imported 2 notes", summary)
        self.assertIn("report.docx on the page “Country figures” of country figures.html: an attachment, not imported", summary)

        # The table shows in the note; its cell of two lines takes a third with Enter.
        self.tree_row(note.split("/")[1]).click()
        self.note_row("Country figures").click()
        cell = self.wait_until(lambda: [c for c in self.all(".be-table .be-cell-input") if "Europe" in self.text(c)], 15)
        self.assertTrue(cell, "the cell of two lines is not edited in place")
        self.assertTrue(self.wait_until(lambda: self.all(".be-editor img[src]")), "the drawing is not shown")
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, "imported-page-with-table.png"))
            x_screenshot("imported-page-with-table-x.png")
        # Ctrl+End in a field of several lines goes to the field's end before it leaves the table.
        cell[0].click()
        self.chord(Keys.CONTROL, Keys.HOME)
        self.chord(Keys.CONTROL, Keys.END)
        self.keys(Keys.ENTER, "britain", Keys.TAB)
        self.wait_file(lambda p, t: p == note and "United Kingdom</a><br>Europe<br>britain</td>" in t, 15)
        # Written back by the editor, the note keeps its tags, task, drawing and attachment line.
        saved = self.read(note)
        self.assertRegex(saved, r'<p data-pemro-block-id="\d+" data-pemro-tags="important">This is tagged Important</p>')
        self.assertRegex(saved, r'<li data-pemro-block-id="\d+" data-type="taskItem" data-checked="false"><p>Buy stamps</p>')
        self.assertIn(f'<img src="asset://{name}" alt="" width="172" height="204"', saved)
        self.assertRegex(saved, r'<p data-pemro-block-id="\d+">📎 report.docx, 876 KB — not imported</p>')

    def test_a_tagged_picture_a_nested_table_and_a_tag_of_its_own_name_survive_an_edit(self):
        # One small picture, a to-do-tagged picture as the converter writes it, a table inside a table
        # cell with a picture and a link, and a tag no line tag of the library is named after.
        png = "data:image/png;base64," + base64.b64encode(solid_png(160, 90, (70, 115, 183))).decode()
        box = ('<span class="note-tag-icon -checkbox -normal" role="checkbox" aria-checked="false">'
               '<svg viewBox="0 0 24 24"><path d="M4 3h16v16H4z"/></svg></span>')
        inner = (f'<table><tr><td><img src="{png}" alt="tips chart"></td>'
                 '<td><p><a href="https://www.onenote.com/tips">More tips</a></p></td></tr></table>')
        body = (f'<div>{box}<img src="{png}" alt="receipt"></div>'
                f'<table><tr><td><p>For more tips</p>{inner}</td><td>beside</td></tr></table>'
                '<style>.icon-9 > svg, .icon-9 > img { fill: #db5b4d; }</style>'
                '<ul class="tagged-list"><li><span class="note-tag-icon icon-9 -large" data-tag-name="Project A">'
                '<svg viewBox="0 0 24 24"><path d="M3 3h18v18H3z"/></svg></span>Call the printer</li></ul>'
                '<p>last line</p>')
        page = self.write("kept.html", f"<html><head><title>Kept</title></head><body>{body}</body></html>")
        self.new_notebook("kept")
        self.menu_import("Import files…", [page])
        self.assertEqual(self.review_titles(), ["Kept"])
        self.css('[data-action="confirm-import"]').click()
        self.wait_gone('[data-feature="import-review"]')
        note = self.wait_file(lambda p, text: p.startswith("kept/") and p.endswith("/Kept.md"), 20)
        summary = self.summary()
        self.assertIn("New line tags for tags of the imported pages: Project A", summary)

        def kept(text):
            pictures = re.findall(r'<img src="asset://[0-9a-f]{32}\.png" alt="(receipt|tips chart)"', text)
            self.assertEqual(sorted(pictures), ["receipt", "tips chart"], text)
            self.assertRegex(text, r'data-type="taskItem" data-checked="false"><p>(<br>)?</p>')
            self.assertIn('<a href="https://www.onenote.com/tips">More tips</a>', text)
            self.assertRegex(text, r'data-pemro-tags="imported-\d+"[^>]*>Call the printer</p>')

        kept(self.read(note))
        # The import shows the section it made.
        self.note_row("Kept").click()
        self.assertTrue(self.wait_until(lambda: len(self.all(".be-editor img[src]")) >= 2, 15), "the pictures are not shown")
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, "imported-tagged-picture-and-nested-table.png"))
            x_screenshot("imported-tagged-picture-and-nested-table-x.png")
        # An edit elsewhere in the note writes it back whole: the pictures, the link and the tag stay.
        last = self.wait_until(lambda: self.driver.find_elements(
            By.XPATH, "//*[contains(@class, 'be-editor')]//*[normalize-space(text())='last line']"), 15)
        self.assertTrue(last, "the last line is not shown")
        last[0].click()
        self.keys(Keys.END, " and more")
        saved = self.wait_file(lambda p, t: p == note and "last line and more" in t, 15)
        kept(self.read(saved))

    def test_a_notebook_import_names_the_sections_it_could_not_read_and_why(self):
        sample = os.path.join(FIXTURES, "onenote", "libmson-sample-text")
        locked = os.path.join(FIXTURES, "onenote", "interop-Encryption.one")
        if not os.path.exists(sample) or not os.path.exists(locked):
            self.skipTest("the OneNote samples are absent (TOVRIN_FIXTURES_DIR)")
        # The notebook's folder lacks one listed section and holds a password-protected one.
        for name in os.listdir(sample):
            if name not in ("Neuer Abschnitt 1.one", "Section 2.one"):
                with open(os.path.join(sample, name), "rb") as f:
                    self.write(os.path.join("Book", name), f.read())
        with open(locked, "rb") as f:
            self.write(os.path.join("Book", "Section 2.one"), f.read())
        toc = [os.path.join(self.source, "Book", n) for n in os.listdir(os.path.join(self.source, "Book")) if n.endswith(".onetoc2")]
        self.new_notebook("book")
        self.menu_import("Import files…", toc)
        self.assertTrue(self.review_titles())
        self.css('[data-action="confirm-import"]').click()
        self.wait_gone('[data-feature="import-review"]')
        found = self.wait_until(lambda: self.all('.toast[data-notice="importsDonePartlyTitle"]'), 30)
        self.assertTrue(found, "no summary notice")
        summary = self.text(found[-1])
        self.assertIn("2 sections of the notebook could not be read.", summary)
        name = os.path.basename(toc[0])
        self.assertIn(f"{name} › Section 2.one: the section is password-protected", summary)
        self.assertIn(f"{name} › Neuer Abschnitt 1.one: the notebook lists this section, but it is not in the notebook's folder", summary)
        # Exporting again helps neither a missing section nor a locked one: no advice to do so.
        self.assertNotIn("Tovrin couldn't read this OneNote file.", summary)
        self.assertNotIn("Unexpected end of file", summary)
        save_x_screens(self.driver, "import-summary-unreadable-sections")
        # Under the Arabic interface the English lines keep their own direction: the stop that ends
        # the first one stays after its last word, not before its first.
        dark = self.driver.execute_script("return document.documentElement.classList.contains('dark')")
        set_look(self.driver, "ar", "light")
        try:
            self.assertTrue(self.driver.execute_script(STOP_AFTER_WORD, found[-1], "could not be read."),
                            "an English line of the summary is laid out right to left")
        finally:
            set_look(self.driver, "en", "dark" if dark else "light")
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, "import-summary-unreadable-sections.png"))
            x_screenshot("import-summary-unreadable-sections-x.png")

    def test_the_window_keeps_answering_while_a_large_nested_file_is_cleaned_up_and_cancel_stops_it(self):
        self.new_notebook("nested")
        unit = "<div>" * 999 + "<div><p>a line a thousand levels down</p>"

        def nested_file(name, megabytes):
            body = unit * ((megabytes * 1024 * 1024 - 100) // len(unit))
            return self.write(name, f"<html><head><title>nested</title></head><body>{body}</body></html>")
        nested = nested_file("nested.html", 10)
        self.driver.execute_script(TICKER)
        self.menu_import("Import files…", [nested])
        self.wait_css('[data-feature="import-progress"]', 20)
        ticks_before = self.driver.execute_script("return window.__ticks.length")
        titles = self.review_titles()
        self.assertEqual(titles, ["nested"])
        during = self.driver.execute_script("return window.__ticks.length") - ticks_before
        # A page held by the clean-up would have let through one tick at most.
        self.assertGreater(during, 5)
        self.css('[data-action="cancel-review"]').click()
        self.wait_gone('[data-feature="import-review"]')

        # Cancel while the file is still being cleaned up (the largest file an import takes, so that
        # the click comes well before its end): nothing is added.
        before = self.note_files()
        self.menu_import("Import files…", [nested_file("largest.html", 20)])
        cancel = self.wait_css('[data-action="cancel-import"]', 20)
        # A reading this long shows its progress and its Cancel, with the count of files read.
        self.assertTrue(self.wait_until(
            lambda: self.driver.execute_script(
                "return getComputedStyle(arguments[0].closest('.dialog-backdrop')).opacity", cancel) == "1", 20))
        count, current = (self.text(self.css(f'[data-feature="import-progress"] {c}')) for c in (".dialog-body", ".import-current"))
        self.assertEqual((count.removesuffix(current), current), ("0 of 1", "largest.html"))
        # In Arabic the file's name, a left-to-right text, still lines up under the count on the right.
        set_look(self.driver, "ar", "light")
        count_end, name_end = self.driver.execute_script(EDGES, '[data-feature="import-progress"]')
        self.assertLess(abs(count_end - name_end), 1, (count_end, name_end))
        set_look(self.driver, "en", "dark")
        save_x_screens(self.driver, "import-long-reading")
        cancel.click()
        self.assertTrue(self.wait_until(lambda: self.all('.toast[data-notice="importsCancelledTitle"]'), 30))
        self.assertFalse(self.all('[data-feature="import-review"]'))
        self.assertEqual(self.note_files(), before)
