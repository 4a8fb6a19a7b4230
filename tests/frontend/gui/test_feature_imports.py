"""Imports end to end in the real application: files, a PDF, a OneNote section, a folder and a drop
become notes in the notes folder and in the list on screen, and the review works from the keyboard. One
start of the application serves each suite; each case imports into a notebook of its own."""
import base64
import hashlib
import os
import struct
import subprocess
import zlib

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from support import harness
from support.ui_driver import SharedUiTest, save_page_screenshot

SHOTS = os.environ.get("TOVRIN_SHOTS", "")
FIXTURES = os.environ.get("TOVRIN_FIXTURES_DIR", "")


def text_pdf(lines):
    """A one-page PDF whose text is `lines` (Helvetica, one line each), with a correct xref table."""
    body = "BT /F1 12 Tf 72 720 Td 16 TL " + " ".join(f"({line}) Tj T*" for line in lines) + " ET"
    stream = zlib.compress(body.encode("latin-1"))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(stream) + stream + b"\nendstream",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, obj in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + obj + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def png(width, height, pixels):
    """A PNG of RGB pixels taken in turn from `pixels`."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = 3 * width
    rows = b"".join(b"\x00" + (pixels * (1 + row * height // len(pixels)))[y * row:(y + 1) * row] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class ImportSuite(SharedUiTest):
    """One application for a whole suite; each case writes what it imports into a folder of its own."""

    def setUp(self):
        self.source = os.path.join(self.home.path, "to-import", self._testMethodName)
        os.makedirs(self.source)

    def tearDown(self):
        for toast in self.all(".toast .icon-button"):
            try:
                toast.click()
            except Exception:
                pass

    def write(self, relative, content):
        path = os.path.join(self.source, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb" if isinstance(content, bytes) else "w", encoding=None if isinstance(content, bytes) else "utf-8") as f:
            f.write(content)
        return path

    def menu_import(self, label, answer):
        self.assertEqual(self.invoke("automation_answer_dialog", {"answer": answer}), {"ok": None})
        self.wait_css('[data-action="import-menu"]').click()
        self.wait_css(".menu")
        items = [i for i in self.all(".menu-item") if self.text(i) == label]
        self.assertTrue(items, f"no menu item {label}")
        items[0].click()


class ImportsTest(ImportSuite):
    def review_titles(self):
        self.wait_css('[data-feature="import-review"]', 20)
        return [r.find_element(By.CSS_SELECTOR, ".text-input").get_attribute("value") for r in self.all("[data-import-row]")]

    def confirm(self):
        self.css('[data-action="confirm-import"]').click()
        self.wait_gone('[data-feature="import-review"]')

    def summary(self):
        found = self.wait_until(lambda: [n for n in self.all('.toast[data-notice^="importsDone"]')], 20)
        self.assertTrue(found, "no summary notice")
        return self.text(found[-1])

    def list_titles(self):
        return sorted(self.text(t) for t in self.all(".note-row .note-row-title"))

    def test_markdown_and_html_files_become_notes_and_other_types_are_skipped(self):
        self.new_notebook("trips")
        paths = [
            self.write("Trip plan.md", "# Trip plan\n\n- pack **boots**\n- [x] book the train\n"),
            self.write("packing.html", "<html><head><title>Packing list</title></head>"
                                       "<body><h2>Bags</h2><p>Two <span style='font-weight:700'>small</span> bags</p></body></html>"),
            self.write("photo.jpg", b"\xff\xd8\xff"),
        ]
        self.menu_import("Import files…", paths)
        self.assertEqual(self.review_titles(), ["Trip plan", "Packing list"])
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, "import-review.png"))
        self.confirm()
        plan = self.wait_file(lambda p, text: p.startswith("trips/Notes/") and p.endswith("/Trip plan.md"))
        text = self.read(plan)
        self.assertIn("<h1>Trip plan</h1>", text)
        self.assertIn("<strong>boots</strong>", text)
        self.assertRegex(text, r'data-type="taskItem"[^>]*data-checked="true"')
        packing = self.wait_file(lambda p, text: p.startswith("trips/Notes/") and p.endswith("/Packing list.md"))
        self.assertIn("<h2>Bags</h2>", self.read(packing))
        self.assertIn("<strong>small</strong>", self.read(packing))
        summary = self.summary()
        self.assertIn("Imported 2 notes.", summary)
        self.assertIn("Skipped 1 file.", summary)
        self.assertIn("photo.jpg (not a supported type)", summary)
        self.assertTrue(self.wait_until(lambda: self.list_titles() == ["Packing list", "Trip plan"]), self.list_titles())
        asked = self.invoke("automation_dialogs")["ok"]
        self.assertEqual(asked[-1]["options"]["filters"],
                         [{"name": "Markdown, text, HTML, OneNote", "extensions": ["md", "markdown", "txt", "html", "htm", "one", "onepkg", "onetoc2"]}])

    def test_a_picture_in_an_imported_page_is_stored_with_the_bytes_it_had(self):
        self.new_notebook("pictures")
        # Pixels of every byte value, so any byte the way to the file could change would show.
        picture = png(16, 16, bytes(range(256)) * 3)
        page = self.write("Photo page.html", "<html><head><title>Photo page</title></head><body><p>Look:</p>"
                                             f"<p><img src=\"data:image/png;base64,{base64.b64encode(picture).decode()}\"></p>"
                                             "</body></html>")
        self.menu_import("Import files…", [page])
        self.assertEqual(self.review_titles(), ["Photo page"])
        self.confirm()
        name = hashlib.sha256(picture).hexdigest()[:32] + ".png"
        self.wait_file(lambda p, text: p.startswith("pictures/Notes/") and f"asset://{name}" in text, 20)
        self.assertEqual(self.finished_files(".assets").count(name), 1)
        with open(os.path.join(self.notes_root(), ".assets", name), "rb") as f:
            self.assertEqual(f.read(), picture)

    def test_a_pdf_becomes_a_note_with_its_text(self):
        self.new_notebook("papers")
        pdf = self.write("Budget.pdf", text_pdf(["Hotel costs 120 euros", "and the train 45."]))
        self.menu_import("Import PDF…", pdf)
        self.assertEqual(self.review_titles(), ["Budget"])
        self.confirm()
        note = self.wait_file(lambda p, text: p.startswith("papers/Notes/") and p.endswith("/Budget.md"), 20)
        self.assertIn("<p>Hotel costs 120 euros and the train 45.</p>", self.read(note))
        summary = self.summary()
        self.assertIn("Imported 1 note.", summary)
        self.assertNotIn("Skipped", summary)
        self.assertTrue(self.wait_until(lambda: self.list_titles() == ["Budget"]), self.list_titles())

    def test_a_onenote_section_becomes_a_section_of_notes(self):
        section = os.path.join(FIXTURES, "onenote", "tika-testOneNote2016.one")
        if not os.path.exists(section):
            self.skipTest(f"the OneNote sample {section} is absent (TOVRIN_FIXTURES_DIR)")
        self.new_notebook("onenote")
        self.menu_import("Import from OneNote…", [section])
        # The first OneNote import of a session starts with its guide; its button goes on to the file.
        self.wait_css('.onenote-guide [data-action="onenote-guide-continue"]').click()
        titles = self.review_titles()
        self.assertTrue(titles and all(titles), titles)
        self.css('input[name="placement"][value="perFolder"]').click()
        target = self.text(self.wait_css(".import-where"))
        self.assertTrue(target)
        self.confirm()
        note = self.wait_file(lambda p, text: p.startswith("onenote/") and "This is one note 2016" in text, 20)
        self.assertTrue(note.endswith(f"/{titles[0]}.md"), note)
        self.assertNotIn("/Notes/", note)
        self.assertTrue(self.wait_until(lambda: [r for r in self.all(".section-row .row-label") if self.text(r) == target]), target)
        self.assertIn("Imported 1 note." if len(titles) == 1 else f"Imported {len(titles)} notes.", self.summary())
        self.note_row(titles[0]).click()
        self.assertTrue(self.wait_until(lambda: "This is one note 2016" in self.text(self.css(".note-body"))))
        if SHOTS:
            save_page_screenshot(self.driver, os.path.join(SHOTS, "imported-onenote-page.png"))

    def test_a_file_that_is_no_onenote_file_says_so_and_nothing_else_is_lost(self):
        self.new_notebook("broken")
        bad = self.write("copied.one", b"not a OneNote file at all")
        good = self.write("kept.md", "still here")
        self.menu_import("Import files…", [bad, good])
        self.assertEqual(self.review_titles(), ["kept"])
        self.confirm()
        self.wait_file(lambda p, text: p.startswith("broken/Notes/") and p.endswith("/kept.md") and "still here" in text)
        summary = self.summary()
        self.assertIn("Some files could not be imported", summary)
        self.assertIn("1 file could not be read.", summary)
        self.assertIn("copied.one: this is not a OneNote file", summary)

    def test_files_that_cannot_be_read_say_why_in_words_of_their_own_and_write_nothing(self):
        self.new_notebook("unreadable")
        before = self.note_files()
        gone = os.path.join(self.source, "gone.md")
        folder = os.path.join(self.source, "folder.html")
        os.makedirs(folder)
        self.menu_import("Import files…", [gone, folder])
        toast = self.wait_until(lambda: self.all('.toast[data-notice="importsNoneReadTitle"]'), 20)
        self.assertTrue(toast, [self.text(t) for t in self.all(".toast")])
        title = self.text(toast[-1].find_element(By.CSS_SELECTOR, "strong"))
        detail = self.text(toast[-1].find_element(By.CSS_SELECTOR, ".toast-detail")).splitlines()
        self.assertEqual([title, *detail], ["The files could not be imported", "2 files could not be read.",
                                            "gone.md: the file is no longer there", "folder.html: not a file"])
        self.assertNotIn("os error", self.text(toast[-1]))
        self.assertNotIn("Import finished", self.text(toast[-1]))
        self.assertFalse(self.all('[data-feature="import-review"]'))
        self.assertFalse(self.all('.toast[data-notice="importsDoneTitle"]'))
        self.assertEqual(self.note_files(), before)
        self.assertEqual(self.list_titles(), [])

    def test_escape_on_the_review_cancels_and_adds_nothing(self):
        self.new_notebook("cancelled")
        before = self.note_files()
        pictures = self.finished_files(".assets")
        picture = base64.b64encode(png(2, 2, b"\x01\x02\x03")).decode()
        self.menu_import("Import files…", [
            self.write("never.md", "never imported"),
            self.write("pictured.html", f'<title>Pictured</title><p><img src="data:image/png;base64,{picture}"></p>')])
        self.assertEqual(self.review_titles(), ["never", "Pictured"])
        self.keys(Keys.ESCAPE)
        self.wait_gone('[data-feature="import-review"]')
        self.assertTrue(self.wait_until(lambda: self.all('.toast[data-notice="importsCancelledTitle"]')))
        self.assertEqual(self.note_files(), before)
        self.assertEqual(self.list_titles(), [])
        # Nothing of a cancelled import is kept, its pictures neither.
        self.assertEqual(self.finished_files(".assets"), pictures)

    def test_a_picked_folder_becomes_nested_sections(self):
        self.new_notebook("journal")
        self.write("Journal/day one.md", "first day")
        self.write("Journal/Week 2/day two.txt", "second day")
        self.write("Journal/.hidden/secret.md", "hidden")
        self.write("Journal/cover.png", b"\x89PNG")
        self.menu_import("Import folder…", os.path.join(self.source, "Journal"))
        self.assertEqual(self.review_titles(), ["day one", "day two"])
        self.assertEqual([self.text(w) for w in self.all(".import-where")], ["Journal", "Journal / Week 2"])
        self.confirm()
        self.wait_file(lambda p, text: p.startswith("journal/Journal/") and p.endswith("/day one.md") and "first day" in text)
        self.wait_file(lambda p, text: p.startswith("journal/Week 2/") and p.endswith("/day two.md") and "second day" in text)
        summary = self.summary()
        self.assertIn("Journal/.hidden (hidden folder)", summary)
        self.assertIn("Journal/cover.png (not a supported type)", summary)
        self.assertFalse([p for p in self.note_files() if "secret" in p])

    def test_characters_cut_short_in_a_text_file_read_as_one_replacement_each(self):
        # Two, three and four-byte characters cut short by a space or the file's end, as a text file
        # written in parts or cut off by a full disk holds them; the page's own decoder reads each as one.
        self.new_notebook("cut short")
        self.write("Old notes/cut.txt", b"caf\xc3 and \xe2\x82 then \xf0\x9f\x98")
        self.menu_import("Import folder…", os.path.join(self.source, "Old notes"))
        self.assertEqual(self.review_titles(), ["cut"])
        self.confirm()
        shown = "caf\ufffd and \ufffd then \ufffd"
        path = self.wait_file(lambda p, text: p.startswith("cut short/") and p.endswith("/cut.md") and "caf" in text)
        self.assertIn(f">{shown}<", self.read(path))
        self.tree_row("Old notes").click()
        self.note_row("cut").click()
        self.assertTrue(self.wait_until(lambda: [e for e in self.all('.note-body[data-ready="true"] .be-editor')
                                                 if self.text(e) == shown]),
                        [self.text(e) for e in self.all(".be-editor")])

    def test_a_folder_and_a_file_dropped_from_the_file_manager_are_imported(self):
        drag = os.environ.get("TOVRIN_DRAG_FILES", "")
        if not drag:
            self.skipTest("TOVRIN_DRAG_FILES does not name the drag helper")
        self.new_notebook("dropped")
        loose = self.write("loose note.md", "dropped alone")
        self.write("Recipes/soup.md", "hot soup")
        self.write("Recipes/Desserts/cake.txt", "sweet cake")
        target = self.css(".note-list")
        x, y, _, _ = harness.window_geometry("Tovrin")
        rect = target.rect
        result = subprocess.run([drag, str(x + int(rect["x"] + rect["width"] / 2)), str(y + int(rect["y"] + rect["height"] / 2)),
                                 loose, os.path.join(self.source, "Recipes")],
                                env=self.home.env(), capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(self.review_titles()), ["cake", "loose note", "soup"])
        self.confirm()
        self.wait_file(lambda p, text: p.startswith("dropped/Recipes/") and p.endswith("/soup.md") and "hot soup" in text)
        self.wait_file(lambda p, text: p.startswith("dropped/Desserts/") and p.endswith("/cake.md") and "sweet cake" in text)
        self.wait_file(lambda p, text: p.endswith("/loose note.md") and "dropped alone" in text)


# Every state the progress dialog passes through, noted as the page changes (it may last only a
# moment, so the test reads the notes afterwards), with how opaque its layer was drawn then; and
# the layer's opacity when the review first came.
WATCH_PROGRESS = """
window.__progressSeen = [];
new MutationObserver(() => {
  const review = document.querySelector('[data-feature="import-review"]');
  if (review && window.__reviewShown === undefined)
    window.__reviewShown = getComputedStyle(review.parentElement).opacity;
  const box = document.querySelector('[data-feature="import-progress"]');
  if (!box) return;
  const bar = box.querySelector('[role="progressbar"]');
  window.__progressSeen.push({
    role: box.getAttribute('role'), modal: box.getAttribute('aria-modal'), label: box.getAttribute('aria-label'),
    bar: !!bar, now: bar && bar.getAttribute('aria-valuenow'), max: bar && bar.getAttribute('aria-valuemax'),
    focusInside: box.contains(document.activeElement), shown: getComputedStyle(box.parentElement).opacity,
  });
}).observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
"""


class ImportReviewTest(ImportSuite):
    """The review a user meets first or without a mouse: into an empty library and from the keyboard."""

    def archive_every_notebook(self):
        for close in self.all(".tab-close"):
            close.click()
        self.wait_gone(".tab-close")
        for _ in range(20):
            rows = self.all(".notebook-row")
            if not rows:
                break
            self.context_menu(rows[0], "Move to archive")
            self.wait_gone(".menu")
        self.wait_gone(".section-row")

    def active(self, script):
        return self.driver.execute_script(f"const a = document.activeElement; return {script};")

    def test_with_no_notebook_an_import_makes_one_named_after_it(self):
        self.write("Old notes/first.md", "from the old app")
        self.write("Old notes/Week 2/second.txt", "week two")
        shopping = self.write("Shopping.md", "- milk\n- bread\n")
        cases = [
            # (menu item, dialog answer, notebook made, {section: [(file, text)]})
            ("Import folder…", os.path.join(self.source, "Old notes"), "Old notes",
             {"Old notes": [("first", "from the old app")], "Week 2": [("second", "week two")]}),
            ("Import files…", [shopping], "Imported notes", {"Imported": [("Shopping", "milk")]}),
        ]
        for label, answer, notebook, sections in cases:
            with self.subTest(notebook):
                self.archive_every_notebook()
                self.menu_import(label, answer)
                self.wait_css('[data-feature="import-review"]', 20)
                self.assertTrue(self.text(self.css('[data-hint="new-notebook"]')))
                self.assertEqual(self.css('[data-field="import-new-notebook"]').get_attribute("value"), notebook)
                self.css('[data-action="confirm-import"]').click()
                self.wait_gone('[data-feature="import-review"]')
                for section, notes in sections.items():
                    for title, text in notes:
                        self.wait_file(lambda p, t: p.startswith(f"{notebook}/{section}/") and p.endswith(f"/{title}.md") and text in t, 15)
                stored = self.wait_until(lambda: next((nb for nb in (self.stored("library.json") or {}).get("notebooks", []) if nb["name"] == notebook), None), 15)
                self.assertTrue(stored, f"library.json has no notebook {notebook}: {self.stored('library.json')}")
                self.assertEqual({s["name"]: sorted(n["title"] for n in s["notes"]) for s in stored["sections"]},
                                 {section: sorted(t for t, _ in notes) for section, notes in sections.items()})
                self.assertTrue(self.wait_until(lambda: [r for r in self.all(".notebook-row .row-label") if self.text(r) == notebook]))

    def test_the_review_and_progress_work_from_the_keyboard(self):
        self.new_notebook("keys")
        files = [self.write(f"{name}.md", f"text of {name}") for name in ("alpha", "beta", "gamma")]
        self.assertEqual(self.invoke("automation_answer_dialog", {"answer": files}), {"ok": None})
        self.driver.execute_script(WATCH_PROGRESS)
        button = self.wait_css('[data-action="import-menu"]')
        self.driver.execute_script("arguments[0].focus()", button)
        self.keys(Keys.ENTER)
        self.wait_css(".menu")
        self.assertTrue(self.wait_until(lambda: self.active("a.textContent.trim()") == "Import files…"))
        self.keys(Keys.ENTER)

        review = self.wait_css('[data-feature="import-review"]', 20)
        self.assertEqual([review.get_attribute(a) for a in ("role", "aria-modal", "aria-label")], ["dialog", "true", "Import notes"])
        self.assertTrue(self.wait_until(lambda: self.active("a.dataset.action") == "confirm-import"))
        # Tab goes round the dialog and never leaves it.
        stops = self.driver.execute_script(
            "return [...arguments[0].querySelectorAll('button:not(:disabled), input:not(:disabled), select:not(:disabled)')]"
            ".filter((e) => !(e.type === 'radio' && !e.checked)).length", review)
        for _ in range(stops):
            self.keys(Keys.TAB)
            self.assertTrue(self.driver.execute_script("return arguments[0].contains(document.activeElement)", review))
        self.assertEqual(self.active("a.dataset.action"), "confirm-import")
        for _ in range(stops):
            if self.active("a.closest('.import-row') && a.type === 'text' && a.value") == "beta":
                break
            self.chord(Keys.SHIFT, Keys.TAB)
        self.assertEqual(self.active("a.value"), "beta")
        self.keys(Keys.END, " two")
        # Enter in a field presses the dialog's main button.
        self.keys(Keys.ENTER)
        self.wait_gone('[data-feature="import-review"]')
        self.wait_file(lambda p, t: p.startswith("keys/Notes/") and p.endswith("/beta two.md") and "text of beta" in t)
        self.wait_file(lambda p, t: p.startswith("keys/Notes/") and p.endswith("/gamma.md"))
        self.assertTrue(self.wait_until(lambda: self.all('.toast[data-notice="importsDoneTitle"]'), 15))
        self.assertTrue(self.wait_until(lambda: self.active("a.dataset.action") == "import-menu"), self.active("a.outerHTML"))

        seen = self.driver.execute_script("return window.__progressSeen")
        self.assertTrue(seen, "the progress dialog never showed")
        self.assertTrue(all(s["role"] == "dialog" and s["modal"] == "true" and s["label"] and s["bar"] for s in seen), seen)
        reading = [s for s in seen if s["label"] == "Reading files" and s["now"] is not None]
        self.assertTrue(reading and all(s["max"] == "3" and 0 <= int(s["now"]) <= 3 for s in reading), seen)
        self.assertTrue(any(s["focusInside"] for s in seen), seen)
        # The reading's layer held the keys from its start but drew nothing then (a short reading
        # must not redraw the window before its review), and the review was drawn at once.
        self.assertEqual((seen[0]["label"], seen[0]["shown"]), ("Reading files", "0"), seen)
        self.assertEqual(self.driver.execute_script("return window.__reviewShown"), "1")

    def test_escape_on_the_review_returns_the_focus(self):
        self.new_notebook("escape")
        before = self.note_files()
        self.assertEqual(self.invoke("automation_answer_dialog", {"answer": [self.write("never.md", "never")]}), {"ok": None})
        button = self.wait_css('[data-action="import-menu"]')
        self.driver.execute_script("arguments[0].focus()", button)
        self.keys(Keys.ENTER)
        self.wait_css(".menu")
        self.keys(Keys.ENTER)
        self.wait_css('[data-feature="import-review"]', 20)
        self.keys(Keys.ESCAPE)
        self.wait_gone('[data-feature="import-review"]')
        self.assertTrue(self.wait_until(lambda: self.active("a.dataset.action") == "import-menu"), self.active("a.outerHTML"))
        self.assertEqual(self.note_files(), before)
