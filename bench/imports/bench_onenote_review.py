"""A 360 KB OneNote section imported through the Import menu of the real application under Xvfb,
as a user does: the time from the click on "Import files…" to the review dialog in the page (the
dialog's answer, the converter through the command channel and what the page does before it shows
the review), the best of RUNS (3 by default), each in an application of its own. Held against the
converter's own time for the same file in the same run (bench-onenote-answer, the best of three).
Goal: at most three times the converter's time.

The file dialog is answered by the test hook at once, where a user takes seconds in it; what comes
after the user's choice is the same. Both ends are timed by the page itself: the click by its own
click event, the review by the moment it enters the document. Polling for the review through
WebDriver, as this bench did before, added up to 50 ms of polling and a WebDriver round trip to a
figure of a few tens of milliseconds; the polled figure is still printed beside it."""
import os
import shutil
import subprocess
import sys

from support import harness
from bench_import import review_times

GOAL = 3.0

SECTION = os.path.join(os.environ["TOVRIN_SOURCE_DIR"], "..", "shared", "fixtures", "onenote", "tika-testOneNote1.one")


def review_seconds(home, path):
    driver = harness.start_app(home)
    try:
        driver.set_script_timeout(60)
        times = review_times(driver, path)
        return (times["review"] - times["click"]) / 1000, (times["polled"] - times["sent"]) / 1000
    finally:
        harness.quit_app(driver)


def main():
    build = os.environ["TOVRIN_BUILD_DIR"]
    runs = int(os.environ.get("RUNS", "3"))
    line = subprocess.run([os.path.join(build, "bench-onenote-answer"), SECTION], check=True, capture_output=True,
                          text=True).stdout.split()
    converter_s = float(line[-1])
    harness.start_display()
    times = []
    try:
        for _ in range(runs):
            home = harness.ScratchHome()
            try:
                path = os.path.join(home.path, os.path.basename(SECTION))
                shutil.copyfile(SECTION, path)
                times.append(review_seconds(home, path))
            finally:
                home.remove()
    finally:
        harness.stop_display()
    best = min(t for t, _ in times)
    ratio = best / converter_s
    ok = ratio <= GOAL
    print(f"OneNote section of {os.path.getsize(SECTION) / 1024:.0f} KB to the review dialog: {best * 1000:.0f} ms "
          f"(runs {', '.join(f'{t * 1000:.0f}' for t, _ in times)}; polled through WebDriver "
          f"{', '.join(f'{p * 1000:.0f}' for _, p in times)}), the converter {converter_s * 1000:.1f} ms; "
          f"{ratio:.1f}x the converter (goal at most {GOAL:.0f}x) {'ok' if ok else 'MISSED'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
