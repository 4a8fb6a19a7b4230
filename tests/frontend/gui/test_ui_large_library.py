"""A library of 10,000 notes in the real application: the note list holds only the rows in view, a
user scrolls it to its end and through every note, and Find in all notes reaches any of them."""
import json
import os
import re
import time

from selenium.webdriver.common.keys import Keys

from support.ui_driver import SharedUiTest, library_note, one_notebook_library

NOTES = 10_000
CREATED = 1769847300000
DAY_MS = 86_400_000
PER_DAY = 100


def day(n):
    return time.strftime("%Y-%m-%d", time.localtime((CREATED + n // PER_DAY * DAY_MS) / 1000))


def title(n):
    return f"Entry {n:05d}"


def body(n):
    return f"<p>Ledger line {n} of the big library, marked kw{n}x.</p>"


def library_index():
    notes = [library_note(f"n{n}", title(n), f"Big/Everything/{day(n)}/{title(n)}.md", CREATED + n // PER_DAY * DAY_MS,
                          CREATED + n)
             for n in range(NOTES)]
    return one_notebook_library("nb-big", "Big", [("s-all", "Everything", notes)], CREATED)


class LargeLibraryTest(SharedUiTest):
    @classmethod
    def prepare_home(cls, home):
        root = os.path.join(home.path, "Documents", "Tovrin")
        for n in range(NOTES):
            folder = os.path.join(root, "Big", "Everything", day(n))
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, f"{title(n)}.md"), "w", encoding="utf-8") as f:
                f.write(body(n))
        with open(os.path.join(root, "library.json"), "w", encoding="utf-8") as f:
            json.dump(library_index(), f)

    def setUp(self):
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 180), "the notes were never read")
        # Whatever an earlier case left: no panel, find bar or note open, the one section shown, its list
        # at the top.
        if self.all(".search-panel"):
            self.keys(Keys.ESCAPE)
            self.wait_gone(".search-panel")
        if self.all(".find-input"):
            self.css(".find-input").click()
            self.keys(Keys.ESCAPE)
            self.wait_gone(".find-input")
        for close in self.all(".tab-close"):
            close.click()
        self.wait_gone(".tab-close")
        self.tree_row("Everything").click()
        self.wait_css(".note-row")
        self.driver.execute_script("document.querySelector('.note-list').scrollTop = 0")
        self.assertTrue(self.wait_until(lambda: self.rendered_ids()[:1] == ["n0"]), self.rendered_ids()[:3])

    def rendered_ids(self):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('.note-list .note-row')].map(r => r.dataset.noteId)")

    def result_ids(self):
        return self.driver.execute_script("return [...document.querySelectorAll('.search-result')].map(r => r.dataset.noteId)")

    def test_the_list_scrolls_to_its_end_and_reaches_every_note(self):
        self.assertTrue(self.wait_until(lambda: "10000" in self.text(self.tree_row("Everything"))),
                        self.text(self.tree_row("Everything")))
        # Only the rows in view (and a few either side) are in the document.
        self.assertLess(len(self.rendered_ids()), 60)
        self.assertTrue(self.wait_until(lambda: not self.all(".note-row-preview.loading")), "the previews never came")
        first = self.all(".note-row")[0]
        first_id = first.get_attribute("data-note-id")
        first.click()
        self.assertTrue(self.wait_until(lambda: self.driver.switch_to.active_element.get_attribute("data-note-id") == first_id))

        # End goes to the list's end, drawn there and focused; Up walks back from it.
        self.keys(Keys.END)
        focused = lambda: self.driver.switch_to.active_element.get_attribute("data-note-id")  # noqa: E731
        self.assertTrue(self.wait_until(lambda: focused() == "n9999"), focused())
        at_end = "const l = document.querySelector('.note-list'); return l.scrollTop > 0 && l.scrollTop + l.clientHeight >= l.scrollHeight - 2"
        self.assertTrue(self.driver.execute_script(at_end), "the list did not scroll to its end")
        self.assertLess(len(self.rendered_ids()), 60)
        self.keys(Keys.ARROW_UP)
        self.assertTrue(self.wait_until(lambda: focused() == "n9998"), focused())
        self.keys(Keys.HOME)
        self.assertTrue(self.wait_until(lambda: focused() == first_id), focused())

        # Walking the list from the top by whole screens meets every note once, in order.
        # The walk runs in the page on its own, saying how far it got, and is waited for as it goes.
        self.driver.execute_script("""
            const list = document.querySelector('.note-list');
            const frame = () => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
            const walk = window.__tovrinWalk = {order: [], done: false};
            const seen = new Set();
            // The list draws the rows of a new place a frame or more after the scroll, more on a busy
            // machine: a screen is read once lines reach from its top to its bottom.
            const drawn = () => {
              const box = list.getBoundingClientRect();
              const lines = [...list.querySelectorAll('.note-list-line')].map(l => l.getBoundingClientRect());
              return lines.some(l => l.top <= box.top + 1) && lines.some(l => l.bottom >= box.bottom - 1);
            };
            (async () => {
              list.scrollTop = 0;
              for (;;) {
                await frame();
                for (let tries = 0; !drawn() && tries < 600; tries++) await frame();
                for (const row of list.querySelectorAll('.note-row')) {
                  if (!seen.has(row.dataset.noteId)) { seen.add(row.dataset.noteId); walk.order.push(row.dataset.noteId); }
                }
                if (list.scrollTop + list.clientHeight >= list.scrollHeight - 2) break;
                list.scrollTop += list.clientHeight - 60;
              }
              walk.done = true;
            })();""")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return window.__tovrinWalk.done"), 60),
                        f"the walk stopped after {self.driver.execute_script('return window.__tovrinWalk.order.length')} notes")
        walked = self.driver.execute_script("return window.__tovrinWalk.order")
        self.assertEqual(len(walked), NOTES)
        self.assertEqual(set(walked), {f"n{n}" for n in range(NOTES)})
        self.assertEqual(walked[:3], ["n0", "n1", "n2"])
        self.assertEqual(walked[-1], "n9999")

    def test_find_in_all_notes_reaches_any_note(self):
        self.chord(Keys.CONTROL, Keys.SHIFT, "f")
        field = self.wait_css(".search-panel .search-input")
        field.send_keys("ledger")
        status = lambda: self.text(self.css(".search-status"))  # noqa: E731
        self.assertTrue(self.wait_until(lambda: re.fullmatch(r"10,?000 notes", status()), 60), status())
        self.assertLessEqual(len(self.all(".search-result")), 200)

        for n in (0, 4242, 9999):
            field.send_keys(Keys.CONTROL, "a")
            field.send_keys(Keys.BACKSPACE)
            field.send_keys(f"kw{n}x")
            self.assertTrue(self.wait_until(lambda: self.result_ids() == [f"n{n}"]), status())
        self.keys(Keys.ENTER)
        self.wait_gone(".search-panel")
        self.assertTrue(self.wait_until(lambda: [f for f in self.all("input.note-title") if f.get_attribute("value") == title(9999)]))
        self.wait_css('.note-body[data-ready="true"]')
        self.assertIn("kw9999x", self.text(self.css(".note-body")))
        # Nothing in the notes folder was lost or rewritten on the way.
        self.assertEqual(len(self.note_files()), NOTES)
        self.assertEqual(self.read(f"Big/Everything/{day(9999)}/{title(9999)}.md"), body(9999))
