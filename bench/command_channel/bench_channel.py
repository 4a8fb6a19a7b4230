"""`convert_onenote` through the command channel, in the real application under Xvfb: a OneNote
package whose answer is about 48 MB, picked in the open dialog and converted from the page, timed
from the call to the parsed answer (the best of RUNS, 3 by default). Held against the converter's
own time for the same file in the same run (bench-onenote-answer, the best of three before
the application and three after). Goal: the channel at least 0.7 times the converter's speed.
A second row times `read_note` of a note of the same size: the hand-over without the conversion."""
import os
import subprocess
import sys
import tempfile

from support import harness
from support.harness import run_async

ANSWER_MB = 48
GOAL = 0.7
FIXTURE = os.path.join(os.environ["TOVRIN_SOURCE_DIR"], "..", "shared", "fixtures", "onenote",
                       "libmson-sample-picture")

CONVERT = """
const [path] = args;
const picked = await window.__TOVRIN__.invoke('plugin:dialog|open', {multiple: false});
if (picked !== path) throw new Error('the dialog gave ' + picked);
const start = performance.now();
const sections = await window.__TOVRIN__.invoke('convert_onenote', {inputPath: path});
const ms = performance.now() - start;
return {ms, sections: sections.length, pages: sections.reduce((n, s) => n + s.pages.length, 0)};
"""


def fixture_file(extension):
    for name in sorted(os.listdir(FIXTURE)):
        if name.endswith(extension):
            return os.path.join(FIXTURE, name)
    raise RuntimeError(f"no {extension} file in {FIXTURE}")


READ = """
const [path] = args;
const start = performance.now();
const text = await window.__TOVRIN__.invoke('read_note', {path});
return {ms: performance.now() - start, length: text.length};
"""


def note_text():
    """About ANSWER_MB of page markup, a quarter of its lines with characters past ASCII."""
    lines, size, n = [], 0, 0
    while size < ANSWER_MB * 1048576:
        n += 1
        line = f'<p style="margin:0">Lorem ipsum {n} dolor sit amet, "quoted" text\tand more \\ slashes</p>\n'
        if n % 4 == 0:
            line = line.replace("Lorem", "L\u00f6rem \u2603 \u0643")
        lines.append(line)
        size += len(line.encode())
    return "".join(lines)


def channel_seconds(home, path, note, runs):
    driver = harness.start_app(home)
    try:
        driver.set_script_timeout(300)
        best = None
        read = None
        for _ in range(runs):
            timed = run_async(driver, READ, note)
            if "ok" not in timed:
                raise RuntimeError(f"read_note failed: {timed}")
            read = timed["ok"]["ms"] if read is None else min(read, timed["ok"]["ms"])
        for _ in range(runs):
            answer = run_async(driver, "return await window.__TOVRIN__.invoke('automation_answer_dialog', {answer: args[0]});",
                               path)
            if "ok" not in answer:
                raise RuntimeError(f"the dialog answer was refused: {answer}")
            timed = run_async(driver, CONVERT, path)
            if "ok" not in timed:
                raise RuntimeError(f"convert_onenote failed: {timed}")
            best = timed["ok"] if best is None or timed["ok"]["ms"] < best["ms"] else best
        return best, read
    finally:
        harness.quit_app(driver)


def main():
    build = os.environ["TOVRIN_BUILD_DIR"]
    runs = int(os.environ.get("RUNS", "3"))
    with tempfile.TemporaryDirectory(prefix="tovrin-bench-channel-") as folder:
        package = os.path.join(folder, "Benchmark.onepkg")
        line = subprocess.run([os.path.join(build, "bench-onenote-answer"), fixture_file(".onetoc2"),
                               fixture_file(".one"), package,
                               str(ANSWER_MB)], check=True, capture_output=True, text=True).stdout.split()
        answer_bytes, converter_s = int(line[1]), float(line[2])
        harness.start_display()
        home = harness.ScratchHome()
        try:
            note = os.path.join(home.path, "Documents", "Tovrin", "Bench", "2026-01-02", "large.md")
            os.makedirs(os.path.dirname(note))
            text = note_text().encode()
            with open(note, "wb") as f:
                f.write(text)
            best, read_ms = channel_seconds(home, package, note, runs)
        finally:
            home.remove()
            harness.stop_display()
        # Timed again after the application: the machine's load changes within a run.
        again = subprocess.run([os.path.join(build, "bench-onenote-answer"), package], check=True,
                               capture_output=True, text=True).stdout.split()
        converter_s = min(converter_s, float(again[2]))
    mb = answer_bytes / 1048576
    channel_s = best["ms"] / 1000
    ratio = converter_s / channel_s
    ok = ratio >= GOAL
    print(f"convert_onenote, {mb:.1f} MB answer ({best['sections']} sections, {best['pages']} pages): "
          f"converter {mb / converter_s:.1f} MB/s, through the channel {mb / channel_s:.1f} MB/s; "
          f"{ratio:.2f}x the converter (goal at least {GOAL}x) {'ok' if ok else 'MISSED'}")
    # The hand-over alone, without the conversion: what the channel adds to any large answer.
    print(f"read_note, {len(text) / 1048576:.1f} MB note: through the channel {len(text) / 1048576 / (read_ms / 1000):.1f}"
          f" MB/s (the channel's own part of the row above; no goal of its own)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
