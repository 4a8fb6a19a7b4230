"""Start-up of the application, in two parts.

Plain starts (no WebDriver), timed from the fork by watching the screen and the process tree: the
window is found with xwininfo, the web process when it appears below the application, the
navigation and each file the page fetched from the shell's start-up trace (TOVRIN_STARTUP_TRACE),
the first paint when the page's own drawing (splash mark or interface) shows in the window, and
the interface when the navigation column's colour shows where the column sits.

Libraries of 10 and of 10,000 notes (written by make_library.ts), under WebDriver: the time from the
navigation to the library drawn with the shown notes' texts (the page's "library-shown" mark; the
library is drawn in the page's first paint, so the time after that paint is only printed), on the
first start, which rebuilds the library from library.json, and on later starts, which
read it from the page's own storage; then the memory of the process tree with the large library
and one note open, in a new run of the application started on it, and once more after Find in all
notes has searched every note (printed beside the goal). Each later start is a new run of
the application, as a person's next start is: a reload in the same web process would time the old
page's teardown too, since navigation timing counts from before it. The two libraries' later starts
are taken in turn, seven each. Each goal is a ratio within this run.

Memory is taken from /proc/<pid>/smaps_rollup of the application (the core and the interface in one
process) and of each process below it (the web process, the network process, the sandbox's helpers),
six samples 2 s apart, each figure the median of its samples. The samples are taken once the web
page's collector has made a full collection after the page settled (or after 40 s without one): the
collector lets garbage grow to tens of MB between full collections, and what start-up left for it
is not what the page holds.
Three figures are printed for each: Pss, which splits every shared page among the processes that map
it; private memory (Private_Clean + Private_Dirty), the pages no other process maps now; and of that
the written part (Private_Dirty: heaps, the collector's heap, the page's objects), with the
anonymous memory beside it. The goal is on the written private memory, the memory this run of the
application has made its own. Pss and the clean private pages both move with whatever else runs on
the machine: a page of WebKit's libraries counts as private while no other process maps it and as
shared once another WebKit process does, so the web process's private memory moved between 75 and
124 MB within 6 s of one idle run, and the same build gave a Pss ratio of 1.29 and 1.48, while its
written private memory stayed within 1 MB. The collector reports each collection (JSC_logGC, read
from the application's error output): the JavaScript heap after its latest full collection is
printed beside the rest."""
import os
import re
import statistics
import subprocess
import sys
import time

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402
from selenium.common.exceptions import TimeoutException  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

from support import harness  # noqa: E402

# TOVRIN_BENCH_LIBRARY_ONLY=1 runs one plain start (for its memory) instead of ten, while working
# on the library part.
RUNS = 1 if os.environ.get("TOVRIN_BENCH_LIBRARY_ONLY") == "1" else 10
LIBRARY_NOTES = 10_000
SMALL_LIBRARY_NOTES = 10
LIBRARY_STARTS = 7
BACKGROUND_DARK = (26, 25, 23)  # the window's and the page's background in the dark theme
NAV_DARK = (32, 31, 28)  # the navigation column of the dark theme
# A first start shows the welcome dialog over the interface at once: its scrim (the dark theme's
# black at 62 %) dims the navigation column to this.
SCRIM_DARK_ALPHA = 0.62
NAV_DARK_UNDER_SCRIM = tuple(round(c * (1 - SCRIM_DARK_ALPHA)) for c in NAV_DARK)


def shows_navigation(colour):
    """Whether a pixel of the navigation column shows it drawn, bare or under the welcome's scrim
    (a step either way for the compositor's rounding)."""
    return any(all(abs(a - b) <= 1 for a, b in zip(colour, nav)) for nav in (NAV_DARK, NAV_DARK_UNDER_SCRIM))


HERE = os.path.dirname(os.path.abspath(__file__))


def window_geometry(display, title="Tovrin"):
    """(x, y, width, height) of the window with that title, once it is larger than a placeholder."""
    tree = subprocess.run(["xwininfo", "-root", "-tree", "-display", display], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if f'"{title}"' in line:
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


def descendants(pid):
    """`pid` and every process below it, with their command names."""
    children, names = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(entry))
        names[int(entry)] = name
    found, queue = {}, [pid]
    while queue:
        current = queue.pop()
        found[current] = names.get(current, "")
        queue += children.get(current, [])
    return found


# The figures of smaps_rollup summed for each, in kB: Pss; private memory, the pages no other
# process maps now (Private_Clean + Private_Dirty); the written part of it; and the anonymous memory.
MEMORY_FIGURES = {"pss": ("Pss",), "private": ("Private_Clean", "Private_Dirty"), "written": ("Private_Dirty",),
                  "anonymous": ("Anonymous",)}
# Six samples two seconds apart span one round of the page's own check of its folders (every 10 s).
SAMPLES = 6
SAMPLE_EVERY_S = 2
SETTLE_LIMIT_S = 40


def process_role(name):
    if name.startswith("WebKitWebProc"):
        return "web"
    if name.startswith("WebKitNetwork"):
        return "network"
    return "other"


def tree_memory(pid):
    """{role: {figure: MB}} for the application ("core") and the processes below it, and "total"."""
    memory = {}
    for p, name in descendants(pid).items():
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                fields = {line.split(":")[0]: int(line.split()[1]) for line in f if line.split()[-1:] == ["kB"]}
        except OSError:
            continue
        for role in ("core" if p == pid else process_role(name), "total"):
            figures = memory.setdefault(role, dict.fromkeys(MEMORY_FIGURES, 0.0))
            for figure, keys in MEMORY_FIGURES.items():
                figures[figure] += sum(fields.get(key, 0) for key in keys) / 1024
    return memory


def settled_memory(pid, gc_log):
    """The median of SAMPLES samples of tree_memory, taken once the web page's collector has made a
    full collection after this call (or SETTLE_LIMIT_S have passed without one), so that what the
    start-up left for it to collect is not counted; with the heap after that collection."""
    before = js_heap(gc_log)["fulls"]
    waited = time.monotonic()
    while js_heap(gc_log)["fulls"] == before and time.monotonic() - waited < SETTLE_LIMIT_S:
        time.sleep(0.5)
    waited = time.monotonic() - waited
    samples = []
    for i in range(SAMPLES):
        if i:
            time.sleep(SAMPLE_EVERY_S)
        samples.append(tree_memory(pid))
    memory = {role: {figure: statistics.median(s.get(role, {}).get(figure, 0.0) for s in samples)
                     for figure in MEMORY_FIGURES} for role in samples[-1]}
    memory["heap"] = dict(js_heap(gc_log), waited=waited)
    return memory


# The collector's own report of a collection (JSC_logGC): "[GC<heap>: START M 7320kb => FullCollection,"
# when it starts and "... => 8620kb, p=..." with the heap's size when it ends.
GC_START = re.compile(r"\[GC<(\w+)>: START \w+ \d+kb => (\w+),")
GC_END = re.compile(r"\[GC<(\w+)>: .* => (\d+)kb, p=")


def js_heap(path):
    """The web page's heap (the one that collected most), from the collector's log: its MB after
    the latest full collection (None before one), its collections and its full collections."""
    kinds, heaps = {}, {}
    try:
        with open(path, errors="replace") as f:
            for line in f:
                if start := GC_START.search(line):
                    kinds[start[1]] = start[2]
                elif end := GC_END.search(line):
                    heap = heaps.setdefault(end[1], {"full": None, "count": 0, "fulls": 0})
                    heap["count"] += 1
                    if kinds.get(end[1]) == "FullCollection":
                        heap["full"] = int(end[2]) / 1024
                        heap["fulls"] += 1
    except OSError:
        pass
    return max(heaps.values(), key=lambda h: h["count"], default={"full": None, "count": 0, "fulls": 0})


def memory_text(memory, role):
    figures = memory.get(role)
    if not figures:
        return "not seen"
    return (f"{figures['written']:.0f} MB written private ({figures['anonymous']:.0f} anonymous), "
            f"{figures['private']:.0f} MB private, {figures['pss']:.0f} MB Pss")


def print_memory(title, memory):
    print(f"  {title}:")
    for role, label in [("total", "whole tree"), ("core", "core and interface"), ("web", "web process"),
                        ("network", "network process"), ("other", "sandbox helpers")]:
        print(f"    {label:20} {memory_text(memory, role)}")
    heap = memory["heap"]
    full = f"{heap['full']:.1f} MB after the latest full collection" if heap["full"] is not None else "no full collection"
    print(f"    {'JavaScript heap':20} {full} ({heap['count']} collections; sampled after {heap['waited']:.0f} s)")


def read_trace(path, start):
    """The shell's start-up steps as {step: ms after `start`}, the first of each kept."""
    steps = {}
    try:
        with open(path) as f:
            for line in f:
                stamp, step = line.rstrip("\n").split(" ", 1)
                steps.setdefault(step, (int(stamp) / 1e6 - start) * 1000)
    except OSError:
        pass
    return steps


def fetched_before(steps, until_ms):
    return [step[len("served "):] for step, t in sorted(steps.items(), key=lambda kv: kv[1])
            if step.startswith("served ") and t < until_ms]


def one_plain_start(display, measure_memory):
    home = harness.ScratchHome()
    env = home.env()
    trace = os.path.join(home.path, "startup-trace")
    env["TOVRIN_STARTUP_TRACE"] = trace
    gc_log = os.path.join(home.path, "gc-log")
    if measure_memory:
        env["JSC_logGC"] = "1"
    start = time.monotonic()
    with open(gc_log, "w") as log:
        app = subprocess.Popen([harness.BINARY], env=env, stdout=subprocess.DEVNULL, stderr=log)
    seen = {}
    memory = None

    def note(name):
        seen.setdefault(name, (time.monotonic() - start) * 1000)

    try:
        deadline = start + 20
        while time.monotonic() < deadline and "interface drawn" not in seen:
            if "web process up" not in seen and any(n.startswith("WebKitWebProc") for n in descendants(app.pid).values()):
                note("web process up")
            geometry = window_geometry(display)
            if geometry:
                note("window shown")
                x, y, width, height = geometry
                # Above the notebook panel, whose current notebook is drawn in the accent's shade.
                nav = pixel(display, x + 20, y + 100)
                if shows_navigation(nav):
                    note("first paint")
                    note("interface drawn")
                elif pixel(display, x + width // 2, y + height // 2) not in (BACKGROUND_DARK, (0, 0, 0)):
                    note("first paint")  # the splash mark
            time.sleep(0.003)
        if measure_memory and "first paint" in seen:
            time.sleep(3)  # the guide note is open and the writers have started
            memory = settled_memory(app.pid, gc_log)
    finally:
        app.terminate()
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            app.kill()
        steps = read_trace(trace, start)
        home.remove()
    for step, label in [("notes folder claimed", "notes folder claimed"), ("web context created", "web context created"),
                        ("load requested", "page load requested"), ("window drawn", "window drawn (shell)"),
                        ("served /index.html", "page navigation"), ("navigation committed", "navigation committed")]:
        if step in steps:
            seen[label] = steps[step]
    entry = next((t for s, t in steps.items() if re.fullmatch(r"served /assets/index-[^/]*\.js", s)), None)
    if entry is not None:
        seen["entry module fetched"] = entry
    main_app = next((t for s, t in steps.items() if re.fullmatch(r"served /assets/App-[^/]*\.js", s)), None)
    if main_app is not None:
        seen["main application fetched"] = main_app
    before_main = fetched_before(steps, main_app) if main_app is not None else []
    return seen, memory, before_main


def make_library(home, count):
    notes = os.path.join(home.path, "Documents", "Tovrin")
    os.makedirs(notes)
    subprocess.run(["npx", "--no-install", "vite-node", os.path.join(HERE, "make_library.ts"), notes, str(count)],
                   cwd=os.path.join(HERE, "..", "..", "frontend"), check=True, stdout=subprocess.DEVNULL)


def page_marks(driver):
    """Milliseconds after navigation start: the first paint and the library drawn."""
    return driver.execute_script("""
        const paint = performance.getEntriesByType('paint');
        const first = paint.find(e => e.name === 'first-contentful-paint') || paint[0];
        const shown = performance.getEntriesByName('library-shown')[0];
        return {paint: first ? first.startTime : null, shown: shown ? shown.startTime : null};""")


def wait_for_library_mark(driver):
    WebDriverWait(driver, 60).until(lambda d: d.execute_script("return performance.getEntriesByName('library-shown').length > 0"))
    return page_marks(driver)


def application_pid(driver):
    service = driver.tovrin_service.process.pid
    binary = os.path.realpath(harness.BINARY)
    for pid in descendants(service):
        try:
            if os.path.realpath(f"/proc/{pid}/exe") == binary:
                return pid
        except OSError:
            pass
    return None


def wait_for_texts(driver):
    WebDriverWait(driver, 120).until(lambda d: d.find_elements(By.CSS_SELECTOR, '.app[data-hydrated="true"]'))


class Library:
    """A notes folder of `count` notes and the application's runs on it, one at a time."""

    def __init__(self, count):
        self.home = harness.ScratchHome()
        make_library(self.home, count)
        self.first = None

    def first_start(self):
        driver = harness.start_app(self.home)
        try:
            self.first = wait_for_library_mark(driver)
            # Every text read, and the page's own storage written.
            wait_for_texts(driver)
            time.sleep(4)
        finally:
            # Closing the window writes back what the page holds; the next run reads it.
            harness.quit_app(driver)

    def later_start(self):
        driver = harness.start_app(self.home)
        try:
            mark = wait_for_library_mark(driver)
            wait_for_texts(driver)
        finally:
            harness.quit_app(driver)
        return mark

    def memory_with_a_note_open(self):
        """Measured in a new run of the application, as the plain start's is: with a note open, and
        then after Find in all notes has searched every note for a word they all hold."""
        gc_log = os.path.join(self.home.path, "gc-log")
        # The driver hands its environment and its log to the application it starts.
        saved = {name: os.environ.get(name) for name in ("JSC_logGC", "TOVRIN_DRIVER_LOG")}
        os.environ.update({"JSC_logGC": "1", "TOVRIN_DRIVER_LOG": gc_log})
        try:
            driver = harness.start_app(self.home)
        finally:
            for name, value in saved.items():
                if value is None:
                    os.environ.pop(name, None)
                else:
                    os.environ[name] = value
        try:
            wait_for_library_mark(driver)
            wait_for_texts(driver)
            rows = driver.find_elements(By.CSS_SELECTOR, ".note-row")
            rows[0].click()
            WebDriverWait(driver, 20).until(
                lambda d: d.find_elements(By.CSS_SELECTOR, '.note-body[data-ready="true"]'))
            time.sleep(3)
            pid = application_pid(driver)
            if not pid:
                return None, None
            opened = settled_memory(pid, gc_log)
            driver.find_element(By.TAG_NAME, "body").send_keys(Keys.CONTROL, Keys.SHIFT, "f")
            field = WebDriverWait(driver, 20).until(lambda d: d.find_element(By.CSS_SELECTOR, ".search-panel .search-input"))
            # Find opens in the scope it was left in (the open section at first): all notes are chosen.
            driver.find_element(By.CSS_SELECTOR, '.search-panel [data-scope="all"]').click()
            WebDriverWait(driver, 20).until(lambda d: d.find_element(
                By.CSS_SELECTOR, '.search-panel [data-scope="all"]').get_attribute("aria-checked") == "true")
            field.send_keys("words")
            every = rf"{LIBRARY_NOTES:,} notes".replace(",", ",?")
            try:
                WebDriverWait(driver, 120).until(
                    lambda d: re.fullmatch(every, d.find_element(By.CSS_SELECTOR, ".search-status").text))
            except TimeoutException:
                # The memory with the note open is measured already: kept, not lost with the search's.
                status = driver.find_element(By.CSS_SELECTOR, ".search-status").text
                print(f"Find in all notes did not answer for every note within 120 s (it says {status!r})")
                return opened, None
            # What stays after the search, once the collector has had its turn.
            time.sleep(10)
            return opened, settled_memory(pid, gc_log)
        finally:
            harness.quit_app(driver)

    def remove(self):
        self.home.remove()


def library_starts():
    """The later starts of the two libraries are taken in turn, so that whatever else the machine
    does over the minute they take falls on both alike."""
    small, large = Library(SMALL_LIBRARY_NOTES), Library(LIBRARY_NOTES)
    try:
        small.first_start()
        large.first_start()
        small_later, large_later = [], []
        for _ in range(LIBRARY_STARTS):
            small_later.append(small.later_start())
            large_later.append(large.later_start())
        memory = large.memory_with_a_note_open()
    finally:
        small.remove()
        large.remove()
    return small_later, large.first, large_later, memory


def ms(value):
    return f"{value:7.0f} ms"


GOALS = []


def report(name, value, goal, detail):
    ok = value <= goal
    GOALS.append(ok)
    print(f"  {name}: {value:.2f} ({detail}; goal at most {goal}) {'ok' if ok else 'MISSED'}")


def gap(mark):
    # The mark is taken in the frame callback that runs just before that frame is painted: a library
    # drawn in the first paint marks a millisecond or two before it, and counts as 0.
    if mark["paint"] is None or mark["shown"] is None:
        return None
    return max(0.0, mark["shown"] - mark["paint"])


def main():
    display = harness.start_display()
    try:
        results = [one_plain_start(display, measure_memory=(i == RUNS - 1)) for i in range(RUNS)]
        small_later, first, later, library_memory = library_starts()
    finally:
        harness.stop_display()

    print(f"plain start from the fork, median of {RUNS} runs:")
    steps = ["notes folder claimed", "web context created", "page load requested", "window shown", "window drawn (shell)",
             "web process up", "page navigation", "navigation committed",
             "entry module fetched", "first paint", "main application fetched", "interface drawn"]
    for step in steps:
        values = [seen[step] for seen, _, _ in results if step in seen]
        if values:
            print(f"  {step:26} {ms(statistics.median(values))}  ({len(values)} runs, {min(values):.0f}-{max(values):.0f})")
        else:
            print(f"  {step:26} not seen")
    # A step never seen is a bench that no longer finds what it looks for: a failure, not a figure.
    for step in ("first paint", "interface drawn"):
        if not any(step in seen for seen, _, _ in results):
            print(f"  {step} was never seen: the bench no longer finds it on the screen")
            GOALS.append(False)
    paints = [seen["first paint"] for seen, _, _ in results if "first paint" in seen]
    if paints:
        verdict = "met" if statistics.median(paints) < 1000 else "NOT met"
        print(f"  goal, first paint under 1000 ms: {verdict}")
    fetched = results[-1][2]
    if fetched:
        print(f"  fetched before the main application: {', '.join(dict.fromkeys(fetched))}")
    bare = results[-1][1]
    if bare is not None:
        print_memory("memory, guide library and its note open", bare)

    # A library drawn in the page's first paint leaves no gap after it, so the goals compare the time
    # from the navigation, where the page begins, to the library drawn; the gap after the first paint
    # is printed beside it.
    print(f"libraries of {SMALL_LIBRARY_NOTES} and {LIBRARY_NOTES} notes, from the navigation to the library drawn:")
    small = [mark["shown"] for mark in small_later if mark["shown"] is not None]
    large = [mark["shown"] for mark in later if mark["shown"] is not None]
    if not small or not large or first["shown"] is None:
        print("  the page reported no library drawn")
        return 1
    small_ms, large_ms, first_ms = statistics.median(small), statistics.median(large), first["shown"]
    gaps = {name: [g for g in map(gap, marks) if g is not None] for name, marks in
            [("small", small_later), ("large", later), ("first", [first])]}
    after_paint = {name: f"{statistics.median(g):.0f} ms" if g else "not seen" for name, g in gaps.items()}
    print("  later starts are new runs of the application, the two libraries' taken in turn")
    print(f"  later starts, median of {len(large)}: {SMALL_LIBRARY_NOTES} notes {ms(small_ms)}, {LIBRARY_NOTES} notes {ms(large_ms)}"
          f" (after the first paint: {after_paint['small']}, {after_paint['large']})")
    print(f"  first start of {LIBRARY_NOTES} notes (rebuilt from library.json): {ms(first_ms)}"
          f" (after the first paint: {after_paint['first']})")
    report(f"{LIBRARY_NOTES}-note library / {SMALL_LIBRARY_NOTES}-note library, later starts", large_ms / small_ms, 1.2,
           f"{large_ms:.0f} against {small_ms:.0f} ms")
    report("first start / later start", first_ms / large_ms, 2, f"{first_ms:.0f} against {large_ms:.0f} ms")
    if library_memory is not None and library_memory[0] is not None and bare:
        opened, searched = library_memory
        print_memory(f"memory, {LIBRARY_NOTES} notes and one note open", opened)
        ratios = {f: opened["total"][f] / bare["total"][f] for f in ("written", "private", "pss")}
        report(f"memory with {LIBRARY_NOTES} notes and one note open / plain start, written private memory",
               ratios["written"], 1.15, f"{opened['total']['written']:.0f} against {bare['total']['written']:.0f} MB; "
               f"private {ratios['private']:.2f}, Pss {ratios['pss']:.2f}")
        if searched is not None:
            print_memory("memory after Find in all notes over them", searched)
            print("  memory after Find in all notes / plain start: " + ", ".join(
                f"{label} {searched['total'][f] / bare['total'][f]:.2f}"
                for f, label in [("written", "written private"), ("private", "private"), ("pss", "Pss")]))
    else:
        print("  memory: not measured")
        GOALS.append(False)
    return 0 if all(GOALS) else 1


if __name__ == "__main__":
    sys.exit(main())
