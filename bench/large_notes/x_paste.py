"""A paste of 10 MB of text through a real X clipboard in the application: xclip holds it (and sends it
in pieces, INCR), Ctrl+V is a real X key, against the page's own paste of the same text in a note
like it, each timed from its start until the pasted text's last line is in the note."""
import json
import os
import re
import statistics

from support import harness, real_keys
from support.harness import run_async
from support.real_clipboard import offer
from support.ui_driver import library_note, one_notebook_library
from plain_lines import CREATED, DAY, application, plain_line, step

RUNS = 3
BYTES = 10_000_000

# From the next Ctrl+V handled by the page (`arguments[1]` false) or from now (true, for the page's own
# paste, which the caller starts at once), the milliseconds until the note's last line ends in
# `arguments[0]`: the paste goes in at the caret, at the note's end, and is whole once its last line is there.
WATCH = """
const [last, now] = arguments;
window.__pasteTook = null;
const start = t0 => {
  const frame = () => {
    const end = document.querySelector('.note-body .be-editor')?.lastElementChild;
    if (end && end.textContent.endsWith(last)) window.__pasteTook = performance.now() - t0;
    else requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
};
if (now) start(performance.now());
else addEventListener('keydown', function watch(e) {
  if (!e.ctrlKey || e.key !== 'v') return;
  removeEventListener('keydown', watch, true);
  start(performance.now());
}, true);
"""

# The page's own paste of the text made by GENERATE_TEXT, as the web view hands one to the note.
OWN_PASTE = """
const data = new DataTransfer();
data.setData('text/plain', window.__benchText);
document.querySelector('.note-body .be-editor').dispatchEvent(
    new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
"""


def write_notes(home, titles):
    """A note of one line for each of `titles`, each to paste into."""
    root = os.path.join(home.path, "Documents", "Tovrin")
    folder = os.path.join(root, "Pastes", "Everything", DAY)
    os.makedirs(folder)
    notes = []
    for i, title in enumerate(titles):
        with open(os.path.join(folder, f"{title}.md"), "w", encoding="utf-8") as f:
            f.write(plain_line(title, 0))
        notes.append(library_note(f"n{i}", title, f"Pastes/Everything/{DAY}/{title}.md", CREATED, CREATED + i))
    with open(os.path.join(root, "library.json"), "w", encoding="utf-8") as f:
        json.dump(one_notebook_library("nb-pastes", "Pastes", [("s-all", "Everything", notes)], CREATED), f)
    return folder


def whole_in_file(folder, title, last, sent):
    """Whether the note's file holds the pasted lines, the last at its end."""
    with open(os.path.join(folder, f"{title}.md"), encoding="utf-8") as f:
        text = f.read()
    return len(re.findall(r"<p[ >]", text)) >= sent and text.endswith(last + "</p>")


def measure(display, generate_text):
    titles = [f"{way} {run + 1}" for run in range(RUNS) for way in ("X", "Own")]
    home = harness.ScratchHome()
    folder = write_notes(home, titles)
    with application(display, home) as (driver, session):
        made = run_async(driver, generate_text, BYTES)
        if "ok" not in made:
            raise RuntimeError(f"the text was not made: {made}")
        text = driver.execute_script("return window.__benchText")
        lines = text.split("\n")
        # As the note's file holds it.
        last = lines[-1]
        figures = {"bytes": len(text.encode("utf-8")), "sent": len(lines), "x": [], "own": [], "whole": True}
        with offer(home.env(), {"UTF8_STRING": text.encode("utf-8")}, timeout=300):
            for title in titles:
                x = title.startswith("X ")
                step(f"pasting into {title}")
                session.open_note(title)
                session.to_end()
                driver.execute_script(WATCH, last, not x)
                if x:
                    real_keys.press(display, "ctrl+v")
                else:
                    driver.execute_script(OWN_PASTE)
                if not harness.wait_until(lambda: driver.execute_script("return window.__pasteTook"), 600, 0.05):
                    raise RuntimeError(f"the paste into {title} never arrived whole")
                figures["x" if x else "own"].append(driver.execute_script("return window.__pasteTook"))
                figures["whole"] &= bool(harness.wait_until(lambda: whole_in_file(folder, title, last, len(lines)),
                                                            600, 0.5))
                # The next paste starts on a quiet page, this one saved.
                session.settle()
        return figures


def x_paste(display, generate_text, report, goals):
    f = measure(display, generate_text)
    x, own = statistics.median(f["x"]), statistics.median(f["own"])
    print(f"text of {f['bytes'] / 1e6:.2f} MB ({f['sent']} lines) pasted in the application, median of {RUNS}: "
          f"through the X clipboard (xclip, in pieces), from Ctrl+V {x:.0f} ms; the page's own paste {own:.0f} ms")
    if not f["whole"]:
        print("  a note's file lacks pasted lines")
        goals.append(False)
    report("10 MB paste through the X clipboard / the page's own paste", x / own, 1.5)
