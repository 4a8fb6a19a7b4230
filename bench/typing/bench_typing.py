"""Typing with real key presses: bursts of X key events (XTest) at a person's pace into an empty line
of a small note and of a 1 MB note in the running application, and the same bursts into a plain
contenteditable page of ours in the same web view. The figure is the time from the last key sent
until the burst's text is on the screen (the frame after the page has it), Tovrin against the
plain page; the goal is the plain page's time plus one frame at 40 ms a key."""
import json
import os
import statistics
import sys
import time

from support import harness
from support import real_keys
from support.ui_driver import library_note, one_notebook_library

CREATED = 1769847300000
DAY = time.strftime("%Y-%m-%d", time.localtime(CREATED / 1000))
FRAME_MS = 1000 / 60
BIG_BYTES = 1_000_000
RUNS = int(os.environ.get("TOVRIN_BENCH_TYPING_RUNS", "3"))
WORDS = ("the quick brown fox jumps over a lazy dog while seven wizards quietly hex "
         "every plump jug of milk near the old barn ") * 8
# Each burst: keys, milliseconds between keys.
BURSTS = [(60, 40), (60, 25), (300, 40), (300, 25)]
GOALS = []

# Put in the page before a burst: at each input, the text of the caret's block is compared with what
# the burst types; the frame after it first holds all of it records the wall-clock time.
WATCH = """
const want = arguments[0];
window.__typed = {at: null};
const blockText = () => {
  const selection = getSelection();
  let node = selection && selection.anchorNode;
  const root = node && (node.nodeType === 1 ? node : node.parentElement).closest('[contenteditable="true"]');
  if (!root) return '';
  while (node.parentNode && node.parentNode !== root) node = node.parentNode;
  return node.textContent || '';
};
const seen = () => {
  if (window.__typed.at !== null || !blockText().endsWith(want)) return;
  document.removeEventListener('input', seen, true);
  requestAnimationFrame(() => { window.__typed.at = Date.now(); });
};
document.addEventListener('input', seen, true);
"""

PLAIN_PAGE = """
const [html] = arguments;
document.title = 'plain';
document.body.innerHTML = '';
document.body.style.cssText = 'margin:0;background:#1a1917;color:#e8e6e1;font:16px/1.6 sans-serif';
const page = document.createElement('div');
page.contentEditable = 'true';
page.style.cssText = 'height:100vh;overflow:auto;padding:24px 48px;outline:none;box-sizing:border-box';
page.innerHTML = html + '<p><br></p>';
document.body.append(page);
page.focus();
const range = document.createRange();
range.selectNodeContents(page.lastElementChild);
range.collapse(true);
getSelection().removeAllRanges();
getSelection().addRange(range);
page.lastElementChild.scrollIntoView();
"""


def small_note():
    return "".join(f"<p>Line {n} of a short note about the week.</p>" for n in range(12))


def big_note():
    line = "<p>" + "A line of the large note, written long ago and kept. " * 6 + "</p>"
    return line * (BIG_BYTES // len(line) + 1)


def prepare_home(home):
    root = os.path.join(home.path, "Documents", "Tovrin")
    folder = os.path.join(root, "Bench", "Typing", DAY)
    os.makedirs(folder)
    for title, text in (("Small", small_note()), ("Large", big_note())):
        with open(os.path.join(folder, f"{title}.md"), "w", encoding="utf-8") as f:
            f.write(text)
    notes = [library_note(f"n{i}", t, f"Bench/Typing/{DAY}/{t}.md", CREATED, CREATED + i)
             for i, t in enumerate(("Small", "Large"))]
    with open(os.path.join(root, "library.json"), "w", encoding="utf-8") as f:
        json.dump(one_notebook_library("nb-bench", "Bench", [("s-typing", "Typing", notes)], CREATED), f)


def burst(driver, display, keys, every_ms):
    """Types `keys` letters at `every_ms` into the focused empty line; answers the milliseconds from
    the last key to the frame showing the whole burst."""
    text = WORDS[:keys].rstrip() + "z" * (keys - len(WORDS[:keys].rstrip()))
    driver.execute_script(WATCH, text)
    last = real_keys.type_text(display, text, every_ms)
    if not harness.wait_until(lambda: driver.execute_script("return window.__typed.at"), 120, 0.05):
        raise RuntimeError(f"the burst of {keys} keys never showed whole")
    return driver.execute_script("return window.__typed.at") - last * 1000


def empty_line_in_note(driver, display, title):
    """Opens the note and puts the caret on a new empty line at its end."""
    driver.execute_script("""
        const row = [...document.querySelectorAll('.note-row')].find(r =>
          r.querySelector('.note-row-title')?.textContent.trim() === arguments[0]);
        row.click();""", title)
    harness.wait_until(lambda: driver.execute_script(
        "return !!document.querySelector('.note-body[data-ready=\"true\"] .be-editor')"), 60)
    driver.execute_script("document.querySelector('.note-body[data-ready=\"true\"] .be-editor').focus()")
    real_keys.press(display, "ctrl+End")
    real_keys.press(display, "Return")
    if not harness.wait_until(lambda: driver.execute_script("""
            const s = getSelection(); const n = s.anchorNode;
            const block = n && (n.nodeType === 1 ? n : n.parentElement).closest('.be-editor > *');
            return !!block && block.textContent === '' && !block.nextElementSibling;"""), 60):
        raise RuntimeError(f"no empty line at the end of {title}")


def settle(driver):
    """Lets the page finish what the last burst started (the save), so bursts do not overlap."""
    time.sleep(1.5)
    harness.run_async(driver, "await new Promise(r => requestAnimationFrame(() => setTimeout(r, 0)));")


def measure_app(driver, display, title):
    figures = {}
    for keys, every in BURSTS:
        runs = []
        for _ in range(RUNS):
            empty_line_in_note(driver, display, title)
            runs.append(burst(driver, display, keys, every))
            settle(driver)
        figures[(keys, every)] = statistics.median(runs)
    return figures


def measure_plain(driver, display, html):
    figures = {}
    for keys, every in BURSTS:
        runs = []
        for _ in range(RUNS):
            driver.execute_script(PLAIN_PAGE, html)
            runs.append(burst(driver, display, keys, every))
            settle(driver)
        figures[(keys, every)] = statistics.median(runs)
    return figures


def main():
    display = harness.start_display()
    home = harness.ScratchHome()
    manager = None
    driver = None
    try:
        manager = harness.start_window_manager(home)
        prepare_home(home)
        driver = harness.start_app(home)
        driver.set_script_timeout(120)
        harness.wait_until(lambda: driver.execute_script("return document.querySelectorAll('.note-row').length >= 2"), 60)
        real_keys.focus_window(display, "Tovrin")
        results = []
        for title, html in (("Small", small_note()), ("Large", big_note())):
            ours = measure_app(driver, display, title)
            driver.get(harness.SANDBOX_URL)
            plain = measure_plain(driver, display, html)
            driver.get(harness.APP_URL)
            harness.wait_for_mount(driver)
            harness.wait_until(lambda: driver.execute_script("return document.querySelectorAll('.note-row').length >= 2"), 60)
            results.append((title, ours, plain))
        load = os.getloadavg()[0]
        print(f"load average at the end: {load:.1f} on {os.cpu_count()} cores; median of {RUNS} bursts each")
        for title, ours, plain in results:
            for keys, every in BURSTS:
                t, p = ours[(keys, every)], plain[(keys, every)]
                line = (f"  {title.lower()} note, {keys} keys at {every} ms: Tovrin {t:.0f} ms, plain page {p:.0f} ms "
                        f"behind after the last key")
                if every == 40:
                    goal = p + FRAME_MS
                    ok = t <= goal
                    GOALS.append(ok)
                    line += f" (goal at most {goal:.0f} ms) {'ok' if ok else 'MISSED'}"
                print(line)
    finally:
        if driver:
            harness.quit_app(driver)
        if manager:
            manager.terminate()
            manager.wait(10)
        home.remove()
        harness.stop_display()
    return 0 if all(GOALS) else 1


if __name__ == "__main__":
    sys.exit(main())
