"""A note of 287,000 plain lines (about 20 MB) opened from its file in the real application, with real
X keys: a key at its end and an arrow key against the same in a note of 1 MB (the arrows right after the
typing, as the note is saved, and again once it is saved), leaving the note after typing in it, and
closing the window with the note open after typing."""
import contextlib
import json
import os
import re
import statistics
import sys
import time

from support import harness, real_keys
from support.ui_driver import library_note, one_notebook_library
from bench_startup import descendants

LINES = 287_000
SMALL_LINES = 14_350  # about 1 MB
KEYS = 15
KEY_EVERY_MS = 300
# Typing on before the note is left, a key every TYPING_EVERY_MS.
TYPING_KEYS = 100
TYPING_EVERY_MS = 100
CREATED = 1769847300000
DAY = time.strftime("%Y-%m-%d", time.localtime(CREATED / 1000))
WORDS = "the quick brown fox jumps over a lazy dog while seven keen writers note each turn".split()


def plain_line(title, n):
    """About 70 bytes of a paragraph holding nothing but its text, as a long log or list is kept."""
    return f"<p>{title} {n + 1}: " + " ".join(WORDS[(n * 7 + k * 3) % len(WORDS)] for k in range(10)) + "</p>"


def step(text):
    print(f"  [{time.strftime('%H:%M:%S')}] {text}", file=sys.stderr, flush=True)


def write_notes(home):
    root = os.path.join(home.path, "Documents", "Tovrin")
    folder = os.path.join(root, "Lines", "Everything", DAY)
    os.makedirs(folder)
    notes = []
    # A note of one line to go to: leaving the long note costs what leaving it takes, not another's opening.
    for i, (title, lines) in enumerate((("Small", SMALL_LINES), ("Lines", LINES), ("Other", 1))):
        with open(os.path.join(folder, f"{title}.md"), "w", encoding="utf-8") as f:
            f.write("".join(plain_line(title, n) for n in range(lines)))
        notes.append(library_note(f"n{i}", title, f"Lines/Everything/{DAY}/{title}.md", CREATED, CREATED + i))
    with open(os.path.join(root, "library.json"), "w", encoding="utf-8") as f:
        json.dump(one_notebook_library("nb-lines", "Lines", [("s-all", "Everything", notes)], CREATED), f)
    return os.path.join(folder, "Lines.md")


# Each key's end as the page sees it: its key-up handled (the page's own handlers first) and the
# frame after it drawn, on the page's clock.
RECORD_KEYS = """
window.__keyEnds = [];
addEventListener('keyup', () => requestAnimationFrame(() => setTimeout(
    () => window.__keyEnds.push(performance.timeOrigin + performance.now()), 0)));
"""


# The middle of a line of the note in the middle of the part of it shown (found by halving, the note
# having hundreds of thousands of lines), as a point of the page; null when what is there is not that line.
SHOWN_LINE = """
const lines = document.querySelector('.note-document .be-editor').children;
const note = document.querySelector('.note-document').getBoundingClientRect();
const middle = (Math.max(note.top, 0) + Math.min(note.bottom, innerHeight)) / 2;
let low = 0, high = lines.length - 1;
while (low < high) {
  const mid = (low + high) >> 1;
  if (lines[mid].getBoundingClientRect().bottom < middle) low = mid + 1; else high = mid;
}
const box = lines[low].getBoundingClientRect();
const x = box.left + Math.min(box.width, note.width) / 2, y = box.top + box.height / 2;
const hit = document.elementFromPoint(x, y);
return hit && lines[low].contains(hit) ? [x, y] : null;
"""


# Answers true once the page has run for a second with no task longer than 50 ms, false if it has not
# within 120 s.
QUIET = """
const done = arguments[arguments.length - 1];
const start = performance.now();
let last = start, quietSince = start;
const timer = setInterval(() => {
  const now = performance.now();
  if (now - last > 50) quietSince = now;
  last = now;
  if (now - quietSince > 1000 || now - start > 120000) { clearInterval(timer); done(now - quietSince > 1000); }
}, 10);
"""


class Session:
    def __init__(self, display, driver, window):
        self.display, self.driver, self.window = display, driver, window
        self.keyboard = real_keys.Keyboard(display)
        driver.execute_script(RECORD_KEYS)
        self.offset = self.clock_offset()
        self.origin = real_keys.page_origin(driver, display, window)

    def clock_offset(self):
        """The page's clock less this process's, in ms, from the call that took the least time."""
        best = None
        for _ in range(7):
            before = time.time()
            page = self.driver.execute_script("return performance.timeOrigin + performance.now()")
            after = time.time()
            if best is None or after - before < best[0]:
                best = (after - before, page - (before + after) / 2 * 1000)
        return best[1]

    def tap(self, keysym):
        code = self.keyboard._code(real_keys._x11.XStringToKeysym(keysym.encode()))
        self.keyboard._tap(code, False)

    def key_ms(self, keysym):
        """Milliseconds from the key going out until the page has handled it and drawn the frame after."""
        seen = self.driver.execute_script("return window.__keyEnds.length")
        sent = time.time() * 1000
        self.tap(keysym)
        if not harness.wait_until(lambda: self.driver.execute_script("return window.__keyEnds.length") > seen,
                                  60, 0.005):
            raise RuntimeError(f"the page never handled the key {keysym}")
        return self.driver.execute_script("return window.__keyEnds[arguments[0]]", seen) - self.offset - sent

    def keys_ms(self, keysyms, every_ms):
        """The median of key_ms over `keysyms`, a key every `every_ms` at most."""
        times = []
        for keysym in keysyms:
            start = time.monotonic()
            times.append(self.key_ms(keysym))
            time.sleep(max(0, every_ms / 1000 - (time.monotonic() - start)))
        return statistics.median(times)

    def settle(self):
        """Waits for the note's save after the typing to be done and the page to be quiet again."""
        if not harness.wait_until(lambda: self.driver.find_elements("css selector", '[data-save-state="saved"]'),
                                  300, 0.05):
            raise RuntimeError("the note was never saved")
        if not self.driver.execute_async_script(QUIET):
            raise RuntimeError("the page never went quiet after the save")

    def row(self, title):
        rows = harness.wait_until(lambda: [r for r in self.driver.find_elements("css selector", ".note-row")
                                           if (r.find_element("css selector", ".note-row-title").get_attribute("textContent") or "").strip() == title], 60)
        if not rows:
            raise RuntimeError(f"no note {title}: " + self.driver.execute_script(
                "return document.querySelector('.app')?.innerText.slice(0, 2000)"))
        return rows[0]

    def open_note(self, title):
        self.row(title).click()
        self.wait_open(title)

    def wait_open(self, title):
        # Any of its lines: a note opened again shows where it was last edited, not its start.
        shown = harness.wait_until(lambda: self.driver.execute_script(
            "const b = document.querySelector('.note-body[data-ready=\"true\"] .be-editor[contenteditable=\"true\"]');"
            "return !!b && new RegExp(arguments[0]).test(b.textContent)", f"{title} \\d+: "), 300, 0.02)
        if not shown:
            raise RuntimeError(f"the note {title} never opened")

    def to_end(self):
        """The caret at the note's end: a real click into a line of its text on the screen, then Ctrl+End.
        The line clicked is one shown: a note scrolled down has its first lines far above the window,
        and a click there lands beside the window, taking the keyboard focus from it."""
        shown = self.driver.execute_script(SHOWN_LINE)
        if not shown:
            raise RuntimeError("no line of the note is on the screen")
        real_keys.click_at(self.display, self.origin[0] + shown[0], self.origin[1] + shown[1])
        real_keys.press(self.display, "ctrl+End")
        if not harness.wait_until(lambda: self.driver.execute_script(
                "const e = document.activeElement; const s = getSelection();"
                "return document.hasFocus() && !!e && e.classList.contains('be-editor') && !!s.focusNode &&"
                " e.lastElementChild.contains(s.focusNode)"), 60, 0.05):
            raise RuntimeError("the caret never reached the note's end, or the window lost the keyboard focus")

    def close(self):
        self.keyboard.close()


def window_exists(display, window):
    """Whether the X window is there still (a closed window is hidden first, destroyed once the page is done)."""
    try:
        real_keys.xdotool(display, "getwindowname", window)
        return True
    except RuntimeError:
        return False


def application_pids(driver):
    return [pid for pid, name in descendants(driver.tovrin_service.process.pid).items() if name == "tovrin"]


@contextlib.contextmanager
def application(display, home):
    """The application on the notes of `home` under a window manager, with a Session on its window
    once its notes are read; all of it ended afterwards and `home` removed."""
    driver = harness.start_app(home)
    manager = harness.start_window_manager(home)
    session = None
    try:
        driver.set_script_timeout(900)
        session = Session(display, driver, real_keys.focus_window(display, "Tovrin"))
        if not harness.wait_until(lambda: driver.find_elements("css selector", '.app[data-hydrated="true"]'), 300):
            raise RuntimeError("the notes were never read")
        yield driver, session
    finally:
        if session:
            session.close()
        harness.quit_app(driver)
        harness.stop_window_manager(manager)
        home.remove()


def measure(display):
    home = harness.ScratchHome()
    path = write_notes(home)
    with application(display, home) as (driver, session):
        window = session.window
        figures = {}
        for title, name in (("Small", "small"), ("Lines", "lines")):
            step(f"opening {title}")
            session.open_note(title)
            session.to_end()
            step(f"keys in {title}")
            figures[f"{name}Key"] = session.keys_ms(["x"] * KEYS, KEY_EVERY_MS)
            figures[f"{name}Arrow"] = session.keys_ms(["Up", "Down"] * (KEYS // 2 + 1), KEY_EVERY_MS)
            # The arrows above run while the note is saved after the pause in typing; these once it is.
            session.settle()
            figures[f"{name}SettledArrow"] = session.keys_ms(["Up", "Down"] * (KEYS // 2 + 1), KEY_EVERY_MS)
        # Typing on at the note's end, then another note chosen with the real pointer.
        session.to_end()
        step("typing on")
        keyboard = real_keys.Keyboard(display)
        try:
            keyboard.type("y" * TYPING_KEYS, TYPING_EVERY_MS)
        finally:
            keyboard.close()
        point = real_keys.element_centre(driver, session.origin, session.row("Other"))
        step("leaving the note")
        start = time.monotonic()
        real_keys.click_at(display, *point)
        session.wait_open("Other")
        figures["leave"] = (time.monotonic() - start) * 1000
        # Back in the long note, a few keys, and the window closed as the user does.
        session.open_note("Lines")
        session.to_end()
        session.keys_ms(["z"] * 5, KEY_EVERY_MS)
        step("closing the window")
        pids = application_pids(driver)
        start = time.monotonic()
        real_keys.press(display, "alt+F4")
        window_gone = harness.wait_until(lambda: not window_exists(display, window), 600, 0.02)
        figures["windowGone"] = (time.monotonic() - start) * 1000 if window_gone else float("inf")
        gone = harness.wait_until(lambda: not any(os.path.exists(f"/proc/{pid}") for pid in pids), 600, 0.02)
        figures["close"] = (time.monotonic() - start) * 1000 if gone else float("inf")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        # Every key once, at the note's end (the arrow keys leave the caret there); the first save gives
        # each line its block id, the lines being otherwise as written.
        expected = [plain_line("Lines", n) for n in range(LINES)]
        expected[-1] = expected[-1].replace("</p>", "x" * KEYS + "y" * TYPING_KEYS + "z" * 5 + "</p>")
        figures["kept"] = re.sub(r' data-pemro-block-id="\d+"', "", text) == "".join(expected)
        if not figures["kept"]:
            step(f"the file: {text.count('<p')} lines, {text.count('x')} x, {text.count('y')} y, ends {text[-200:]!r}")
        return figures


def plain_lines(display, report, goals):
    f = measure(display)
    print(f"note of {LINES} plain lines opened from its file, a key every {KEY_EVERY_MS} ms at its end "
          f"(median of {KEYS}): {f['linesKey']:.1f} ms, arrow key {f['linesArrow']:.1f} ms; note of 1 MB "
          f"({SMALL_LINES} lines): key {f['smallKey']:.1f} ms, arrow key {f['smallArrow']:.1f} ms")
    print(f"  arrow key once the typing is saved: {f['linesSettledArrow']:.1f} ms in the 287,000-line note, "
          f"{f['smallSettledArrow']:.1f} ms in the 1 MB note "
          f"({f['linesSettledArrow'] / max(f['smallSettledArrow'], 0.1):.2f}x)")
    print(f"  leaving it after {TYPING_KEYS} keys typed: {f['leave']:.0f} ms; the window closed after typing in it: "
          f"the window gone in {f['windowGone']:.0f} ms, the process in {f['close']:.0f} ms")
    if not f["kept"]:
        print("  the note's file lacks what was typed, or lost lines")
        goals.append(False)
    report("key at the end, 287,000-line note / 1 MB note", f["linesKey"] / max(f["smallKey"], 0.1), 1.5)
    report("arrow key, 287,000-line note / 1 MB note", f["linesArrow"] / max(f["smallArrow"], 0.1), 1.5)
    report("leaving the 287,000-line note after typing, s", f["leave"] / 1000, 1)
    report("process gone after the window closed, s", f["close"] / 1000, 5)
