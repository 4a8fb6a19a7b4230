"""Times a plain start of the application (no WebDriver) by watching the screen: the window is
found with xwininfo, and the interface counts as drawn when the navigation column's colour shows
where the column sits. Memory is the sum of Pss over the application and its WebKit processes."""
import os
import re
import statistics
import subprocess
import time

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

import harness  # noqa: E402

RUNS = 10
NAV_DARK = (32, 31, 28)  # the navigation column of the dark theme


def window_geometry(display):
    tree = subprocess.run(["xwininfo", "-root", "-tree", "-display", display], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if '"Tovrin"' in line:
            match = re.search(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)", line)
            if match:
                width, height, _, _, x, y = map(int, match.groups())
                if width > 100:
                    return x, y, width, height
    return None


_displays = {}


def pixel(display, x, y):
    if display not in _displays:
        _displays[display] = Gdk.Display.open(display)
    root = _displays[display].get_default_screen().get_root_window()
    shot = Gdk.pixbuf_get_from_window(root, x, y, 1, 1)
    data = shot.get_pixels() if shot else b"\0\0\0"
    return (data[0], data[1], data[2])


def tree_pss(pid):
    pids, queue = [], [pid]
    while queue:
        current = queue.pop()
        pids.append(current)
        queue += [int(p) for p in subprocess.run(["pgrep", "-P", str(current)], capture_output=True, text=True).stdout.split()]
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                total += sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
        except OSError:
            pass
    return total // 1024


def one_run(display, measure_memory):
    home = harness.ScratchHome()
    env = home.env()
    start = time.monotonic()
    app = subprocess.Popen([harness.BINARY], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = shown = None
    memory = None
    try:
        deadline = start + 20
        while time.monotonic() < deadline and shown is None:
            geometry = window_geometry(display)
            if geometry and window is None:
                window = time.monotonic() - start
            if geometry and pixel(display, geometry[0] + 20, geometry[1] + 200) == NAV_DARK:
                shown = time.monotonic() - start
            time.sleep(0.005)
        if measure_memory and shown is not None:
            time.sleep(3)  # the guide note is open and the writers have started
            memory = tree_pss(app.pid)
    finally:
        app.terminate()
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            app.kill()
        home.remove()
    return window, shown, memory


def main():
    display = harness.start_display()
    try:
        results = [one_run(display, measure_memory=(i == RUNS - 1)) for i in range(RUNS)]
    finally:
        harness.stop_display()
    windows = [w for w, _, _ in results if w is not None]
    shown = [s for _, s, _ in results if s is not None]
    memory = results[-1][2]
    if windows:
        print(f"window appears after  {statistics.median(windows) * 1000:7.0f} ms (median of {len(windows)})")
    if shown:
        print(f"interface drawn after {statistics.median(shown) * 1000:7.0f} ms (median of {len(shown)}; goal: first paint under 1000 ms)")
    else:
        print("interface drawn: not seen within 20 s")
    if memory is not None:
        print(f"memory of the process tree with the library and a note open: {memory} MB Pss")


if __name__ == "__main__":
    main()
