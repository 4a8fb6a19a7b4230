"""OneNote imports that keep what they hold and refuse what they cannot read in plain words, end to
end in the real application: a printout's pages in order, an attached picture kept as a picture, a
check-box tag kept with its name, a package unpacked piece by piece, sections of a section group and
single sections of one name from two folders kept apart, pages of one title renamed at once, files
and packages refused each with its own reason, and a long summary that stays inside the window and
goes when the next import starts. Packages are built here, byte by byte."""
import base64
import os
import shutil
import struct
import zlib

from selenium.webdriver.common.by import By

from test_feature_imports import FIXTURES, SHOTS, ImportSuite, png
from support import harness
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


def mszip_cabinet(files):
    """A cabinet of one MSZIP folder holding the (name, bytes) `files`, as OneNote packs a notebook:
    each 32 KiB of the files' bytes deflated in a block of its own."""
    data = b"".join(content for _, content in files)
    blocks = []
    for start in range(0, max(len(data), 1), 32768):
        piece = data[start:start + 32768]
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        packed = b"CK" + packer.compress(piece) + packer.flush()
        blocks.append(struct.pack("<IHH", 0, len(packed), len(piece)) + packed)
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


# A page as the converter writes it: a printout's pages placed by position, last page first; a
# picture attached as a file; and a line tagged with a check-box tag of its own name.
PRINTOUT_PAGE = (
    "<html><head><title>Printed plan</title></head><body>"
    + "".join(f'<img src="{picture(f"page {n}")}" alt="plan page {n}" style="position: absolute; left: 48px; top: {n * 1100}px;" />'
              for n in (3, 2, 1))
    + '<div class="outline-element"><a class="attachment" href="' + picture("holiday") + '" download="img7.jpg" '
    'data-size="158112">img7.jpg <span class="attachment-size">(158 KB)</span></a></div>'
    '<ul class="tagged-list"><li class="outline-element"><span class="note-tag-icon -checkbox" role="checkbox" '
    'aria-checked="false" data-tag-name="Project C"><svg viewBox="0 0 24 24"><path d="M4 3h16v16z"/></svg></span>'
    "Call the printer</li></ul></body></html>")


class OneNoteImportsTest(ImportSuite):
    def onenote_import(self, paths):
        self.menu_import("Import from OneNote…", paths)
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
            "64 files could not be read. 1 section of a notebook could not be read.",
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

    def test_a_printout_an_attached_picture_and_a_check_box_tag_are_kept(self):
        self.new_notebook("printout")
        self.menu_import("Import files…", [self.write("plan.html", PRINTOUT_PAGE)])
        self.assertEqual(self.review_titles(), ["Printed plan"])
        self.confirm()
        note = self.wait_file(lambda p, text: p.startswith("printout/") and "Call the printer" in text, 30)
        with open(os.path.join(self.notes_root(), note), encoding="utf-8") as f:
            text = f.read()
        order = [text.find(f"plan page {n}") for n in (1, 2, 3)]
        self.assertTrue(all(at >= 0 for at in order) and order == sorted(order), order)
        self.assertIn('alt="img7.jpg"', text)
        self.assertNotIn("not imported", text)
        self.assertRegex(text, r'data-type="taskItem"[^>]*data-pemro-tags="imported-\d+"|data-pemro-tags="imported-\d+"[^>]*data-type="taskItem"')
        found = self.wait_until(lambda: self.all('.toast[data-notice^="importsDone"]'), 20)
        self.assertIn("New line tags for tags of the imported pages: Project C", self.text(found[-1]))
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
        fixtures = os.path.join(FIXTURES, "onenote")
        if not os.path.isdir(fixtures):
            self.skipTest(f"the OneNote samples {fixtures} are absent (TOVRIN_FIXTURES_DIR)")
        book = os.path.join(fixtures, "libmson-sample-text")
        files = []
        for name in sorted(os.listdir(book)):
            with open(os.path.join(book, name), "rb") as f:
                files.append((f"Trip\\{name}", f.read()))
        self.new_notebook("packed")
        self.onenote_import([self.write("Trip.onepkg", mszip_cabinet(files))])
        titles = self.review_titles()
        self.assertTrue(titles)
        places = {self.text(w) for w in self.all(".import-where")}
        self.assertEqual(places, {"Neuer Abschnitt 1", "Section 1", "Section 2"})
        self.shots("onenote-package-review")
        self.confirm()
        packed = lambda: [p for p in self.note_files() if p.startswith("packed/")]  # noqa: E731
        self.assertTrue(self.wait_until(lambda: len(packed()) == len(titles), 30), packed())
        self.assertEqual({os.path.basename(os.path.dirname(os.path.dirname(p))) for p in packed()},
                         {"Neuer Abschnitt 1", "Section 1", "Section 2"})
