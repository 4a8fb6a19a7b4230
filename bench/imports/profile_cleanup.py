"""Where an HTML import's time goes, phase by phase, as the page's own performance timeline gives
it: a 20 MB HTML file of paragraphs (or, with PROFILE_FILE=nested, the deeply nested one) imported
through the Import menu and confirmed, in an application of its own. Each phase the page measures
("import:<phase>") is printed with its time and its multiple of the reading, then the click to the
review and the review to the finished import. Not part of `make bench`: it sets no goal."""
import os
import sys

from support import harness
from bench_import import flat_file, nested_file, review_times, wait

MEASURES = """
return performance.getEntriesByType("measure").filter((m) => m.name.startsWith("import:"))
  .map((m) => [m.name.slice(7), m.duration]);
"""


def profile(home, path):
    driver = harness.start_app(home)
    try:
        harness.wait_for_mount(driver)
        times = review_times(driver, path)
        confirmed = driver.execute_script("return performance.now();")
        wait(driver, '[data-action="confirm-import"]', 10).click()
        wait(driver, '.toast[data-notice="importsDoneTitle"]', 600)
        done = driver.execute_script("return performance.now();")
        return driver.execute_script(MEASURES), times["review"] - times["click"], done - confirmed
    finally:
        harness.quit_app(driver)


def main():
    kind = os.environ.get("PROFILE_FILE", "flat")
    harness.start_display()
    home = harness.ScratchHome()
    try:
        path, size = (nested_file if kind == "nested" else flat_file)(home.path)
        phases, to_review, to_done = profile(home, path)
    finally:
        home.remove()
        harness.stop_display()
    read = next((ms for name, ms in phases if name == "read"), None)
    print(f"{kind} HTML of {size / 1048576:.1f} MB, load average {os.getloadavg()[0]:.1f}")
    for name, ms in phases:
        print(f"  {name:<16} {ms:9.0f} ms" + (f"  {ms / read:6.1f}x the reading" if read else ""))
    print(f"  click to review  {to_review:9.0f} ms; review confirmed to the notes made {to_done:.0f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
