"""OneNote imports that keep what they hold and refuse what they cannot read in plain words, end to
end in the real application: a printout's pages in order, an attached picture kept as a picture, a
check-box tag kept with its name, a package unpacked piece by piece, sections of a section group and
single sections of one name from two folders kept apart, sub-pages set in under their pages in the
review and the library, pages of one title renamed at once, files and packages refused each with its
own reason (a damaged package as such, in Arabic as in English), and a long summary that stays inside
the window and goes when the next import starts; a table of shaded cells and dark text imported on
the dark theme reads clearly on the screen and follows a theme switch, and so do figures highlighted
in yellow, green and red. Packages are built here, byte by byte."""
import base64
import collections
import json
import os
import re
import shutil
import struct
import subprocess
import zlib

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from test_feature_imports import FIXTURES, SHOTS, ImportSuite, png
from support import harness, real_keys
from support.ui_driver import save_page_screenshot, x_screenshot


def cabinet(folders, entries):
    """A cabinet whose header declares `folders` folders (no data) and the (name, declared length)
    `entries`, all in the first folder: what a package's header says, without its contents."""
    files_at = 36 + 8 * folders
    out = bytearray(b"MSCF" + struct.pack("<IIIII", 0, 0, 0, files_at, 0) + bytes([3, 1]))
    out += struct.pack("<HHHHH", folders, len(entries), 0, 0, 0)
    out += struct.pack("<IHH", 0, 0, 0) * folders
    for name, length in entries:
        out += struct.pack("<IIHHHH", length, 0, 0, 0x5A21, 0x6000, 0x20) + name.encode() + b"\0"
    return bytes(out)


def mszip_cabinet(files, checksum=0):
    """A cabinet of one MSZIP folder holding the (name, bytes) `files`, as OneNote packs a notebook:
    each 32 KiB of the files' bytes deflated in a block of its own, under `checksum` (0: none)."""
    data = b"".join(content for _, content in files)
    blocks = []
    for start in range(0, max(len(data), 1), 32768):
        piece = data[start:start + 32768]
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        packed = b"CK" + packer.compress(piece) + packer.flush()
        blocks.append(struct.pack("<IHH", checksum, len(packed), len(piece)) + packed)
    entries, offset = b"", 0
    for name, content in files:
        entries += struct.pack("<IIHHHH", len(content), offset, 0, 0x5A21, 0x6000, 0x20) + name.encode() + b"\0"
        offset += len(content)
    data_at = 36 + 8 + len(entries)
    size = data_at + sum(len(b) for b in blocks)
    header = b"MSCF" + struct.pack("<IIIII", 0, size, 0, 36 + 8, 0) + bytes([3, 1])
    header += struct.pack("<HHHHH", 1, len(files), 0, 0, 0) + struct.pack("<IHH", data_at, len(blocks), 1)
    return header + entries + b"".join(blocks)


COLOURS = {"page 1": b"\xd0\x30\x30", "page 2": b"\x30\xa0\x40", "page 3": b"\x30\x50\xd0", "holiday": b"\xe0\xc0\x20"}


def picture(label):
    """A picture of one colour for each label, so the order of the pages shows on screen."""
    return "data:image/png;base64," + base64.b64encode(png(160, 60, COLOURS[label])).decode()


# A page as the converter writes it: a printout's file under a name OneNote numbered, then its pages
# placed by position, last page first; a picture attached as a file; and a line tagged with a
# check-box tag of its own name.
PRINTOUT_PAGE = (
    "<html><head><title>Printed plan</title></head><body>"
    '<a class="attachment" href="data:application/octet-stream;base64,AAAA" download="{8B115CF1-94D7-4A8B-9A0B-0C6E8D5B1A23}.xps"'
    ' data-size="1200000">{8B115CF1-94D7-4A8B-9A0B-0C6E8D5B1A23}.xps <span class="attachment-size">(1.2 MB)</span></a>'
    + "".join(f'<img src="{picture(f"page {n}")}" alt="plan page {n}" style="position: absolute; left: 48px; top: {n * 1100}px;" />'
              for n in (3, 2, 1))
    + '<div class="outline-element"><a class="attachment" href="' + picture("holiday") + '" download="img7.jpg" '
    'data-size="158112">img7.jpg <span class="attachment-size">(158 KB)</span></a></div>'
    '<ul class="tagged-list"><li class="outline-element"><span class="note-tag-icon -checkbox" role="checkbox" '
    'aria-checked="false" data-tag-name="Project C"><svg viewBox="0 0 24 24"><path d="M4 3h16v16z"/></svg></span>'
    "Call the printer</li></ul></body></html>")


# Enough copies of a section that the core reads their package for seconds, longer than a cancel
# takes to arrive.
SLOW_SECTIONS = 400

# Tells whether a review ever opened.
WATCH_REVIEW = """
window.__reviewSeen = false;
new MutationObserver(() => {
  if (document.querySelector('[data-feature="import-review"]')) window.__reviewSeen = true;
}).observe(document.body, { childList: true, subtree: true });
"""


def shaded_cell(text, align="", heading=False):
    """A cell as the converter writes it for a table copied from the web into OneNote: its paragraph
    aligned, its run in near-black, a heading cell shaded pale grey and bold."""
    run = f'<span style="color: rgb(32,33,34);{" font-weight: bold;" if heading else ""}">{text}</span>'
    shade = "background: rgb(234, 236, 240); " if heading else ""
    aligned = f" text-align: {align};" if align else ""
    return (f'<td style="{shade}min-width: 1px; padding: 2pt; vertical-align: top;"><div class="outline-element" '
            f'style="margin-left: 0px;"><p style="font-family: &quot;Calibri&quot;, sans-serif; font-size: 11pt; '
            f'line-height: 18px;{aligned}">{run}</p></div>\n</td>')


SHADED_ROWS = [[shaded_cell(t, "center", True) for t in ("Rank", "Country", "GDP (US$ million)")],
               [shaded_cell("1", "right"), shaded_cell("Luxembourg"), shaded_cell("85,755", "right")],
               [shaded_cell("2", "right"), shaded_cell("Ireland"), shaded_cell("545,629", "right")]]
SHADED_PAGE = (
    '<html><head><title>Countries by GDP</title></head><body><div class="container-outline" style="left: 48px; '
    'max-width: 624px; position: absolute; top: 115px;"><div class="outline-element" style="margin-left: 0px;">'
    '<table border="1" cellpadding="0" cellspacing="0" style="border: 1pt solid #A3A3A3; border-collapse: collapse;">'
    + "".join("<tr>" + "".join(row) + "</tr>" for row in SHADED_ROWS)
    + '</table></div><div class="outline-element" style="margin-left: 0px;"><p style="font-family: &quot;Calibri&quot;, '
    'sans-serif; font-size: 11pt; line-height: 18px;"><span style="color: rgb(0,0,0);">Figures of 2024, in black</span>'
    "</p></div></div></body></html>")


def lit_cell(text, ink, highlight, shade=""):
    """A cell of numbers as the converter writes a highlighted run: its ink (None: none of its own)
    and its highlight on the run itself, the cell shaded when `shade` is given."""
    colour = f"color: {ink}; " if ink else ""
    shading = f"background: {shade}; " if shade else ""
    return (f'<td style="{shading}padding: 2pt;"><p style="font-family: &quot;Calibri&quot;, sans-serif; '
            f'font-size: 11pt;"><span style="{colour}background-color: {highlight};">{text}</span></p></td>')


DARK_GREY = "rgb(32,33,34)"
# The highlighted figures of a page of GDP figures: (text, the author's ink, highlight, cell shading).
LIT_RUNS = [("85,755", DARK_GREY, "rgb(255,255,0)", ""), ("545,629", DARK_GREY, "rgb(0,255,0)", ""),
            ("99,995", DARK_GREY, "rgb(255,0,0)", ""), ("Norway", None, "rgb(255,255,0)", ""),
            ("87,925", DARK_GREY, "rgb(255,255,0)", "rgb(234, 236, 240)")]
LIT_PAGE = (
    '<html><head><title>Highlighted GDP</title></head><body><div class="outline-element"><table border="1" '
    'style="border-collapse: collapse;">'
    + "".join(f"<tr>{lit_cell(*run)}</tr>" for run in LIT_RUNS)
    + '</table></div><div class="outline-element"><p><span style="color: rgb(0,0,0); '
    'background-color: rgb(255,255,0);">Highlighted in black</span></p></div></body></html>')
LIGHT_INK = "#27251f"


# The element holding a text of the open note, as drawn.
FIND_TEXT = """const [text] = arguments;
const w = document.createTreeWalker(document.querySelector('.note-body .be-editor'), NodeFilter.SHOW_TEXT);
for (let n = w.nextNode(); n; n = w.nextNode()) if (n.data === text) return n.parentElement;
return null;"""

# The boxes of a drawn text (its range) and of what it is drawn on, in the page's pixels.
TEXT_BOXES = """
const [el, ground] = arguments;
const range = document.createRange();
range.selectNodeContents(el);
const t = range.getBoundingClientRect(), g = ground.getBoundingClientRect();
return {text: [t.left, t.top, t.width, t.height], ground: [g.left, g.top, g.width, g.height]};"""


def screen_pixels(x, y, width, height):
    """The X screen's pixels in a box, as `import` takes them: a list of (r, g, b)."""
    raw = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                          "-depth", "8", "rgb:-"], env={**os.environ, "DISPLAY": harness.start_display()},
                         capture_output=True, check=True, timeout=60).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw) - 2, 3)]


def rgb_of(colour):
    """"#rrggbb" or "rgb(r,g,b)" as a tuple."""
    if colour.startswith("#"):
        return tuple(bytes.fromhex(colour[1:]))
    return tuple(int(v) for v in colour[colour.index("(") + 1:-1].split(","))


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


class OneNoteImportsTest(ImportSuite):
    def onenote_import(self, paths, label="Import from OneNote…"):
        self.menu_import(label, paths)
        # The first OneNote import of a session starts with its guide; its button goes on to the files.
        shown = self.wait_until(lambda: self.all('.onenote-guide [data-action="onenote-guide-continue"]')
                                or self.all('[data-feature="import-review"]') or self.all(".toast.error"), 60)
        self.assertTrue(shown, "neither the guide, the review nor a notice showed")
        guide = self.all('.onenote-guide [data-action="onenote-guide-continue"]')
        if guide:
            guide[0].click()

    def review_titles(self):
        self.wait_css('[data-feature="import-review"]', 60)
        return [r.find_element(By.CSS_SELECTOR, ".text-input").get_attribute("value") for r in self.all("[data-import-row]")]

    def confirm(self):
        self.css('[data-action="confirm-import"]').click()
        self.wait_gone('[data-feature="import-review"]')

    def error_notice(self):
        found = self.wait_until(lambda: self.all(".toast.error"), 60)
        self.assertTrue(found, "no notice")
        toast = found[-1]
        return toast, [self.text(toast.find_element(By.CSS_SELECTOR, "strong")),
                       *self.text(toast.find_element(By.CSS_SELECTOR, ".toast-detail")).splitlines()]

    def test_refusals_say_why_and_a_long_summary_stays_in_the_window_until_the_next_import(self):
        fixtures = os.path.join(FIXTURES, "onenote")
        if not os.path.isdir(fixtures):
            self.skipTest(f"the OneNote samples {fixtures} are absent (TOVRIN_FIXTURES_DIR)")
        self.new_notebook("refused")
        before = self.note_files()
        moved = os.path.join(self.source, "Moved")
        shutil.copytree(os.path.join(fixtures, "libmson-sample-text"), moved)
        for name in os.listdir(moved):
            if name.endswith(".one"):
                os.remove(os.path.join(moved, name))
        paths = [
            self.write("empty.one", b""),
            self.write("renamed.one", b"just a text file, renamed\n"),
            self.write("Huge.onepkg", cabinet(1, [("Huge/Open.onetoc2", 0x7FFF0000), ("Huge/S.one", 0x7FFF0000)])),
            self.write("Folders.onepkg", cabinet(65535, [("Folders/Open.onetoc2", 1)])),
            os.path.join(moved, "Notizbuch öffnen.onetoc2"),
        ] + [self.write(f"blank {n:02}.one", b"") for n in range(60)]
        self.onenote_import(paths)
        toast, lines = self.error_notice()
        self.assertEqual(lines[:6], [
            "The files could not be imported",
            "64 files could not be read. 1 section of the notebook could not be read.",
            "empty.one: the file is empty",
            "renamed.one: this is not a OneNote file",
            "Huge.onepkg: the package is too large to import (4295 MB unpacked)",
            "Folders.onepkg: the package holds too many files to import",
        ])
        missing = [line for line in lines if line.startswith("Notizbuch öffnen.onetoc2 › ")]
        self.assertEqual(len(missing), 1, lines)
        self.assertTrue(all(line.endswith(": the notebook lists this section, but it is not in the notebook's folder")
                            for line in missing), missing)
        self.assertFalse([line for line in lines if "exported" in line or "Documents/OneDrive" in line], lines)
        self.assertEqual(self.note_files(), before)
        # The summary's title and × stay in the window, the × beside the title; its lines scroll inside it.
        inside = self.driver.execute_script("""
            const toast = arguments[0], close = toast.querySelector('.icon-button');
            const detail = toast.querySelector('.toast-lines');
            const r = toast.getBoundingClientRect(), x = close.getBoundingClientRect();
            const title = toast.querySelector('strong').getBoundingClientRect();
            return {top: r.top >= 0, bottom: r.bottom <= innerHeight, close: x.top >= 0 && x.bottom <= innerHeight,
                    beside: x.top < title.bottom && x.bottom > title.top, scrolls: detail.scrollHeight > detail.clientHeight};""", toast)
        self.assertEqual(inside, {"top": True, "bottom": True, "close": True, "beside": True, "scrolls": True})
        self.shots("onenote-refusals-summary")
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, "onenote-refusals-summary-page.png"))
        # The next import closes it: its review is never under an old summary.
        self.menu_import("Import files…", [self.write("a/Minutes.html", "<title>Minutes</title><p>first</p>"),
                                           self.write("b/Minutes.html", "<title>Minutes</title><p>second</p>")])
        # Pages of one title start renamed, so Import can be pressed at once.
        self.assertEqual(self.review_titles(), ["Minutes", "Minutes (2)"])
        self.assertFalse(self.all(".toast.error"))
        self.assertFalse(self.all(".import-conflicts"))
        self.shots("onenote-review-renamed")
        self.confirm()
        self.wait_file(lambda p, text: p.endswith("/Minutes (2).md") and "second" in text, 20)

    def test_a_notebook_picked_with_one_of_its_sections_brings_each_page_in_once(self):
        fixtures = os.path.join(FIXTURES, "onenote")
        if not os.path.isdir(fixtures):
            self.skipTest(f"the OneNote samples {fixtures} are absent (TOVRIN_FIXTURES_DIR)")
        book = os.path.join(self.source, "Once")
        shutil.copytree(os.path.join(fixtures, "libmson-sample-text"), book)
        toc = os.path.join(book, "Notizbuch öffnen.onetoc2")
        self.new_notebook("alone")
        self.onenote_import([toc])
        alone = self.review_titles()
        self.css('[data-action="cancel-review"]').click()
        self.wait_gone('[data-feature="import-review"]')
        # The notebook and one of its own sections in one pick: the section comes in with the notebook.
        self.new_notebook("once")
        before = self.note_files()
        self.onenote_import([toc, os.path.join(book, "Section 1.one")])
        self.assertEqual(self.review_titles(), alone)
        self.confirm()
        once = lambda: [p for p in self.note_files() if p.startswith("once/") and p not in before]  # noqa: E731
        self.assertTrue(self.wait_until(lambda: len(once()) == len(alone), 30), once())
        self.assertTrue(self.wait_until(lambda: self.all('.toast[data-notice="importsDoneTitle"]'), 20))
        self.assertEqual(len(once()), len(alone), once())

    def test_the_review_names_what_will_not_come_in_in_either_language(self):
        fixtures = os.path.join(FIXTURES, "onenote")
        if not os.path.isdir(fixtures):
            self.skipTest(f"the OneNote samples {fixtures} are absent (TOVRIN_FIXTURES_DIR)")
        book = os.path.join(self.source, "Short")
        shutil.copytree(os.path.join(fixtures, "libmson-sample-text"), book)
        os.remove(os.path.join(book, "Neuer Abschnitt 1.one"))
        self.new_notebook("short")
        before = self.note_files()
        self.onenote_import([os.path.join(book, "Notizbuch öffnen.onetoc2")])
        titles = self.review_titles()
        expected = {
            "en": ("Not imported (1)", "Notizbuch öffnen.onetoc2 › Neuer Abschnitt 1.one: "
                   "the notebook lists this section, but it is not in the notebook's folder"),
            "ar": ("لم يُستورد (1)",
                   "Notizbuch öffnen.onetoc2 › Neuer Abschnitt 1.one: يذكر دفتر الملاحظات هذا القسم، لكنه غير موجود في مجلده"),
        }
        for language, theme in (("ar", "light"), ("en", "dark")):
            self.look(language, theme)
            shown = lambda: [self.text(self.css(".import-not-imported summary")),  # noqa: E731
                             *[self.text(li) for li in self.all(".import-not-imported li")]]
            self.assertTrue(self.wait_until(lambda: shown() == list(expected[language]), 10), shown())
            x_screenshot(f"onenote-review-not-imported-{theme}-{language}.png")
        self.confirm()
        short = lambda: [p for p in self.note_files() if p.startswith("short/") and p not in before]  # noqa: E731
        self.assertTrue(self.wait_until(lambda: len(short()) == len(titles), 30), short())
        toast, _lines = self.error_notice()
        self.assertTrue(self.wait_until(lambda: expected["en"][1] in self.text(toast), 10), self.text(toast))

    def test_cancel_while_the_only_file_is_read_opens_no_review_and_adds_nothing(self):
        sample = os.path.join(FIXTURES, "onenote", "libmson-sample-picture")
        if not os.path.isdir(sample):
            self.skipTest(f"the OneNote sample {sample} is absent (TOVRIN_FIXTURES_DIR)")
        with open(os.path.join(sample, "Notizbuch öffnen.onetoc2"), "rb") as f:
            toc = f.read()
        with open(os.path.join(sample, "Section 1.one"), "rb") as f:
            section = f.read()
        # A package the core reads for seconds, in one call.
        package = self.write("Large.onepkg", mszip_cabinet(
            [("Large\\Open.onetoc2", toc)] + [(f"Large\\Section {n}.one", section) for n in range(1, SLOW_SECTIONS + 1)]))
        self.new_notebook("cancelled")
        before = self.note_files()
        self.driver.execute_script(WATCH_REVIEW)
        self.menu_import("Import from OneNote…", [package])
        started = self.wait_until(lambda: self.all('.onenote-guide [data-action="onenote-guide-continue"]')
                                  or self.all('[data-feature="import-progress"]'), 30)
        self.assertTrue(started, "the reading never started")
        guide = self.all('.onenote-guide [data-action="onenote-guide-continue"]')
        if guide:
            guide[0].click()
        self.wait_css('[data-feature="import-progress"]', 30)
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return document.querySelector('[data-feature=\"import-progress\"]')?.contains(document.activeElement)"), 10))
        self.keys(Keys.ESCAPE)
        self.assertTrue(self.wait_until(lambda: self.all('.toast[data-notice="importsCancelledTitle"]'), 120),
                        "no notice that the import was cancelled")
        self.assertFalse(self.driver.execute_script("return window.__reviewSeen === true"), "a review opened after Cancel")
        self.assertFalse(self.all('[data-feature="import-review"]'))
        self.assertFalse(self.all('[data-feature="import-progress"]'))
        self.assertEqual(self.note_files(), before)
        self.shots("onenote-cancelled-reading")

    def sample_notebook_files(self):
        """The shared sample notebook with sub-pages, as (name in a package, bytes) pairs."""
        book = os.path.join(FIXTURES, "onenote", "libmson-sample-text")
        if not os.path.isdir(book):
            self.skipTest(f"the OneNote sample {book} is absent (TOVRIN_FIXTURES_DIR)")
        files = []
        for name in sorted(os.listdir(book)):
            with open(os.path.join(book, name), "rb") as f:
                files.append((f"Trip\\{name}", f.read()))
        return files

    def test_damaged_packages_and_a_torn_section_are_told_apart_in_the_interface_language(self):
        files = self.sample_notebook_files()
        whole = mszip_cabinet(files)
        sections = [f for f in files if not f[0].endswith(".onetoc2")]
        self.new_notebook("damaged")
        before = self.note_files()
        # A package is an export already: its damage is said, with no advice to export it; a section
        # file that cannot be read is told to be exported from OneNote. Each in the interface's words.
        expected = {
            "ar": ["Cut.onepkg: الحزمة تالفة", "Summed.onepkg: الحزمة تالفة", "Bare.onepkg: لا تضم الحزمة دفتر ملاحظات",
                   "Torn.one: تعذّر على Tovrin قراءة ملف OneNote هذا."],
            "en": ["Cut.onepkg: the package is damaged", "Summed.onepkg: the package is damaged",
                   "Bare.onepkg: the package holds no notebook", "Torn.one: Tovrin couldn't read this OneNote file."],
        }
        for language, theme in (("ar", "light"), ("en", "dark")):
            self.look(language, theme)
            paths = [
                self.write(f"{language}/Cut.onepkg", whole[:len(whole) // 2]),
                self.write(f"{language}/Summed.onepkg", mszip_cabinet(files, checksum=0x12345678)),
                self.write(f"{language}/Bare.onepkg", mszip_cabinet(sections)),
                self.write(f"{language}/Torn.one", sections[1][1][:6000]),
            ]
            self.onenote_import(paths, {"ar": "استيراد من OneNote…", "en": "Import from OneNote…"}[language])
            toast, lines = self.error_notice()
            self.assertEqual(lines[2:5], expected[language][:3], lines)
            self.assertTrue(lines[5].startswith(expected[language][3]), lines)
            self.assertEqual(len(lines), 6, lines)
            x_screenshot(f"onenote-damaged-packages-{theme}-{language}.png")
            toast.find_element(By.CSS_SELECTOR, ".icon-button").click()
            self.wait_gone(".toast.error")
        self.assertEqual(self.note_files(), before)

    def test_a_printout_an_attached_picture_and_a_check_box_tag_are_kept(self):
        self.new_notebook("printout")
        self.menu_import("Import files…", [self.write("plan.html", PRINTOUT_PAGE)])
        self.assertEqual(self.review_titles(), ["Printed plan"])
        self.confirm()
        note = self.wait_file(lambda p, text: p.startswith("printout/") and "Call the printer" in text, 30)
        with open(os.path.join(self.notes_root(), note), encoding="utf-8") as f:
            text = f.read()
        # The printout's file follows its pages, named by the page's title, in the note and its preview.
        order = [text.find(f"plan page {n}") for n in (1, 2, 3)] + [text.find("📎 Printed plan.xps, 1.2 MB — not imported")]
        self.assertTrue(all(at >= 0 for at in order) and order == sorted(order), order)
        self.assertNotIn("8B115CF1", text)
        self.assertIn('alt="img7.jpg"', text)
        self.assertNotIn("img7.jpg, 158 KB", text)
        self.assertRegex(text, r'data-type="taskItem"[^>]*data-pemro-tags="imported-\d+"|data-pemro-tags="imported-\d+"[^>]*data-type="taskItem"')
        found = self.wait_until(lambda: self.all('.toast[data-notice^="importsDone"]'), 20)
        self.assertIn("New line tags for tags of the imported pages: Project C", self.text(found[-1]))
        # The preview starts with what the pages say, not with the file's line.
        preview = lambda: self.text(self.note_row("Printed plan").find_element(By.CSS_SELECTOR, ".note-row-preview"))  # noqa: E731
        self.assertTrue(self.wait_until(lambda: preview().startswith("Call the printer"), 20), preview())
        self.assertNotIn("not imported", preview())
        self.note_row("Printed plan").click()
        self.assertTrue(self.wait_until(lambda: "Call the printer" in self.text(self.css(".note-body"))))
        self.shots("onenote-printout-note")

    def test_sections_of_one_name_in_section_groups_stay_apart(self):
        fixtures = os.path.join(FIXTURES, "onenote")
        if not os.path.isdir(fixtures):
            self.skipTest(f"the OneNote samples {fixtures} are absent (TOVRIN_FIXTURES_DIR)")
        self.new_notebook("grouped")
        book = os.path.join(self.source, "Book")
        shutil.copytree(os.path.join(fixtures, "libmson-sample-text"), book)
        shutil.copytree(os.path.join(fixtures, "libmson-sample-single-text"), os.path.join(book, "Trips"))
        self.onenote_import([os.path.join(book, "Notizbuch öffnen.onetoc2")])
        self.review_titles()
        self.assertEqual(self.css('input[name="placement"]:checked').get_attribute("value"), "perFolder")
        places = [self.text(w) for w in self.all(".import-where")]
        self.assertIn("Section 1", places)
        self.assertIn("Trips / Section 1", places)
        self.shots("onenote-groups-review")
        self.confirm()
        self.assertTrue(self.wait_until(lambda: [r for r in self.all(".section-row .row-label") if self.text(r) == "Trips"], 20))

    def test_single_sections_of_one_name_from_two_folders_stay_apart(self):
        fixtures = os.path.join(FIXTURES, "onenote")
        if not os.path.isdir(fixtures):
            self.skipTest(f"the OneNote samples {fixtures} are absent (TOVRIN_FIXTURES_DIR)")
        # Two different sections, both "Section 1", chosen from two folders.
        paths = []
        for folder, sample in (("2023", "libmson-sample-single-text"), ("2024", "libmson-sample-text")):
            with open(os.path.join(fixtures, sample, "Section 1.one"), "rb") as f:
                paths.append(self.write(f"{folder}/Section 1.one", f.read()))
        self.new_notebook("apart")
        self.onenote_import(paths)
        self.review_titles()
        self.assertEqual(self.css('input[name="placement"]:checked').get_attribute("value"), "perFolder")
        # Which is which shows in the review, in either language and theme.
        for language, theme in (("en", "dark"), ("ar", "light"), ("en", "dark")):
            self.look(language, theme)
            places = sorted({self.text(w) for w in self.all(".import-where")})
            self.assertEqual(places, ["2023 / Section 1", "2024 / Section 1"])
            x_screenshot(f"onenote-single-sections-review-{theme}-{language}.png")
        self.confirm()
        # Each section's notes lie in a section of their own, under the folder it was chosen from.
        self.assertTrue(self.wait_until(lambda: {"2023", "2024"} <= {self.text(r) for r in self.all(".section-row .row-label")}, 20))
        apart = lambda: [p for p in self.note_files() if p.startswith("apart/")]  # noqa: E731
        self.assertTrue(self.wait_until(lambda: len(apart()) == 2, 20), apart())
        self.assertEqual(len({os.path.dirname(os.path.dirname(p)) for p in apart()}), 2, apart())
        x_screenshot("onenote-single-sections-placed-dark-en.png")

    def on_screen(self):
        """The X display and where the page's origin lies on it."""
        display = harness.start_display()
        return display, real_keys.page_origin(self.driver, display, real_keys.focus_window(display, "Tovrin"))

    def theme_key(self, display, origin, word):
        """The user's key for the theme switch (Ctrl+Alt+J), with the caret put in the open note at
        `word`: the page then recolours that note through its editor."""
        self.driver.execute_script("""
            const s = window.__tovrinData.shortcuts;
            s.updateActiveBindings({...s.activeProfile().bindings, 'toggle-theme': s.parseKeys('Ctrl+Alt+J')});""")
        real_keys.click_element(self.driver, display, origin, self.driver.execute_script(FIND_TEXT, word))

    def on_screen_contrast(self, origin, el, ground):
        """The contrast of the text of `el` against what it is drawn on (`ground`, the most common pixel
        of its box) as the X screen shows them: the glyph pixel that stands out most against it."""
        boxes = self.driver.execute_script(TEXT_BOXES, el, ground)
        ox, oy = origin
        x, y, w, h = boxes["ground"]
        back = collections.Counter(screen_pixels(int(ox + x) + 2, int(oy + y) + 2, int(w) - 4, int(h) - 4)).most_common(1)[0][0]
        x, y, w, h = boxes["text"]
        glyphs = screen_pixels(int(ox + x), int(oy + y), max(1, int(w)), max(1, int(h)))
        return max(contrast(p, back) for p in glyphs)

    def test_a_shaded_table_imported_on_the_dark_theme_reads_clearly_and_follows_a_theme_switch(self):
        self.look("en", "dark")
        self.new_notebook("shaded")
        self.menu_import("Import files…", [self.write("gdp.html", SHADED_PAGE)])
        self.assertEqual(self.review_titles(), ["Countries by GDP"])
        self.confirm()
        note = self.wait_file(lambda p, text: p.startswith("shaded/") and "Luxembourg" in text, 30)
        text = self.read(note)
        # The cells keep their shading and alignment, the colours brought into the dark theme.
        self.assertEqual(text.count('<td data-cell-attr="align=2;bg=#0f1115">'), 3, text)
        self.assertEqual(text.count('<td data-cell-attr="align=3">'), 4, text)
        self.assertIn('<span style="color: #ffffff;">Figures of 2024, in black</span>', text)
        self.assertNotIn("rgb(", text)
        self.assertEqual(text.count("color: #dddedf;"), 9, text)
        self.note_row("Countries by GDP").click()
        display, origin = self.on_screen()
        find = FIND_TEXT

        def readable(theme):
            """Each heading, number and the black line reads on the screen at 4.5:1 or better."""
            for word in ("Rank", "GDP (US$ million)", "85,755", "Luxembourg", "Figures of 2024, in black"):
                el = self.wait_until(lambda: self.driver.execute_script(find, word), 15)
                self.assertTrue(el, f"{word} is not shown")
                ground = self.driver.execute_script("return arguments[0].closest('td') || arguments[0].closest('.be-editor > *')", el)
                ratio = self.on_screen_contrast(origin, el, ground)
                self.assertGreaterEqual(ratio, 4.5, f"{word} on the {theme} theme: {ratio:.2f}:1")
            # A heading stands in the middle of its cell, a number at the cell's end.
            boxes = [self.driver.execute_script(TEXT_BOXES, el, el.find_element(By.XPATH, "ancestor::td"))
                     for el in (self.driver.execute_script(find, w) for w in ("Rank", "85,755"))]
            (tx, _, tw, _), (gx, _, gw, _) = boxes[0]["text"], boxes[0]["ground"]
            self.assertLess(abs((tx + tw / 2) - (gx + gw / 2)), 3, boxes[0])
            (tx, _, tw, _), (gx, _, gw, _) = boxes[1]["text"], boxes[1]["ground"]
            self.assertGreater(tx, gx + gw / 2, boxes[1])
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(find, "Luxembourg"), 15))
        readable("dark")
        x_screenshot("onenote-shaded-table-dark-en.png")
        # The user's key for the theme switch: the page recolours the open note through its editor.
        self.theme_key(display, origin, "Figures of 2024, in black")
        real_keys.press(display, "ctrl+alt+j")
        self.wait_file(lambda p, t: p == note and t.count("bg=#eaecf0") == 3 and "#dddedf" not in t
                       and t.count("color:#202122") == 9 and "color:#000000" in t, 20)
        readable("light")
        x_screenshot("onenote-shaded-table-light-en.png")
        self.look("ar", "light")
        readable("light")
        x_screenshot("onenote-shaded-table-light-ar.png")
        real_keys.press(display, "ctrl+alt+j")
        self.wait_file(lambda p, t: p == note and t.count("bg=#0f1115") == 3 and t.count("color:#dddedf") == 9, 20)
        readable("dark")
        x_screenshot("onenote-shaded-table-dark-ar.png")
        self.look("en", "dark")

    def test_highlighted_runs_imported_on_the_dark_theme_read_on_their_highlights_both_ways(self):
        self.look("en", "dark")
        self.new_notebook("highlighted")
        closed_page = LIT_PAGE.replace("<title>Highlighted GDP</title>", "<title>Highlighted GDP kept closed</title>")
        self.menu_import("Import files…", [self.write("lit.html", LIT_PAGE), self.write("lit-closed.html", closed_page)])
        self.assertEqual(self.review_titles(), ["Highlighted GDP", "Highlighted GDP kept closed"])
        self.confirm()
        opened, closed = (self.wait_file(lambda p, t, name=name: p.startswith("highlighted/") and p.endswith(f"/{name}.md")
                                         and "Highlighted in black" in t, 30)
                          for name in ("Highlighted GDP", "Highlighted GDP kept closed"))
        for note in (opened, closed):
            text = self.read(note)
            # The highlights stay as the author set them, and the dark figures on them stay dark.
            for highlight in ("rgb(255,255,0)", "rgb(0,255,0)", "rgb(255,0,0)"):
                self.assertIn(f'data-color="{highlight}"', text)
            self.assertNotIn("#dddedf", text)
        self.note_row("Highlighted GDP").click()
        display, origin = self.on_screen()
        runs = [(text, ink or LIGHT_INK, highlight) for text, ink, highlight, _ in LIT_RUNS]
        runs.append(("Highlighted in black", "rgb(0,0,0)", "rgb(255,255,0)"))

        def readable(theme):
            """Each highlighted run of the open note reads on its highlight, on the screen, at 4.5:1 or
            as well as the author's own colours do (a dark-grey figure on pure red reads 4.0:1)."""
            for word, ink, highlight in runs:
                floor = min(4.5, contrast(rgb_of(ink), rgb_of(highlight)))
                el = self.wait_until(lambda: self.driver.execute_script(FIND_TEXT, word), 15)
                self.assertTrue(el, f"{word} is not shown")
                ground = self.driver.execute_script("return arguments[0].closest('[style*=\"background-color\"]')", el)
                self.assertTrue(ground, f"{word} lost its highlight")
                ratio = self.on_screen_contrast(origin, el, ground)
                # A glyph's edges are blended into its ground: its fullest pixels may miss the ink by a hair.
                self.assertGreaterEqual(ratio, floor * 0.98, f"{word} on the {theme} theme: {ratio:.2f}:1")

        def switched(note, theme):
            """Waits for the note's file on `theme`: the four dark-grey figures keep their ink; the
            theme's own ink on yellow is kept as the light theme's on the dark theme only."""
            grey = re.compile(r"color: ?rgb\(32, ?33, ?34\)")
            self.wait_file(lambda p, t: p == note and len(grey.findall(t)) == 4 and "#dddedf" not in t
                           and ("#27251f" in t) == (theme == "dark") and "39, 37, 31" not in t, 20)

        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(FIND_TEXT, "99,995"), 15))
        readable("dark")
        x_screenshot("onenote-highlighted-runs-dark-en.png")
        # To light: the open note through its editor, the closed one in its file.
        self.theme_key(display, origin, "Highlighted in black")
        real_keys.press(display, "ctrl+alt+j")
        switched(opened, "light")
        switched(closed, "light")
        readable("light")
        x_screenshot("onenote-highlighted-runs-light-en.png")
        self.note_row("Highlighted GDP kept closed").click()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(FIND_TEXT, "99,995"), 15))
        readable("light")
        # Back to dark, the other way round.
        real_keys.click_element(self.driver, display, origin, self.driver.execute_script(FIND_TEXT, "Highlighted in black"))
        real_keys.press(display, "ctrl+alt+j")
        switched(closed, "dark")
        switched(opened, "dark")
        readable("dark")
        self.note_row("Highlighted GDP").click()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(FIND_TEXT, "99,995"), 15))
        readable("dark")
        self.look("ar", "dark")
        readable("dark")
        x_screenshot("onenote-highlighted-runs-dark-ar.png")
        self.look("en", "dark")

    def shots(self, name):
        """The screen, when pictures are asked for, in English on dark and in Arabic on light, as
        `name`-<theme>-<language>.png; the page is left in English on dark."""
        if not SHOTS:
            return
        for language, theme in (("ar", "light"), ("en", "dark")):
            self.look(language, theme)
            x_screenshot(f"{name}-{theme}-{language}.png")

    def look(self, language, theme):
        answer = harness.run_async(self.driver, "await window.__tovrinDataReady;"
                                   " window.__tovrinData.update({language: args[0], theme: args[1]});",
                                   language, theme)
        self.assertNotIn("error", answer)
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return [document.documentElement.dir, document.documentElement.classList.contains('dark')]")
            == ["rtl" if language == "ar" else "ltr", theme == "dark"]))

    def test_a_package_unpacked_piece_by_piece_comes_in_whole(self):
        files = self.sample_notebook_files()
        self.new_notebook("packed")
        self.onenote_import([self.write("Trip.onepkg", mszip_cabinet(files))])
        titles = self.review_titles()
        self.assertTrue(titles)
        places = {self.text(w) for w in self.all(".import-where")}
        self.assertEqual(places, {"Neuer Abschnitt 1", "Section 1", "Section 2"})
        # Sub-pages keep their level: listed in the pages' order, each set in under the page above it.
        levels = lambda rows, title: {  # noqa: E731
            self.text_or_value(r, title): r.get_attribute("data-page-level") for r in rows}
        rows = levels(self.all("[data-import-row]"), lambda r: r.find_element(By.CSS_SELECTOR, ".text-input"))
        self.assertEqual([rows.get(t) for t in ("Page 2.1", "Page 2.2", "Page 2.3", "Page 2.4")], [None, "1", "2", None])
        order = [t for t in titles if t.startswith("Page 2.")]
        self.assertEqual(order, ["Page 2.1", "Page 2.2", "Page 2.3", "Page 2.4"])
        self.shots("onenote-package-review")
        self.confirm()
        packed = lambda: [p for p in self.note_files() if p.startswith("packed/")]  # noqa: E731
        self.assertTrue(self.wait_until(lambda: len(packed()) == len(titles), 30), packed())
        self.assertEqual({os.path.basename(os.path.dirname(os.path.dirname(p))) for p in packed()},
                         {"Neuer Abschnitt 1", "Section 1", "Section 2"})
        # The library keeps the levels, in the pages' order, and its list shows them.

        def kept():
            index = os.path.join(self.notes_root(), "library.json")
            if not os.path.exists(index):
                return []
            with open(index, encoding="utf-8") as f:
                book = [nb for nb in json.load(f)["notebooks"] if nb["name"] == "packed"]
            notes = [n for section in (book[0]["sections"] if book else []) if section["name"] == "Section 2"
                     for n in section["notes"]]
            return [(n["title"], n.get("pageLevel")) for n in notes]
        self.assertTrue(self.wait_until(lambda: kept() == [("Page 2.1", None), ("Page 2.2", 1), ("Page 2.3", 2),
                                                           ("Page 2.4", None)], 20), kept())
        self.tree_row("Section 2").click()
        for language, theme in (("ar", "light"), ("en", "dark")):
            self.look(language, theme)
            self.note_row("Page 2.3")
            listed = levels(self.all(".note-row"), lambda r: r.find_element(By.CSS_SELECTOR, ".note-row-title"))
            self.assertEqual({t: listed.get(t) for t in ("Page 2.1", "Page 2.2", "Page 2.3")},
                             {"Page 2.1": None, "Page 2.2": "1", "Page 2.3": "2"})
            # Set in from the side the text starts at: the right in Arabic, the left in English.
            inset = {t: self.driver.execute_script(
                "const t = arguments[0].getBoundingClientRect(), r = arguments[0].closest('.note-row').getBoundingClientRect();"
                " return arguments[1] ? r.right - t.right : t.left - r.left;",
                self.note_row(t).find_element(By.CSS_SELECTOR, ".note-row-title"), language == "ar")
                for t in ("Page 2.1", "Page 2.2", "Page 2.3")}
            self.assertLess(inset["Page 2.1"], inset["Page 2.2"], inset)
            self.assertLess(inset["Page 2.2"], inset["Page 2.3"], inset)
            x_screenshot(f"onenote-sub-pages-{theme}-{language}.png")
        # Sorted by title or date, a sub-page no longer follows its page: none is set in; the
        # section's own order sets them in again.

        def set_in():
            rows = levels(self.all(".note-row"), lambda r: r.find_element(By.CSS_SELECTOR, ".note-row-title"))
            return [rows.get(t) for t in ("Page 2.2", "Page 2.3")]
        for label, expected in (("Title · Ascending", [None, None]), ("Date changed · Descending", [None, None]),
                                ("Your order", ["1", "2"])):
            self.sort_notes(label)
            self.assertTrue(self.wait_until(lambda: set_in() == expected, 10), (label, set_in()))
            if label.startswith("Title"):
                x_screenshot("onenote-sub-pages-sorted-dark-en.png")

    def sort_notes(self, label):
        self.css('.icon-button[aria-label="Sort"]').click()
        self.wait_css(".menu")
        items = [i for i in self.all(".menu-item") if self.text(i).lstrip("✓ ").strip() == label]
        self.assertTrue(items, f"no sort {label}: {[self.text(i) for i in self.all('.menu-item')]}")
        items[0].click()
        self.wait_gone(".menu")

    def text_or_value(self, row, find):
        field = find(row)
        return field.get_attribute("value") if field.tag_name == "input" else self.text(field)
