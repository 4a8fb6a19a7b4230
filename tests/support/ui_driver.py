"""Helpers for driving the interface the way a user does: clicks, typed keys and our own menus."""
import atexit
import glob
import json
import os
import subprocess
import threading
import unittest

from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from support import harness, real_keys


# WebKit's driver under Xvfb types letters without their Shift, so the names the tests type are
# lower-case; the interface's own names (Getting Started, Notes) keep theirs.
class UiTest(harness.AppTest):
    def notes_root(self):
        return os.path.join(self.home.path, "Documents", "Tovrin")

    def note_files(self):
        root = self.notes_root()
        return sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "**", "*.md"), recursive=True)
                      if "/." not in os.path.relpath(p, root) and not os.path.relpath(p, root).startswith("."))

    def read(self, relative):
        with open(os.path.join(self.notes_root(), relative), encoding="utf-8") as f:
            return f.read()

    def finished_files(self, folder):
        """The names of the files in a folder of the notes folder, leaving out any still being written
        (those are hidden: their names start with a dot until they are renamed into place)."""
        path = os.path.join(self.notes_root(), folder)
        return sorted(n for n in os.listdir(path) if not n.startswith(".")) if os.path.isdir(path) else []

    def quick_note_texts(self):
        """The texts of the quick notes' files as they stand."""
        texts = []
        for name in self.finished_files(".quick-notes"):
            try:
                with open(os.path.join(self.notes_root(), ".quick-notes", name), encoding="utf-8") as f:
                    texts.append(f.read())
            except FileNotFoundError:  # replaced or removed meanwhile
                pass
        return texts

    def stored(self, name):
        """A JSON file of the notes folder as it stands on disk, or None while it can't be read."""
        try:
            with open(os.path.join(self.notes_root(), name), encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def local(self, key):
        """The page's local storage entry `key`, or None."""
        return self.driver.execute_script("return localStorage.getItem(arguments[0])", key)

    def local_json(self, key):
        text = self.local(key)
        return json.loads(text) if text is not None else None

    def settings_file(self):
        return self.stored("settings.json") or {}

    def wait_setting(self, pick, expected, timeout=15):
        """Waits until `pick(settings.json)` is `expected`."""
        def current():
            try:
                return pick(self.settings_file())
            except (KeyError, TypeError, IndexError):
                return None
        self.assertTrue(self.wait_until(lambda: current() == expected, timeout), f"settings.json holds {current()!r}")

    @staticmethod
    def text(element):
        # WebKit's driver answers "" for text inside clipped, ellipsised boxes; the page's own text is what counts.
        return (element.get_attribute("textContent") or "").strip()

    def css(self, selector):
        return self.driver.find_element(By.CSS_SELECTOR, selector)

    def all(self, selector):
        # WebKit's driver fails a search that meets an element the page removes meanwhile (a list
        # drawn anew); asked again, it finds the elements that are there now.
        for _ in range(5):
            try:
                return self.driver.find_elements(By.CSS_SELECTOR, selector)
            except StaleElementReferenceException:
                pass
        return self.driver.find_elements(By.CSS_SELECTOR, selector)

    def wait_css(self, selector, timeout=10):
        found = self.wait_until(lambda: self.all(selector), timeout)
        self.assertTrue(found, f"nothing matches {selector}")
        return found[0]

    def wait_gone(self, selector, timeout=10):
        self.assertTrue(self.wait_until(lambda: not self.all(selector), timeout), f"{selector} is still shown")

    def wait_file(self, predicate, timeout=10):
        """The first note file (relative path) for which predicate(path, text) holds."""
        def find():
            for path in self.note_files():
                try:
                    if predicate(path, self.read(path)):
                        return path
                except OSError:
                    pass
            return None
        found = self.wait_until(find, timeout)
        self.assertTrue(found, f"no note file matches; files: {self.note_files()}")
        return found

    def next_frames(self):
        """Returns once the page has drawn two more frames: what a change asked for is on the screen."""
        self.driver.execute_async_script(
            "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));")

    def note_file(self, title, holding):
        """The note file named `title` once it holds `holding`."""
        return self.wait_file(lambda p, text: p.endswith(f"/{title}.md") and holding in text)

    def paste_copied_picture(self, document, picture, note_holds):
        """Copies `picture` (PNG bytes) in another program, as an image program's Copy does, pastes it at
        the end of the note `document` shows, and answers the note file for which note_holds(path,
        text) holds once it holds a stored picture. Skips without the copying helper."""
        copy_image = os.environ.get("TOVRIN_COPY_IMAGE", "")
        if not copy_image:
            self.skipTest("TOVRIN_COPY_IMAGE does not name the copying helper")
        copied = os.path.join(self.home.path, "copied.png")
        with open(copied, "wb") as f:
            f.write(picture)
        helper = subprocess.Popen([copy_image, copied], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                  env={**os.environ, "DISPLAY": harness.start_display()})
        try:
            self.assertEqual(helper.stdout.readline().strip(), "ready")
            document.send_keys(Keys.CONTROL, Keys.END)
            self.ctrl("v")
            return self.wait_file(lambda p, text: "asset://" in text and note_holds(p, text))
        finally:
            helper.stdin.close()
            helper.wait(timeout=10)
            helper.stdout.close()

    def paste(self, html):
        """Pastes HTML into the open note, as copying blocks out of another note puts it on the clipboard."""
        self.driver.execute_script("""
            const editor = document.querySelector('.note-body[data-ready="true"] .be-editor');
            const data = new DataTransfer();
            data.setData('text/html', arguments[0]);
            editor.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));""", html)

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def ctrl(self, key):
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys(key).key_up(Keys.CONTROL).perform()

    def focus_end_of_note(self):
        """The caret at the end of the open note, whose text has the focus."""
        self.wait_css('.note-body[data-ready="true"] .be-editor').click()
        self.chord(Keys.CONTROL, Keys.END)
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return document.activeElement && document.activeElement.classList.contains('be-editor')")))

    def new_line(self, text=""):
        """A new line at the end of the open note, with `text` typed in it."""
        self.focus_end_of_note()
        self.keys(Keys.ENTER, *([text] if text else []))

    def insert(self, block):
        """Inserts a block of the kind `block` names at the caret, through the insert menu."""
        self.chord(Keys.CONTROL, Keys.SHIFT, "a")
        items = self.wait_until(lambda: [i for i in self.all(".menu .menu-item") if self.text(i) == block])
        self.assertTrue(items, f"no menu item {block}")
        items[0].click()

    def chord(self, *keys):
        chain = ActionChains(self.driver)
        for key in keys[:-1]:
            chain.key_down(key)
        chain.send_keys(keys[-1])
        for key in reversed(keys[:-1]):
            chain.key_up(key)
        chain.perform()

    def answer_prompt(self, text):
        field = self.wait_css(".dialog input")
        # The dialog opens with its text selected, so typing replaces it.
        self.wait_until(lambda: self.driver.execute_script(
            "return document.activeElement === arguments[0] && arguments[0].selectionEnd === arguments[0].value.length"
            " && arguments[0].selectionStart === 0", field))
        self.keys(Keys.BACKSPACE)
        field.send_keys(text, Keys.ENTER)
        self.wait_gone(".dialog-backdrop")

    def context_menu(self, element, label):
        ActionChains(self.driver).context_click(element).perform()
        self.wait_css(".menu")
        items = [i for i in self.all(".menu-item") if self.text(i.find_element(By.CSS_SELECTOR, "span")) == label]
        self.assertTrue(items, f"no menu item {label}: {[self.text(i) for i in self.all('.menu-item')]}")
        items[0].click()

    def tree_row(self, label):
        rows = [r for r in self.all(".tree-row") if self.text(r.find_element(By.CSS_SELECTOR, ".row-label")) == label]
        self.assertTrue(rows, f"no row {label}")
        return rows[0]

    def note_row(self, title):
        found = self.wait_until(lambda: [r for r in self.all(".note-row") if self.text(r.find_element(By.CSS_SELECTOR, ".note-row-title")) == title])
        self.assertTrue(found, f"no note {title}")
        return found[0]

    def new_quick_note(self, text):
        """Types `text` into a new quick note and waits until its file holds it."""
        self.css('[data-nav="quick"]').click()
        self.wait_css('[data-action="new-quick-note"]').click()
        self.wait_css("textarea.quick-editor").send_keys(text)
        self.assertTrue(self.wait_until(lambda: any(text in t for t in self.quick_note_texts())), self.quick_note_texts())

    def new_notebook(self, name):
        self.css('[data-action="new-notebook"]').click()
        self.answer_prompt(name)
        self.wait_until(lambda: [r for r in self.all(".notebook-row .row-label") if self.text(r) == name])

    def new_note(self, title, body):
        self.ctrl("n")

        def untitled():
            try:
                return [f for f in self.all("input.note-title") if f.get_attribute("value") == "Untitled"]
            except StaleElementReferenceException:  # the editor frame was replaced meanwhile
                return []
        title_field = self.wait_until(untitled, 15)[0]
        title_field.send_keys(Keys.CONTROL, "a")
        title_field.send_keys(title, Keys.ENTER)
        document = self.wait_css('.note-body[data-ready="true"] [contenteditable="true"]')
        document.send_keys(body)
        return document


class RealKeysTest(UiTest):
    """A fresh application per case, under a window manager, with the keyboard in its window: for
    suites that drive real X keys and pointer (XTest, xdotool) as a person's keyboard and mouse do."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if not real_keys.have_xdotool():
            raise unittest.SkipTest("xdotool is not installed (scripts/install-deps installs it)")

    def prepare_home(self, root):
        """Fills the notes folder `root` before the first start; nothing by default."""

    def setUp(self):
        self.display = harness.start_display()
        self.home = harness.ScratchHome()
        try:
            self.prepare_home(self.notes_root())
            self.driver = harness.start_app(self.home, self.first_start)
        except Exception:
            self.home.remove()
            raise
        self.manager = harness.start_window_manager(self.home)
        self.focus_app()

    def tearDown(self):
        try:
            super().tearDown()
        finally:
            harness.stop_window_manager(self.manager)

    def focus_app(self):
        """Gives the application's window the keyboard focus; its X window id is `self.window`."""
        self.window = real_keys.focus_window(self.display, "Tovrin")

    def restart(self):
        """A new run of the application in the same home, with the keyboard in its window."""
        harness.quit_app(self.driver)
        self.driver = harness.start_app(self.home, self.first_start)
        self.focus_app()

    def press(self, *chords):
        """Presses each chord in turn, in xdotool's names ("ctrl+End", "Return")."""
        for chord in chords:
            real_keys.press(self.display, chord)

    def type(self, text, every_ms=30):
        """Types `text` at one key every `every_ms` milliseconds; answers the time the last key went out."""
        return real_keys.type_text(self.display, text, every_ms)

    def focused(self, script):
        """What `script` says of the focused element `e` (false when nothing has the focus)."""
        return self.driver.execute_script(f"const e = document.activeElement; return !!e && {script};")

    def run_from_palette(self, typed, item):
        """Runs the palette's item `item`, found by typing `typed`."""
        self.press("ctrl+p")
        self.wait_css(".palette .palette-input")
        self.type(typed)
        self.assertTrue(self.wait_until(lambda: (self.all(".palette .palette-item") or [None])[0] is not None and
                                        self.all(".palette .palette-item")[0].get_attribute("data-item") == item))
        self.press("Return")
        self.wait_gone(".palette")

    def note_with_lines(self, notebook, title, *lines):
        """A new note whose text is `lines`, one paragraph each, with the caret at its end; its file."""
        self.new_notebook(notebook)
        self.new_note(title, lines[0])
        self.focus_end_of_note()
        for line in lines[1:]:
            if line.isascii():
                self.press("Return")
                self.type(line)
            else:  # no key of the test keyboard types Arabic letters
                self.keys(Keys.ENTER, line)
        return self.wait_file(lambda p, text: p.endswith(f"/{title}.md") and lines[-1] in text)


REPAINT_PIXEL = """
let dot = document.getElementById('tovrin-test-repaint');
if (!dot) {
  dot = document.createElement('div');
  dot.id = 'tovrin-test-repaint';
  dot.style.cssText = 'position:fixed;top:0;left:0;width:1px;height:1px;pointer-events:none;z-index:2147483647';
  document.documentElement.append(dot);
}
dot.style.background = dot.style.background === 'rgba(0, 0, 0, 0.01)' ? 'rgba(0, 0, 0, 0.02)' : 'rgba(0, 0, 0, 0.01)';
"""


# Selects the whole of the open note's last block, as a drag over it would.
SELECT_LAST_BLOCK = """
const blocks = document.querySelectorAll('.note-body[data-ready="true"] .be-editor > *');
const range = document.createRange();
range.selectNodeContents(blocks[blocks.length - 1]);
getSelection().removeAllRanges();
getSelection().addRange(range);
"""


def page_screenshot(driver, timeout=15):
    """WebDriver's own picture of the page, as PNG bytes. WebKit answers it with the next frame the
    page draws, and a page at rest (drawn without compositing, as under Xvfb) draws none: one almost
    transparent pixel in a corner is repainted until the picture comes."""
    taken = {}

    def take():
        try:
            taken["png"] = driver.get_screenshot_as_png()
        except Exception as error:  # raised below, on the caller's thread
            taken["error"] = error
    worker = threading.Thread(target=take, daemon=True)
    worker.start()

    def taken_yet():
        driver.execute_script(REPAINT_PIXEL)
        worker.join(0.1)
        return not worker.is_alive()
    harness.wait_until(taken_yet, timeout, 0)
    driver.execute_script("document.getElementById('tovrin-test-repaint')?.remove();")
    if worker.is_alive():
        raise AssertionError("WebDriver's screenshot did not return")
    if "error" in taken:
        raise taken["error"]
    return taken["png"]


SHOTS = os.environ.get("TOVRIN_SHOTS", "")


def x_screenshot(name):
    """The whole X screen, as a person at the machine sees it, saved as `name` in the pictures folder
    when pictures are asked for (TOVRIN_SHOTS); nothing otherwise."""
    if not SHOTS:
        return
    os.makedirs(SHOTS, exist_ok=True)
    subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name)],
                   env={**os.environ, "DISPLAY": harness.start_display()}, check=True, timeout=30)


def save_page_screenshot(driver, path):
    with open(path, "wb") as f:
        f.write(page_screenshot(driver))


_window_manager = None


def save_x_screen(name):
    """With TOVRIN_X_SHOTS naming a folder, saves the whole X screen there as `name` (the window with
    its frame, under a window manager started for it), for a person to look at; else does nothing."""
    global _window_manager
    folder = os.environ.get("TOVRIN_X_SHOTS", "")
    if not folder:
        return
    env = {**os.environ, "DISPLAY": harness.start_display()}
    if _window_manager is None or _window_manager.poll() is not None:
        _window_manager = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        atexit.register(_window_manager.terminate)
        harness.wait_until(harness.window_manager_running, 10)
        # Taking over the screen moves the keyboard focus; the keys a suite sends next go to the window again.
        for window in subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tovrin$"], env=env,
                                     capture_output=True, text=True).stdout.split():
            subprocess.run(["xdotool", "windowactivate", "--sync", window], env=env, capture_output=True, timeout=30)
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["import", "-window", "root", os.path.join(folder, name)], env=env, check=True, timeout=60)


def set_look(driver, language, theme):
    """Switches the interface's language and theme and waits until the page shows them."""
    answer = harness.run_async(driver, "await window.__tovrinDataReady; window.__tovrinData.update({language: args[0], theme: args[1]});",
                               language, theme)
    if "error" in answer:
        raise AssertionError(answer["error"])
    shown = harness.wait_until(lambda: driver.execute_script(
        "const d = document.documentElement; return d.dir === arguments[0] && d.classList.contains('dark') === arguments[1]",
        "rtl" if language == "ar" else "ltr", theme == "dark"))
    if not shown:
        raise AssertionError(f"the page did not turn to {language} and {theme}")
    driver.execute_script("return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));")


def save_x_screens(driver, name):
    """save_x_screen as `name`-en-dark.png and `name`-ar-light.png, the page turned to English with
    the dark theme and to Arabic with the light one, then back to the look it had."""
    if not os.environ.get("TOVRIN_X_SHOTS", ""):
        return
    rtl, dark = driver.execute_script("const d = document.documentElement; return [d.dir === 'rtl', d.classList.contains('dark')]")
    for language, theme in (("en", "dark"), ("ar", "light")):
        set_look(driver, language, theme)
        save_x_screen(f"{name}-{language}-{theme}.png")
    set_look(driver, "ar" if rtl else "en", "dark" if dark else "light")


def library_note(note_id, title, file, created, updated):
    """One note's record in library.json, titled by hand and filed at `file` under the notes folder."""
    return {"id": note_id, "title": title, "titleSource": "manual", "includeInAiContext": True, "titleDirection": "ltr",
            "createdAt": created, "updatedAt": updated, "fileName": title, "file": file}


def one_notebook_library(notebook_id, name, sections, created):
    """library.json of one notebook whose folder is its name; `sections` are (id, name, notes) with the
    notes made by library_note, each section's folder named after it."""
    return {
        "format": "pemro-library", "version": 1,
        "notebooks": [{"id": notebook_id, "name": name, "createdAt": created, "updatedAt": created,
                       "sections": [{"id": i, "name": n, "notes": notes} for i, n, notes in sections]}],
        "archive": [],
        "library": {"notebookFolders": {notebook_id: name}, "sectionFolders": {i: n for i, n, _ in sections}},
    }


class SharedUiTest(harness.SharedAppTest):
    """One start of the application for every test of the class, with the helpers of UiTest."""

    def restart(self):
        """Quits the application and starts it again in the same home."""
        harness.quit_app(type(self).driver)
        type(self).driver = harness.start_app(self.home)

    def reset_look(self):
        """English and the dark theme, whatever an earlier case of the class chose."""
        answer = harness.run_async(self.driver, "await window.__tovrinDataReady;"
                                   " window.__tovrinData.update({language: 'en', theme: 'dark'});")
        self.assertNotIn("error", answer)
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const d = document.documentElement; return d.dir === 'ltr' && d.classList.contains('dark')")), "still not English and dark")


for _name, _value in list(UiTest.__dict__.items()):
    if not _name.startswith("__"):
        setattr(SharedUiTest, _name, _value)
