"""Imports a user reaches first or without a mouse: into an empty library and from the keyboard.
One start of the application serves every case."""
import os

from selenium.webdriver.common.keys import Keys

from test_feature_imports import ImportSuite

# Every state the progress dialog passes through, noted as the page changes (it may last only a
# moment, so the test reads the notes afterwards).
WATCH_PROGRESS = """
window.__progressSeen = [];
new MutationObserver(() => {
  const box = document.querySelector('[data-feature="import-progress"]');
  if (!box) return;
  const bar = box.querySelector('[role="progressbar"]');
  window.__progressSeen.push({
    role: box.getAttribute('role'), modal: box.getAttribute('aria-modal'), label: box.getAttribute('aria-label'),
    bar: !!bar, now: bar && bar.getAttribute('aria-valuenow'), max: bar && bar.getAttribute('aria-valuemax'),
    focusInside: box.contains(document.activeElement),
  });
}).observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
"""


class ImportsMoreTest(ImportSuite):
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
