"""Library actions and helpers reached from the explorer, the palette and the Getting Started note,
driven with real X keys and pointer (XTest) under a window manager: copying sections and notebooks,
emptying the archive, the notebook panel, Tasks templates and the guides. Each case checks the
screen and what is stored: the files in the notes folder, library.json and the web view's storage."""
import html
import json
import re

from selenium.webdriver.common.by import By

from support import real_keys
from support.ui_driver import RealKeysTest, save_x_screens

DAY = re.compile(r"\d{4}-\d{2}-\d{2}")


def tasks_in(text):
    """The data of the first Tasks block of a note file, or None."""
    found = re.search(r'data-pemro-tasks="([^"]*)"', text)
    return json.loads(html.unescape(found.group(1))) if found else None


class ToolsTest(RealKeysTest):
    """Real keys, and the real pointer for presses and drags on the page's controls."""

    def setUp(self):
        super().setUp()
        self.origin = None

    def restart(self):
        super().restart()
        self.origin = None

    def point(self, element, dx=0.5, dy=0.5):
        """The screen point at (dx, dy) of `element`'s first box, as fractions of its width and height.
        A link that wraps onto a second line draws two boxes, and the middle of the rectangle around
        both may lie on other text or on none: its first line is where a person aims. A link that
        starts a line may also draw an empty box at the end of the line before, which is passed over.
        Text reflows when a font arrives late, so the box is read once the fonts are in and it has
        stopped moving, as a person aims at what has stopped."""
        if self.origin is None:
            self.origin = real_keys.page_origin(self.driver, self.display, self.window)
        last = [None]

        def settled():
            box = self.driver.execute_script(
                "if (document.fonts.status !== 'loaded') return null;"
                " const e = arguments[0];"
                " const r = [...e.getClientRects()].find((b) => b.width > 0 && b.height > 0)"
                " || e.getBoundingClientRect();"
                " return [r.left, r.top, r.width, r.height];", element)
            steady = box is not None and box == last[0]
            last[0] = box
            return box if steady else None

        box = self.wait_until(settled)
        self.assertTrue(box, f"the element did not stop moving: {last[0]}")
        return self.origin[0] + box[0] + box[2] * dx, self.origin[1] + box[1] + box[3] * dy

    def click(self, element, button=1):
        x, y = self.point(element)
        real_keys.xdotool(self.display, "mousemove", "--sync", str(int(x)), str(int(y)), "click", str(button))

    def choose(self, element, label):
        """Opens `element`'s context menu with the right button and clicks the item `label`."""
        self.click(element, button=3)
        self.wait_css(".menu")
        items = self.wait_until(lambda: [i for i in self.all(".menu .menu-item")
                                         if self.text(i.find_element(By.CSS_SELECTOR, "span")) == label])
        self.assertTrue(items, f"no menu item {label}: {[self.text(i) for i in self.all('.menu .menu-item')]}")
        self.click(items[0])
        self.wait_gone(".menu")

    def palette(self, typed, item):
        """Runs the palette item `item`, found by typing `typed`."""
        self.press("ctrl+p")
        self.wait_css(".palette .palette-input")
        self.type(typed)
        self.assertTrue(self.wait_until(lambda: [r.get_attribute("data-item") for r in self.all(".palette .palette-item")][:1] == [item]),
                        [r.get_attribute("data-item") for r in self.all(".palette .palette-item")][:5])
        self.press("Return")
        self.wait_gone(".palette")

    def library_index(self):
        return self.stored("library.json") or {}

    def toasts(self):
        return [self.text(t) for t in self.all(".toast-text")]


class LibraryCopiesTest(ToolsTest):
    def test_a_section_and_a_notebook_are_copied_with_their_notes_files(self):
        self.new_notebook("work")
        self.new_note("plan", "first steps")
        self.note_file("plan", "first steps")
        self.choose(self.tree_row("Notes"), "New sub-section")
        self.type("later\n")
        self.wait_gone(".dialog-backdrop")
        self.new_note("ideas", "someday")
        self.note_file("ideas", "someday")

        # The section's menu copies it with its sub-section and both notes, each into a folder of its own.
        self.choose(self.tree_row("Notes"), "Copy section")
        copied = self.wait_file(lambda p, text: p.startswith("work/Notes (Copy)/") and p.endswith("/plan.md") and "first steps" in text)
        self.assertTrue(DAY.fullmatch(copied.split("/")[2]), copied)
        ideas = lambda: sorted(p for p in self.note_files() if p.endswith("/ideas.md") and "someday" in self.read(p))
        self.assertTrue(self.wait_until(lambda: len(ideas()) == 2), self.note_files())
        # The copied sub-section's folder takes a name of its own beside the original's.
        original, copy = sorted(ideas(), key=lambda p: not p.startswith("work/later/"))
        self.assertTrue(re.fullmatch(r"work/later \([a-z0-9]{6}\)", copy.rsplit("/", 2)[0]), ideas())
        self.assertTrue(self.wait_until(lambda: [self.text(r) for r in self.all(".section-row.active .row-label")] == ["Notes (Copy)"]))
        # The originals are where they were.
        self.assertTrue(any(p.startswith("work/Notes/") and p.endswith("/plan.md") for p in self.note_files()))
        self.assertTrue(original.startswith("work/later/"), ideas())

        # The palette copies the open notebook: every section and note again, under "work (Copy)".
        self.palette("copy the open notebook", "library:copy-notebook")
        self.assertTrue(self.wait_until(lambda: len([p for p in self.note_files() if p.startswith("work (Copy)/")]) == 4),
                        self.note_files())
        texts = sorted(re.sub(r"<[^>]+>", "", self.read(p)) for p in self.note_files() if p.startswith("work (Copy)/"))
        self.assertEqual(texts, ["first steps", "first steps", "someday", "someday"])
        self.assertEqual(self.local_json("cmd-palette-recent"), ["library:copy-notebook"])
        self.assertTrue(self.wait_until(lambda: "work (Copy)" in [nb["name"] for nb in self.library_index().get("notebooks", [])]))
        index = {nb["name"]: nb for nb in self.library_index()["notebooks"]}
        ids = lambda nb: {s["id"] for s in nb["sections"]} | {n["id"] for s in nb["sections"] for n in s["notes"]}
        self.assertFalse(ids(index["work"]) & ids(index["work (Copy)"]), "the copy shares ids with the original")
        save_x_screens(self.driver, "library-copies")


class EmptyArchiveTest(ToolsTest):
    def own_files(self):
        """The note files of the case's notebooks (the Getting Started note left out)."""
        return [p for p in self.note_files() if not p.startswith("Getting Started/")]

    def archive_note(self, title):
        self.choose(self.note_row(title), "Move to archive")
        self.wait_css(".dialog-backdrop")
        self.press("Return")
        self.wait_gone(".dialog-backdrop")

    def test_emptying_the_archive_asks_first_and_deletes_only_the_archived_files(self):
        self.new_notebook("home")
        self.new_note("keep", "stays")
        kept = self.note_file("keep", "stays")
        self.new_note("gone", "goes")
        gone = self.note_file("gone", "goes")
        self.new_notebook("old")
        self.new_note("attic", "dust")
        attic = self.note_file("attic", "dust")
        self.tree_row("home").click()
        self.archive_note("gone")
        self.choose(self.tree_row("old"), "Move to archive")
        self.assertTrue(self.wait_until(lambda: len(self.library_index().get("archive", [])) == 2), self.library_index().get("archive"))

        # From the palette; Enter on the dialog's Cancel button cancels, and nothing is deleted.
        self.palette("empty archive", "library:empty-archive")
        dialog = self.wait_css(".dialog")
        self.assertIn("All 2 items in the archive will be deleted", self.text(dialog))
        self.press("shift+Tab")
        self.assertTrue(self.wait_until(lambda: self.focused("e.textContent === 'Cancel'")))
        self.press("Return")
        self.wait_gone(".dialog-backdrop")
        self.assertEqual(self.own_files(), sorted([kept, gone, attic]))
        self.assertEqual(len(self.library_index()["archive"]), 2)

        # From the archive's own button, confirmed: the archived notes' files go, the live note's stays.
        self.click(self.css('[data-nav="archive"]'))
        button = self.wait_css('[data-action="empty-archive"]')
        save_x_screens(self.driver, "archive-empty-button")
        self.click(button)
        self.wait_css(".dialog .button.danger")
        self.press("Return")
        self.assertTrue(self.wait_until(lambda: self.own_files() == [kept]), self.note_files())
        self.assertTrue(self.wait_until(lambda: self.library_index().get("archive") == []))
        self.assertIn("Deleted 2 archived items", self.toasts())
        self.wait_gone('[data-action="empty-archive"]')
        self.assertIn("stays", self.read(kept))
        self.assertEqual([nb["name"] for nb in self.library_index()["notebooks"]][-1:], ["home"])


class NotebookPanelTest(ToolsTest):
    def panel_rows(self):
        return [self.text(r.find_element(By.CSS_SELECTOR, ".row-label")) for r in self.all(".notebook-panel-row")]

    def shown_rows(self):
        """How many of the panel's rows its list shows, by its height."""
        return self.driver.execute_script(
            "const l = document.querySelector('.notebook-panel-list'); return Math.round(l.clientHeight / 26);")

    def test_the_panel_lists_the_notebooks_in_rows_the_user_sets_and_opens_one(self):
        for name in ("alpha", "beta", "gamma"):
            self.new_notebook(name)
        self.assertTrue(self.wait_until(lambda: self.panel_rows() == ["Getting Started", "alpha", "beta", "gamma"]), self.panel_rows())
        # Five rows by default; with four notebooks the panel is as high as four.
        self.assertEqual(self.css(".notebook-panel").get_attribute("data-rows"), "5")
        self.assertEqual(self.shown_rows(), 4)
        self.assertIsNone(self.local("pemro.explorer.notebookPanelRows"))

        # The keyboard on the panel's edge: Up takes rows away, down to one, and the count is kept.
        edge = self.css('[data-action="resize-notebook-panel"]')
        self.click(edge)
        self.assertTrue(self.wait_until(lambda: self.focused("e.dataset.action === 'resize-notebook-panel'")))
        for _ in range(3):
            self.press("Up")
        self.assertTrue(self.wait_until(lambda: self.shown_rows() == 2))
        self.assertEqual(self.local("pemro.explorer.notebookPanelRows"), "2")

        # Dragging the edge down by two rows' height gives two rows more.
        x, y = self.point(edge)
        real_keys.xdotool(self.display, "mousemove", "--sync", str(int(x)), str(int(y)), "mousedown", "1")
        for step in range(1, 9):
            real_keys.move_to(self.display, x, y + step * 52 / 8)
        real_keys.xdotool(self.display, "mouseup", "1")
        self.assertTrue(self.wait_until(lambda: self.local("pemro.explorer.notebookPanelRows") == "4"))
        self.assertEqual(self.shown_rows(), 4)
        save_x_screens(self.driver, "notebook-panel")

        # A press on a notebook opens its first section, and the choice of rows outlives a restart.
        self.click([r for r in self.all(".notebook-panel-row") if "beta" in self.text(r)][0])
        self.assertTrue(self.wait_until(lambda: self.text(self.css(".explorer .explorer-notebook")) == "beta"))
        self.assertTrue(self.wait_until(lambda: self.all('.notebook-panel-row.current[title="beta"]')))
        self.restart()
        self.wait_css(".notebook-panel")
        self.assertEqual(self.css(".notebook-panel").get_attribute("data-rows"), "4")
        self.assertEqual(self.shown_rows(), 4)

        # In the narrow column, where the tree is hidden, the panel is still the way to the notebooks.
        self.click(self.css('[data-action="resize-navigation"]'))
        self.press("Home")
        self.assertTrue(self.wait_until(lambda: self.all(".nav.compact .notebook-panel-row")))
        self.assertFalse(self.css(".nav .tree").is_displayed())
        self.click([r for r in self.all(".notebook-panel-row") if r.get_attribute("title") == "alpha"][0])
        self.assertTrue(self.wait_until(lambda: self.text(self.css(".explorer .explorer-notebook")) == "alpha"))


class TasksTemplatesTest(ToolsTest):
    def templates(self):
        stored = self.local_json("pemro.taskTemplates.v1")
        return stored["state"]["templates"] if stored else None

    def test_a_tasks_block_saved_as_a_template_starts_new_blocks_after_a_restart(self):
        self.new_notebook("routines")
        self.new_note("monday", "week plan")
        self.focus_end_of_note()
        self.press("Return")
        self.type("/tasks")
        self.wait_css('[data-feature="slash-menu"]')
        self.press("Return")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('be-task-title')")))
        self.type("inbox zero")
        self.click(self.wait_css(".be-tasks .be-task-check"))
        self.wait_file(lambda p, text: p.endswith("/monday.md") and
                       [(t["title"], t["done"]) for t in (tasks_in(text) or {"tasks": []})["tasks"]] == [("inbox zero", True)])

        # The block's star button names the template; it keeps the plan, not the tick.
        self.click(self.css(".be-tasks .be-tasks-template"))
        self.wait_css('.templates-dialog [data-field="template-name"]')
        self.assertTrue(self.wait_until(lambda: self.focused("e.dataset.field === 'template-name'")))
        self.type("review")
        self.press("Tab")
        self.press("ctrl+a")
        self.type("work\n")
        self.wait_gone(".templates-dialog")
        self.assertIn("Saved the template “review”", self.toasts())
        templates = self.templates()
        self.assertEqual([(t["name"], t["category"]) for t in templates], [("review", "work")])
        self.assertEqual([(t["title"], t["done"]) for t in templates[0]["data"]["tasks"]], [("inbox zero", False)])
        old_id = templates[0]["data"]["tasks"][0]["id"]

        # After a restart, another note takes a Tasks block from the template through the palette.
        self.restart()
        self.new_note("tuesday", "again")
        self.focus_end_of_note()
        self.press("Return")
        self.palette("tasks from a template", "library:insert-tasks-template")
        self.wait_css('.templates-dialog[data-mode="insert"]')
        self.assertEqual([self.text(c) for c in self.all(".templates-category")], ["work"])
        self.assertTrue(self.wait_until(lambda: self.focused("e.dataset.action === 'insert-template'")))
        save_x_screens(self.driver, "tasks-templates")
        self.press("Return")
        self.wait_gone(".templates-dialog")

        path = self.wait_file(lambda p, text: p.endswith("/tuesday.md") and tasks_in(text))
        data = tasks_in(self.read(path))
        self.assertEqual([(t["title"], t["done"]) for t in data["tasks"]], [("inbox zero", False)])
        self.assertNotEqual(data["tasks"][0]["id"], old_id)

        # The dialog deletes a template; the stored list follows.
        self.palette("tasks from a template", "library:insert-tasks-template")
        self.click(self.wait_css('.templates-dialog [data-action="delete-template"]'))
        self.assertTrue(self.wait_until(lambda: self.templates() == []))
        self.wait_css(".templates-dialog .dialog-body")
        self.press("Escape")
        self.wait_gone(".templates-dialog")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('be-editor')")))


class GuidesTest(ToolsTest):
    def guide_link(self, href):
        return self.wait_css(f'.note-body[data-ready="true"] a[href="{href}"]')

    def session(self, key):
        return self.driver.execute_script("return sessionStorage.getItem(arguments[0])", key)

    def test_a_guide_link_in_getting_started_walks_through_the_window(self):
        note = self.wait_file(lambda p, text: p.endswith("Getting Started with Tovrin.md"))
        self.assertIn('href="pemro://guide/tour"', self.read(note))
        self.click(self.guide_link("pemro://guide/tour"))
        bubble = self.wait_css('.guide-layer[data-guide="tour"] .guide-bubble')
        self.assertEqual(self.text(bubble.find_element(By.CSS_SELECTOR, ".guide-title")), "Notebooks and sections")
        self.assertEqual(self.session("pemro.guideShownThisSession.tour"), "1")
        # The ring is drawn around the control the step points at.
        ring, tree = self.driver.execute_script(
            "return ['.guide-ring', '.nav .tree'].map(s => { const r = document.querySelector(s).getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })")
        self.assertEqual([round(v) for v in ring], [round(tree[0] - 4), round(tree[1] - 4), round(tree[2] + 8), round(tree[3] + 8)])
        self.assertTrue(self.wait_until(lambda: self.focused("e.dataset.action === 'guide-next'")))
        self.press("Return")
        self.assertTrue(self.wait_until(lambda: self.css(".guide-layer").get_attribute("data-step") == "1"))
        self.assertEqual(self.text(self.css(".guide-title")), "Write a new note")
        self.assertIn("2 of 5", self.text(self.css(".guide-count")))
        save_x_screens(self.driver, "guide")
        # Escape ends the guide; the keyboard goes back to the note, whose file is unchanged.
        before = self.read(note)
        self.press("Escape")
        self.wait_gone(".guide-layer")
        self.assertTrue(self.wait_until(lambda: self.focused("!!e.closest('.be-editor')")))
        self.assertEqual(self.read(note), before)

    def test_the_onenote_import_guide_can_be_turned_off_and_asked_for_again(self):
        self.wait_file(lambda p, text: p.endswith("Getting Started with Tovrin.md"))
        self.click(self.guide_link("pemro://guide/onenote-import"))
        dialog = self.wait_css(".onenote-guide")
        self.assertIn(".onepkg", self.text(dialog))
        self.assertEqual(self.session("pemro.guideShownThisSession.onenote-import"), "1")
        self.click(self.css('.onenote-guide [data-option="dont-show-onenote-guide"]'))
        self.press("Escape")
        self.wait_gone(".onenote-guide")
        self.assertEqual(self.local("pemro.onenoteImportGuideDismissed"), "1")
        save_x_screens(self.driver, "onenote-guide-closed")

        # The palette's "show it again" takes the switch away and shows the guide.
        self.palette("onenote import guide", "library:onenote-import-guide")
        self.wait_css(".onenote-guide")
        self.assertIsNone(self.local("pemro.onenoteImportGuideDismissed"))
        save_x_screens(self.driver, "onenote-guide")
        self.click(self.css('.onenote-guide [data-action="close-onenote-guide"]'))
        self.wait_gone(".onenote-guide")
        self.assertIsNone(self.local("pemro.onenoteImportGuideDismissed"))


if __name__ == "__main__":
    import unittest
    unittest.main()
