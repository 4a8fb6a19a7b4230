"""The interface fits the window: every main screen at three window sizes, left to right and right to
left, with nothing drawn outside the window, no part of the page scrolling sideways, and long names cut
with an ellipsis inside their own box. One start of the application for the suite."""
import os

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from support.ui_driver import SharedUiTest, save_page_screenshot

SHOTS = os.environ.get("TOVRIN_SHOTS", "")
SIZES = [(1400, 900), (1200, 800), (960, 700)]
LONG_NOTEBOOK = "quarterly planning for the research group " * 3
LONG_NOTE = "minutes of the long meeting about everything we said we would do " * 2

# Every element drawn outside the window, and every box that scrolls sideways. What a box clips
# (an ellipsis, a strip of tabs) counts only where it is drawn; a note's own content (wide tables,
# code) may scroll sideways.
FAULTS = """
const width = window.innerWidth, faults = [];
const name = (e) => e.tagName.toLowerCase() + (typeof e.className === "string" && e.className ? "." + e.className.trim().split(/\\s+/).join(".") : "");
const drawn = (e) => {
  const r = e.getBoundingClientRect();
  let left = r.left, right = r.right;
  for (let a = e.parentElement; a && a !== document.body; a = a.parentElement) {
    if (getComputedStyle(a).overflowX === "visible") continue;
    const c = a.getBoundingClientRect();
    left = Math.max(left, c.left); right = Math.min(right, c.right);
  }
  return [left, right];
};
if (document.documentElement.scrollWidth > width) faults.push(["page scrolls sideways", document.documentElement.scrollWidth]);
for (const e of document.querySelectorAll("body *")) {
  const r = e.getBoundingClientRect();
  const style = getComputedStyle(e);
  if (r.width === 0 || r.height === 0 || style.visibility === "hidden") continue;
  const [left, right] = drawn(e);
  if (right > left && (left < -0.5 || right > width + 0.5)) faults.push(["outside the window", name(e), Math.round(left), Math.round(right)]);
  if (e.closest(".note-document, .diff")) continue;
  if (/auto|scroll/.test(style.overflowX) && e.scrollWidth > e.clientWidth + 1) faults.push(["scrolls sideways", name(e), e.clientWidth, e.scrollWidth]);
}
const buttons = document.querySelector(".window-buttons");
if (!buttons) faults.push(["no window buttons"]);
return faults.slice(0, 12);
"""

# A long name's box: cut with an ellipsis (its text is wider than the box) and inside its column.
TRUNCATION = """
const e = arguments[0], column = e.closest(arguments[1]);
const r = e.getBoundingClientRect(), c = column.getBoundingClientRect();
return {ellipsis: getComputedStyle(e).textOverflow === "ellipsis", cut: e.scrollWidth > e.clientWidth,
        inside: r.left >= c.left - 0.5 && r.right <= c.right + 0.5};
"""


class LayoutTest(SharedUiTest):
    def setUp(self):
        self.keys(Keys.ESCAPE)
        self.reset_look()

    def faults(self):
        """What FAULTS finds once the page has laid itself out anew (after a resize or a new screen,
        parts that measure themselves draw again a frame later)."""
        found = []

        def settled():
            self.next_frames()
            found[:] = self.driver.execute_script(FAULTS)
            return not found
        self.wait_until(settled, 3)
        return found

    def shot(self, name):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            save_page_screenshot(self.driver, os.path.join(SHOTS, name))

    def pref(self, pref, value):
        self.keys(Keys.F4)
        self.wait_css(f'[data-pref="{pref}"] [data-value="{value}"]').click()
        self.wait_css(f'[data-pref="{pref}"] [data-value="{value}"][aria-checked="true"]')

    def placement(self, value):
        self.keys(Keys.F4)
        self.wait_css(f'[data-quick-pref="placement"] [data-value="{value}"]').click()

    def close_layers(self, selector):
        for _ in range(3):
            if not self.all(selector):
                return
            self.keys(Keys.ESCAPE)
            self.wait_until(lambda: not self.all(selector), 2)
        self.wait_gone(selector)

    # Each screen: how to show it, and what shows once it is there.
    def show_home(self):
        self.css('.tab[data-tab-note="__home__"]').click()
        return self.wait_css(".home")

    def show_editor(self):
        self.note_row(LONG_NOTE.strip()).click()
        return self.wait_css('.editor-frame .note-body[data-ready="true"]')

    def show_find(self):
        self.show_editor()
        self.ctrl("f")
        return self.wait_css(".find-bar")

    def show_split(self):
        self.show_editor()
        self.css('[data-action="split"]').click()
        return self.wait_css(".split-pane")

    def show_history(self):
        self.show_editor()
        self.css('[data-action="history"]').click()
        return self.wait_css(".dialog.history")

    def show_settings(self):
        self.keys(Keys.F4)
        return self.wait_css(".settings-body")

    def show_about(self):
        self.show_settings()
        self.css('[data-action="about"]').click()
        return self.wait_css(".dialog")

    def show_panel(self, nav, placement):
        self.placement(placement)
        self.css(f'[data-nav="{nav}"]').click()
        return self.wait_css(f'.panel-dock[data-dock="{placement}"]')

    def show_archive(self):
        self.css('[data-nav="archive"]').click()
        return self.wait_css(".explorer.archive")

    def show_reminders(self):
        self.css('[data-nav="bell"]').click()
        return self.wait_css('[data-feature="reminders"]')

    def show_search(self):
        self.chord(Keys.CONTROL, Keys.SHIFT, "f")
        self.wait_css(".search-panel .search-input").send_keys("minutes")
        return self.wait_css(".search-result")

    def show_cards(self):
        self.show_editor()
        self.css('[data-action="toggle-layout"]').click()
        return self.wait_css('[data-action="toggle-layout"][aria-pressed="true"]')

    def show_import_review(self):
        source = os.path.join(self.home.path, "to-import", "a plan with a long name for the import review screen.md")
        os.makedirs(os.path.dirname(source), exist_ok=True)
        with open(source, "w", encoding="utf-8") as f:
            f.write("# Plan\n\n- pack\n")
        self.assertEqual(self.invoke("automation_answer_dialog", {"answer": [source]}), {"ok": None})
        self.wait_css('[data-action="import-menu"]').click()
        self.wait_css(".menu")
        items = [item for item in self.all(".menu-item") if self.text(item) in ("Import files…", "استيراد ملفات…")]
        self.assertTrue(items, [self.text(item) for item in self.all(".menu-item")])
        items[0].click()
        return self.wait_css('[data-feature="import-review"]', 20)

    def leave(self, screen):
        if screen == "split":
            self.css('[data-action="split"]').click()
            self.wait_gone(".split-pane")
        elif screen in ("quick floating", "quick footer", "calendar"):
            self.css('[data-action="close-dock"]').click()
            self.wait_gone(".panel-dock")
        elif screen == "cards":
            self.css('[data-action="toggle-layout"]').click()
            self.wait_css('[data-action="toggle-layout"][aria-pressed="false"]')
        elif screen == "archive":
            self.css('[data-nav="archive"]').click()
            self.wait_gone(".explorer.archive")
        self.close_layers(".dialog-backdrop, .find-bar, .search-panel")
        if screen == "import review":
            # The cancelled import says so in a notice; put it away before the next screen.
            for button in self.wait_until(lambda: self.all(".toast .icon-button"), 5):
                button.click()

    def screens(self):
        return [
            ("home", self.show_home), ("editor", self.show_editor), ("find", self.show_find), ("split", self.show_split),
            ("history", self.show_history), ("settings", self.show_settings), ("about", self.show_about),
            ("quick floating", lambda: self.show_panel("quick", "floating")),
            ("quick footer", lambda: self.show_panel("quick", "footer")),
            ("calendar", lambda: self.show_panel("calendar", "floating")),
            ("archive", self.show_archive), ("reminders", self.show_reminders), ("import review", self.show_import_review),
            ("search", self.show_search), ("cards", self.show_cards),
        ]

    def long_names(self):
        """A notebook and a note with names far wider than their columns, made once for the suite."""
        if not [e for e in self.all(".notebook-row .row-label") if self.text(e) == LONG_NOTEBOOK.strip()]:
            self.pref("language", "en")
            self.new_notebook(LONG_NOTEBOOK.strip())
            self.new_note(LONG_NOTE.strip(), "a note with a very long name")
            self.wait_file(lambda path, text: "a note with a very long name" in text)

    def test_every_screen_fits_the_window_at_every_size_in_both_directions(self):
        self.long_names()
        for language, theme in (("en", "dark"), ("ar", "light")):
            self.pref("language", language)
            self.pref("theme", theme)
            self.assertEqual(self.driver.execute_script("return document.documentElement.dir"), "rtl" if language == "ar" else "ltr")
            for width, height in SIZES:
                self.driver.set_window_rect(width=width, height=height)
                self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return window.innerWidth") == width),
                                self.driver.execute_script("return window.innerWidth"))
                for screen, show in self.screens():
                    with self.subTest(language=language, size=width, screen=screen):
                        try:
                            show()
                            self.assertEqual(self.faults(), [])
                            if width == 960:
                                self.shot(f"layout-{screen.replace(' ', '-')}-{theme}-{language}.png")
                        finally:
                            self.leave(screen)

    def test_the_window_buttons_and_settings_column_stay_at_their_edges(self):
        for language in ("en", "ar"):
            self.pref("language", language)
            for width, height in SIZES:
                self.driver.set_window_rect(width=width, height=height)
                self.wait_until(lambda: self.driver.execute_script("return window.innerWidth") == width)
                self.show_settings()
                with self.subTest(language=language, size=width):
                    buttons = self.css(".window-buttons").rect
                    body = self.css(".settings-body").rect
                    # The buttons sit at the trailing end: right in English, left in Arabic.
                    edge = buttons["x"] + buttons["width"] if language == "en" else buttons["x"]
                    self.assertAlmostEqual(edge, width if language == "en" else 0, delta=1)
                    self.assertLessEqual(body["x"] + body["width"], width + 0.5)
                    self.assertGreaterEqual(body["x"], -0.5)
                    fits = "const b = document.querySelector('.settings-body'); return b.scrollWidth <= b.clientWidth + 1"
                    self.assertEqual(self.driver.execute_script(fits), True)

    def test_long_names_are_cut_with_an_ellipsis_in_their_own_column(self):
        self.long_names()
        self.pref("language", "en")
        self.driver.set_window_rect(width=960, height=700)
        self.show_editor()
        self.show_home()
        self.show_editor()
        cases = [
            ("notebook in the navigation column", ".notebook-row .row-label", LONG_NOTEBOOK, ".nav"),
            ("note in the list", ".note-row.active .note-row-title", LONG_NOTE, ".explorer"),
            ("note tab", ".tab.active .tab-title", LONG_NOTE, ".tabs"),
            ("notebook above the list", ".explorer-notebook", LONG_NOTEBOOK, ".explorer"),
            ("where the note sits", ".editor-frame .breadcrumb", LONG_NOTEBOOK, ".editor-toolbar"),
        ]
        for what, selector, name, column in cases:
            with self.subTest(what):
                boxes = [e for e in self.all(selector) if self.text(e).startswith(name.strip())]
                self.assertTrue(boxes, f"no {selector} named {name!r}")
                self.assertEqual(self.driver.execute_script(TRUNCATION, boxes[0], column),
                                 {"ellipsis": True, "cut": True, "inside": True})

    def test_a_docked_panel_names_itself_once(self):
        for placement in ("floating", "footer"):
            with self.subTest(placement):
                dock = self.show_panel("quick", placement)
                title = self.text(dock.find_element(By.CSS_SELECTOR, ".dock-title"))
                holds_title = ("return [...arguments[0].childNodes]"
                               ".some(n => n.nodeType === 3 && n.textContent.trim() === arguments[1])")
                named = [e for e in dock.find_elements(By.CSS_SELECTOR, "*")
                         if self.driver.execute_script(holds_title, e, title)]
                self.assertEqual(len(named), 1, [e.get_attribute("class") for e in named])
                self.leave(f"quick {placement}")
