"""A 360 KB OneNote section imported through the Import menu of the real application under Xvfb,
as a user does: the time from the click on "Import files…" to the review dialog in the page (the
dialog's answer, the converter through the command channel and what the page does before it shows
the review), the best of RUNS (3 by default), each in an application of its own. Held against the
converter's own time for the same file in the same run (bench-onenote-answer, the best of three).
Goal: at most three times the converter's time. The converter's first run in its process is printed
beside it: each review here converts in a newly started application, where the converter's code and
memory are met for the first time, as they are by a user's first import.

The file dialog is answered by the test hook at once, where a user takes seconds in it; what comes
after the user's choice is the same. Both ends are timed by the page itself: the click by its own
click event, the review by the moment it enters the document. Polling for the review through
WebDriver, as this bench did before, added up to 50 ms of polling and a WebDriver round trip to a
figure of a few tens of milliseconds; the polled figure is still printed beside it.

Where the time goes: after the review of each run, the page calls convert_onenote on the same file
itself, a command that answers at once (data_folder), and a read of the section file's own bytes
(plugin:fs|read_file_range, an answer of about the same size that needs no conversion), three
times each; the best round trips are printed, so the share of the command channel (moving about
400 KB between the processes) shows beside the converter's own time and the page's part. The
import's command is also sent straight through the channel, three times, and split where the page
sees it: until the answer's headers come (the request and the command's own run: the shell starts
the answer as soon as the command is done), the answer's body as text (WebKit hands it from the
shell to the page in pieces of a few KB, one message each), and the text parsed.

And each run is split as the page measured it (its "import:choose" and "import:convert" phases):
the file dialog's command, the conversion through the command channel, and the page's own part,
what is left (reading the answer into the review's items, drawing the review), in the best run.
The run is printed with the load of the machine at its end.

Beside it, as a figure with no goal, the same way to the review for a package of copies of the
section whose answer is about PACKAGE_MB MB (written by bench-onenote-answer), against the
converter's time for it. Part of what the review costs beyond the converter is the same for any
file (the dialog, round trips through the channel, the review's first drawing), so the ratio is
highest for a small section: the goal is held against that one."""
import os
import shutil
import subprocess
import sys
import tempfile

from support import harness
from bench_import import review_times, wait

GOAL = 3.0

FIXTURES = os.path.join(os.environ["TOVRIN_SOURCE_DIR"], "..", "shared", "fixtures", "onenote")
SECTION = os.path.join(FIXTURES, "tika-testOneNote1.one")
NOTEBOOK = os.path.join(FIXTURES, "interop-Open_Notebook.onetoc2")
PACKAGE_MB = 4


# The page's own phases of the import (ms): the file dialog's command, then the conversion's.
PHASES = """
const last = (name) => performance.getEntriesByName("import:" + name, "measure").at(-1)?.duration;
return [last("choose"), last("convert")];
"""


# The best round trip (ms) of three calls of each command, from the page.
ROUND_TRIPS = """
const [path] = args;
const best = async (command, input) => {
  let fastest = Infinity;
  for (let i = 0; i < 3; i++) {
    const start = performance.now();
    await window.__TOVRIN__.invoke(command, input);
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
};
return [await best("convert_onenote", {inputPath: path}), await best("data_folder", {}),
        await best("plugin:fs|read_file_range", {path, offset: 0, length: 1048576})];
"""

# The import's command straight through the channel, as the bridge sends it: the best of three of
# the time until the answer's headers, the body as text after them and its parsing (ms), with the
# answer's size.
ANSWER_SPLIT = """
const [path] = args;
let best = null;
for (let i = 0; i < 3; i++) {
  const start = performance.now();
  const response = await fetch("ipc://localhost/convert_onenote", {
    method: "POST", headers: {"Content-Type": "application/json"}, body: JSON.stringify({inputPath: path}),
  });
  const headers = performance.now();
  if (!response.ok) throw await response.text();
  const text = await response.text();
  const read = performance.now();
  JSON.parse(text);
  const split = [headers - start, read - headers, performance.now() - read, text.length];
  if (!best || split[0] + split[1] + split[2] < best[0] + best[1] + best[2]) best = split;
}
return best;
"""


def review_seconds(home, path):
    """The review's time and the polled one, and the best round trips of the import's command, of
    an empty one and of the file's own bytes, in seconds."""
    driver = harness.start_app(home)
    try:
        driver.set_script_timeout(60)
        times = review_times(driver, path)
        choose, convert = driver.execute_script(PHASES)
        wait(driver, '[data-action="cancel-review"]', 10).click()
        answer = harness.run_async(driver, ROUND_TRIPS, path)
        if "error" in answer:
            raise RuntimeError(answer["error"])
        command, empty, read = answer["ok"]
        split = harness.run_async(driver, ANSWER_SPLIT, path)
        if "error" in split:
            raise RuntimeError(split["error"])
        return ((times["review"] - times["click"]) / 1000, (times["polled"] - times["sent"]) / 1000,
                command / 1000, empty / 1000, read / 1000, choose / 1000, convert / 1000, split["ok"])
    finally:
        harness.quit_app(driver)


def review_only(home, path):
    """The review's time alone, in seconds."""
    driver = harness.start_app(home)
    try:
        driver.set_script_timeout(120)
        times = review_times(driver, path)
        return (times["review"] - times["click"]) / 1000
    finally:
        harness.quit_app(driver)


def in_fresh_apps(source, runs, measure):
    """What `measure` answers for `source` copied into a scratch home, each run in an application of its own."""
    answers = []
    for _ in range(runs):
        home = harness.ScratchHome()
        try:
            path = os.path.join(home.path, os.path.basename(source))
            shutil.copyfile(source, path)
            answers.append(measure(home, path))
        finally:
            home.remove()
    return answers


def converter_seconds(*args):
    """The converter's best time of three, and the first of them (bench-onenote-answer's last two words)."""
    line = subprocess.run([os.path.join(os.environ["TOVRIN_BUILD_DIR"], "bench-onenote-answer"), *args], check=True,
                          capture_output=True, text=True).stdout.split()
    return float(line[-2]), float(line[-1])


def main():
    runs = int(os.environ.get("RUNS", "3"))
    converter_s, first_converter_s = converter_seconds(SECTION)
    with tempfile.TemporaryDirectory(prefix="bench-review-") as scratch:
        package = os.path.join(scratch, "Copies.onepkg")
        package_converter_s, _ = converter_seconds(NOTEBOOK, SECTION, package, str(PACKAGE_MB))
        package_kb = os.path.getsize(package) / 1024
        harness.start_display()
        try:
            times = in_fresh_apps(SECTION, runs, review_seconds)
            package_s = min(in_fresh_apps(package, runs, review_only))
        finally:
            harness.stop_display()
    best_run = min(times, key=lambda t: t[0])
    best = best_run[0]
    ratio = best / converter_s
    ok = ratio <= GOAL
    command = min(t[2] for t in times)
    empty = min(t[3] for t in times)
    read = min(t[4] for t in times)
    print(f"OneNote section of {os.path.getsize(SECTION) / 1024:.0f} KB to the review dialog: {best * 1000:.0f} ms "
          f"(runs {', '.join(f'{t[0] * 1000:.0f}' for t in times)}; polled through WebDriver "
          f"{', '.join(f'{t[1] * 1000:.0f}' for t in times)}), the converter {converter_s * 1000:.1f} ms "
          f"(its first run in a process {first_converter_s * 1000:.1f} ms); "
          f"{ratio:.1f}x the converter (goal at most {GOAL:.0f}x) {'ok' if ok else 'MISSED'}")
    print(f"  of which convert_onenote called from the page takes {command * 1000:.0f} ms at best "
          f"({command / converter_s:.1f}x the converter), an empty command {empty * 1000:.1f} ms, "
          f"the file's own {os.path.getsize(SECTION) / 1024:.0f} KB as bytes {read * 1000:.0f} ms")
    until_headers, body, parse, answer_size = min((t[7] for t in times), key=lambda split: sum(split[:3]))
    print(f"  convert_onenote sent straight through the channel at best: {until_headers:.0f} ms until the answer's "
          f"headers (the request and the command), {body:.0f} ms for its {answer_size / 1024:.0f} KB body as text, "
          f"{parse:.0f} ms to parse it")
    choose, convert = best_run[5], best_run[6]
    print(f"  the best run: the file dialog's command {choose * 1000:.0f} ms, the conversion through the command "
          f"channel {convert * 1000:.0f} ms, the page's own part {(best - choose - convert) * 1000:.0f} ms; "
          f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")
    print(f"  a package of {package_kb:.0f} KB, copies of the section: the review {package_s * 1000:.0f} "
          f"ms, the converter {package_converter_s * 1000:.0f} ms, {package_s / package_converter_s:.1f}x (no goal)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
