"""A 20 MB HTML file of divs nested a thousand deep, again and again, imported through the Import
menu as a user does: the longest gap between two frames the page drew while it read the file, and
while it made the note after the review was confirmed, in each of several runs (RUNS, 5 by default),
each in an application of its own. Goal: no gap over 200 ms in any run.

Then a 20 MB HTML file of plain paragraphs and lists, as a large exported page is (FLAT_RUNS, 1 by
default, for its clean-up takes tens of seconds now): the time from the click on "Import files…" to
the review, against the time the page takes to read the same file through the same commands (1 MB
pieces decoded as they come), timed in the page after the review. The clean-up is the difference.
Goal: the clean-up at most three times the reading, as the OneNote section's way to the review is
held to three times the converter."""
import os
import sys
import time

from selenium.webdriver.common.by import By

from support import harness
from support.harness import run_async

FILE_BYTES = 20 * 1024 * 1024 - 4096
GOAL_MS = 200
FLAT_GOAL = 3.0

# The page's own times of the click on the menu item and of the review entering the document.
TIMES = """
window.__reviewTimes = {};
arguments[0].addEventListener("click", () => { window.__reviewTimes.click = performance.now(); }, {capture: true, once: true});
new MutationObserver((changes, watch) => {
  if (!document.querySelector('[data-feature="import-review"]')) return;
  window.__reviewTimes.review = performance.now();
  watch.disconnect();
}).observe(document.body, {childList: true, subtree: true});
"""

# The file read as the import reads a chosen HTML file: 1 MB pieces through the file command, decoded as they come.
READ = """
const [path] = args;
const decoder = new TextDecoder("utf-8");
const start = performance.now();
let text = "";
for (let offset = 0; ;) {
  const bytes = new Uint8Array(await window.__TOVRIN__.invoke("plugin:fs|read_file_range", {path, offset, length: 1048576}));
  offset += bytes.length;
  text += decoder.decode(bytes, {stream: true});
  if (bytes.length < 1048576) break;
}
text += decoder.decode();
return [performance.now() - start, text.length];
"""

# Every frame's time, from the moment the import starts.
WATCH_FRAMES = """
window.__frames = [];
const tick = (t) => { if (!window.__frames) return; window.__frames.push(t); requestAnimationFrame(tick); };
requestAnimationFrame(tick);
"""


def nested_file(folder):
    unit = "<div>" * 999 + "<div><p>a line of text a thousand levels down</p>"
    body = unit * ((FILE_BYTES - 100) // len(unit))
    path = os.path.join(folder, "nested.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write("<html><head><title>nested</title></head><body>" + body + "</body></html>")
    return path, os.path.getsize(path)


def flat_file(folder):
    unit = ("<p>A line of an exported page with <b>bold</b> words and <a href=\"https://example.com/a\">a link</a>.</p>\n"
            "<ul><li>one point</li><li>another, <i>leaning</i></li></ul>\n")
    path = os.path.join(folder, "flat.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write("<html><head><title>flat</title></head><body>" + unit * ((FILE_BYTES - 100) // len(unit)) + "</body></html>")
    return path, os.path.getsize(path)


def flat_run(home, path):
    """Milliseconds from the click to the review, and to read the file alone."""
    driver = harness.start_app(home)
    try:
        harness.wait_for_mount(driver)
        driver.set_script_timeout(120)
        times = review_times(driver, path)
        wait(driver, '[data-action="cancel-review"]', 10).click()
        read = run_async(driver, READ, path)
        if "ok" not in read:
            raise RuntimeError(f"the file could not be read: {read}")
        return times["review"] - times["click"], read["ok"][0]
    finally:
        harness.quit_app(driver)


def longest_gap(driver, since):
    """The longest gap between two frames after `since`, where it began (ms after `since`), and the frame count."""
    frames = driver.execute_script("return window.__frames.filter(t => t >= arguments[0]);", since)
    gap, at = max(((b - a, a - since) for a, b in zip(frames, frames[1:])), default=(float("inf"), 0))
    return gap, at, len(frames)


def answer_dialog_with(driver, path):
    """Makes the next file dialog answer `path`, as a user choosing it would."""
    answer = run_async(driver, "return await window.__TOVRIN__.invoke('automation_answer_dialog', {answer: args[0]});", [path])
    if "ok" not in answer:
        raise RuntimeError(f"the dialog answer was refused: {answer}")


def import_files_item(driver):
    """Opens the Import menu and answers its "Import files…" item, not yet clicked."""
    wait(driver, '[data-action="import-menu"]', 20).click()
    wait(driver, ".menu", 10)
    return next(i for i in driver.find_elements(By.CSS_SELECTOR, ".menu-item") if i.text.strip() == "Import files…")


def review_times(driver, path):
    """Imports `path` through the Import menu up to its review. Answers the page's times (ms) of the
    click ("click") and of the review showing ("review"), of sending the click ("sent") and of seeing
    the review through WebDriver ("polled")."""
    answer_dialog_with(driver, path)
    item = import_files_item(driver)
    driver.execute_script(TIMES, item)
    sent = driver.execute_script("return performance.now();")
    item.click()
    wait(driver, '[data-feature="import-review"]', 600)
    times = driver.execute_script("return Object.assign({polled: performance.now()}, window.__reviewTimes);")
    return dict(times, sent=sent)


def wait(driver, selector, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = driver.find_elements(By.CSS_SELECTOR, selector)
        if found:
            return found[0]
        time.sleep(0.05)
    raise RuntimeError(f"{selector} did not show within {timeout} s")


def one_run(home, path):
    driver = harness.start_app(home)
    try:
        harness.wait_for_mount(driver)
        driver.set_script_timeout(60)
        answer_dialog_with(driver, path)
        driver.execute_script(WATCH_FRAMES)
        start = driver.execute_script("return performance.now();")
        import_files_item(driver).click()
        wait(driver, '[data-feature="import-review"]', 600)
        read_ms = driver.execute_script("return performance.now();") - start
        reading_gap, reading_at, reading_frames = longest_gap(driver, start)
        confirmed = driver.execute_script("return performance.now();")
        wait(driver, '[data-action="confirm-import"]', 10).click()
        wait(driver, '.toast[data-notice="importsDoneTitle"]', 600)
        making_gap, _, making_frames = longest_gap(driver, confirmed)
        driver.execute_script("window.__frames = null;")
    finally:
        harness.quit_app(driver)
    return read_ms, (reading_gap, reading_at), reading_frames, making_gap, making_frames


def main():
    runs = int(os.environ.get("RUNS", "5"))
    harness.start_display()
    worst_runs = []
    try:
        for run in range(1, runs + 1):
            home = harness.ScratchHome()
            try:
                path, size = nested_file(home.path)
                read_ms, (reading_gap, reading_at), reading_frames, making_gap, making_frames = one_run(home, path)
            finally:
                home.remove()
            print(f"run {run}: nested HTML of {size / 1048576:.1f} MB read in {read_ms / 1000:.1f} s: "
                  f"{reading_frames} frames, longest gap {reading_gap:.0f} ms at {reading_at:.0f} ms; note made: {making_frames} frames, "
                  f"longest gap {making_gap:.0f} ms", flush=True)
            worst_runs.append(max(reading_gap, making_gap))
            load = os.getloadavg()[0]
            print(f"  load average {load:.1f} on {os.cpu_count()} processors", flush=True)
        flat = []
        for _ in range(int(os.environ.get("FLAT_RUNS", "1"))):
            home = harness.ScratchHome()
            try:
                path, flat_size = flat_file(home.path)
                flat.append(flat_run(home, path))
            finally:
                home.remove()
    finally:
        harness.stop_display()
    worst = max(worst_runs)
    ok = worst <= GOAL_MS
    print(f"longest gap between frames in {runs} runs: {', '.join(f'{g:.0f}' for g in worst_runs)} ms; "
          f"worst {worst:.0f} ms (goal at most {GOAL_MS} ms in every run) {'ok' if ok else 'MISSED'}")
    review_ms, read_ms = min(flat, key=lambda r: r[0] - r[1])
    ratio = (review_ms - read_ms) / read_ms
    flat_ok = ratio <= FLAT_GOAL
    print(f"HTML of {flat_size / 1048576:.1f} MB of paragraphs to the review: {review_ms / 1000:.1f} s "
          f"(runs {', '.join(f'{r / 1000:.1f}' for r, _ in flat)}), reading it alone {read_ms / 1000:.2f} s; "
          f"the clean-up {ratio:.1f}x the reading (goal at most {FLAT_GOAL:.0f}x) {'ok' if flat_ok else 'MISSED'}")
    return 0 if ok and flat_ok else 1


if __name__ == "__main__":
    sys.exit(main())
