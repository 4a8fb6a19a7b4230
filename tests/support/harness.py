"""Drives the real application under Xvfb through WebKitWebDriver, in its automation mode.

Every test gets a scratch home folder (HOME and the XDG folders inside it) and its own run of the
application; the X server is shared by the tests of one process."""
import hashlib
import base64
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.common.by import By
from selenium.webdriver.webkitgtk.options import Options
from selenium.webdriver.webkitgtk.service import Service

from support.page_watch import PageWatch, ProcessGone, alive, descendants, threads

BINARY = os.environ.get("TOVRIN_BINARY", "")
SOURCE_DIR = os.environ.get("TOVRIN_SOURCE_DIR", "")
APP_URL = "tovrin://localhost/"
# The editor on a scratch document beside the note text it writes; only test builds serve it.
SANDBOX_URL = APP_URL + "editor-sandbox.html"

_xvfb = None
_display = None


def start_display():
    global _xvfb, _display
    if _display:
        return _display
    read_end, write_end = os.pipe()
    # -noreset: by default the server resets itself whenever its last client leaves, and a window
    # walk that connects during the reset finds no display; the suites start and stop applications
    # and walk the windows between them.
    _xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    _display = ":" + number.decode().strip()
    return _display


# What xwininfo says when a window it is walking closes under it: the X error itself, or its own
# message for the reply it then lacks.
VANISHED_WINDOW = ("Bad Drawable", "BadDrawable", "Bad Window", "BadWindow", "Can't get", "Can't query window tree")


def window_tree(*options):
    """What xwininfo prints for the root window of the display (with `options`, as "-tree" or
    "-children"). A window that closes while xwininfo walks the tree fails the walk; the walk is then
    taken again, as it describes no state of the screen. Any other failure, or a walk that fails
    that way every time, raises with xwininfo's own message."""
    for _ in range(50):
        result = subprocess.run(["xwininfo", "-root", *options, "-display", start_display()],
                                capture_output=True, text=True, timeout=30)
        if result.returncode == 0:
            return result.stdout
        if not any(message in result.stderr for message in VANISHED_WINDOW):
            break
    raise RuntimeError(f"{' '.join(result.args)} failed ({result.returncode}): {result.stderr.strip()}")


def window_geometry(title):
    """(x, y, width, height) of the top-level X window with that title, frame included."""
    tree = window_tree("-tree")
    for line in tree.splitlines():
        if f'"{title}": (' in line:
            geometry = line.split(")")[-1].split()[0]  # WxH+X+Y
            size, x, y = geometry.split("+")
            width, height = size.split("x")
            return int(x), int(y), int(width), int(height)
    return None


def stop_display():
    global _xvfb, _display
    if _xvfb:
        _xvfb.terminate()
        _xvfb.wait()
    _xvfb = _display = None


def window_manager_running():
    """Whether a window manager runs the screen and takes requests to activate a window. One that has
    ended leaves its check property on the root window, naming its check window, which went with
    it; a running manager's check window names itself (and the root lists what the manager does)."""
    display = start_display()
    root = subprocess.run(["xprop", "-root", "-display", display, "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"],
                          capture_output=True, text=True)
    check = re.search(r"_NET_SUPPORTING_WM_CHECK\(WINDOW\): window id # (0x[0-9a-f]+)", root.stdout)
    if not check or "_NET_ACTIVE_WINDOW" not in root.stdout:
        return False
    own = subprocess.run(["xprop", "-id", check.group(1), "-display", display, "_NET_SUPPORTING_WM_CHECK"],
                         capture_output=True, text=True)
    return own.returncode == 0 and own.stdout.strip().endswith(check.group(1))


def start_window_manager(home):
    """Starts openbox on the suite's display; answers its process once it runs the screen. The check
    property that the manager of an earlier case left on the root window does not count."""
    if not shutil.which("openbox"):
        raise unittest.SkipTest("openbox is not installed (scripts/install-deps installs it)")
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=home.env(), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)

    if not wait_until(window_manager_running):
        manager.terminate()
        raise RuntimeError("openbox did not take over the screen")
    return manager


def stop_window_manager(manager):
    """Ends a window manager that start_window_manager started, once it has gone."""
    manager.terminate()
    manager.wait(10)


class ScratchHome:
    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="tovrin-gui-")
        os.makedirs(os.path.join(self.path, "Documents"))

    def env(self):
        env = dict(os.environ)
        env.update({
            "HOME": self.path,
            "XDG_DATA_HOME": os.path.join(self.path, ".local/share"),
            "XDG_CONFIG_HOME": os.path.join(self.path, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.path, ".cache"),
            "DISPLAY": start_display(),
        })
        env.pop("WAYLAND_DISPLAY", None)
        # Nothing the application fetches leaves this machine (the update check after start): it
        # goes through a proxy on a closed local port, unless a suite names its own hosts in no_proxy.
        env.setdefault("https_proxy", "http://127.0.0.1:9")
        return env

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


# What a person who has started the application before has stored: the welcome dialog finished and
# this version seen, so neither the welcome nor "What's new" stands over the window a suite drives.
SEEN_BEFORE = """
const done = arguments[arguments.length - 1];
localStorage.setItem('pemro.welcome', 'done');
window.__TOVRIN__.invoke('plugin:app|version', {}).then(
  (version) => { localStorage.setItem('pemro.lastSeenVersion', version); done(null); },
  (error) => done(String(error)));
"""


def seed_seen_before(driver):
    """Stores SEEN_BEFORE from a page of the application's origin that runs none of its code (a
    script file shown as text), so the application page decides at its first evaluation."""
    driver.get(APP_URL + "startup-theme.js")
    failure = driver.execute_async_script(SEEN_BEFORE)
    if failure:
        raise RuntimeError(f"could not seed the stored state: {failure}")


class WatchedDriver(webdriver.Remote):
    """A session whose commands fail at once, naming the process, once the page's process has died
    under it; one that fails once the application has ended says so."""

    tovrin_watch = None

    def execute(self, driver_command, params=None):
        watch = self.tovrin_watch
        if watch:
            watch.check()
        try:
            return super().execute(driver_command, params)
        except Exception as error:
            # The driver may answer before the application has said its page died: asked for a moment.
            for _ in range(10 if watch else 0):
                try:
                    watch.check(application_too=True)
                except ProcessGone as gone:
                    raise gone from error
                time.sleep(0.1)
            raise


# The sessions running now, whose page's death fails every wait (see wait_until).
_watches = []


def _check_pages():
    for watch in list(_watches):
        watch.check()


def start_app(home, first_start=False):
    """A WebDriver session on a fresh run of the application, showing the entry page. Unless
    `first_start`, the storage is that of a start after the first (see SEEN_BEFORE); the notes
    folder is whatever `home` holds either way. The application's log goes to TOVRIN_DRIVER_LOG,
    else to a file of the session's own, where its page's death is read."""
    options = Options()
    options.binary_location = BINARY
    options.add_argument("--automation")
    # Not the MiniBrowser preset: the driver matches the name the application reports.
    options.set_capability("browserName", "tovrin")
    log = os.environ.get("TOVRIN_DRIVER_LOG", "")
    own_log = not log
    if own_log:
        handle, log = tempfile.mkstemp(prefix="tovrin-app-", suffix=".log")
        os.close(handle)
    offset = os.path.getsize(log) if os.path.exists(log) else 0
    service = Service(executable_path="/usr/bin/WebKitWebDriver", env=home.env(), log_path=log)
    service.start()
    try:
        driver = WatchedDriver(command_executor=service.service_url, options=options)
    except Exception:
        service.stop()
        raise
    driver.tovrin_service = service
    driver.tovrin_own_log = log if own_log else None
    driver.tovrin_watch = PageWatch(service.process.pid, BINARY, log, offset)
    _watches.append(driver.tovrin_watch)
    # A script the page runs is one call that cannot be followed as it goes: it has the hang guard.
    driver.set_script_timeout(HANG_GUARD_S)
    if not first_start:
        seed_seen_before(driver)
    driver.get(APP_URL)
    wait_for_mount(driver)
    return driver


def kill_page(driver, pid):
    """Kills the page's process `pid` on purpose, as a crash would: the waits go on."""
    driver.tovrin_watch.expect_death()
    os.kill(pid, signal.SIGKILL)


def quit_app(driver):
    """Closes the window the way the user does, then ends the session. Ending the session alone
    tears the page down without hiding it first, and WebKit drops what the page writes to its
    storage while it is torn down; closing the window hides it, so the page writes back what it
    holds, and the application ends once the page's calls have settled."""
    # Asked to close and end whatever became of the page, so that no application outlives its session.
    watch, driver.tovrin_watch = driver.tovrin_watch, None
    if watch in _watches:
        _watches.remove(watch)
    app = _application_of(driver, watch)
    family = [app, *descendants(app)] if app else []
    try:
        try:
            driver.execute_script("window.__TOVRIN__ && window.__TOVRIN__.invoke('plugin:window|close', {label: 'main'});")
            wait_until(lambda: not _window_open(driver), 30)
        except Exception:
            pass
        try:
            driver.quit()
        except Exception:
            pass
    finally:
        driver.tovrin_service.stop()
        if watch:
            watch.stop()
        _end_processes(family)
        if driver.tovrin_own_log and os.path.exists(driver.tovrin_own_log):
            os.remove(driver.tovrin_own_log)


def _application_of(driver, watch):
    """The id of the application the session started, or None once it has gone."""
    if watch and watch.app:
        return watch.app
    binary = os.path.realpath(BINARY)
    for pid in descendants(driver.tovrin_service.process.pid):
        try:
            if os.path.realpath(f"/proc/{pid}/exe") == binary:
                return pid
        except OSError:
            continue
    return None


def _end_processes(family):
    """Ends the application and the processes under it (its pages among them) when closing its
    window did not: a page that was killed and loaded again is no longer the browsing context the
    session asks to close, and the driver's end leaves the application running with its window.
    Asked to end first, then killed."""
    running = lambda: [pid for pid in family if alive(pid)]  # noqa: E731
    if not wait_until(lambda: not running(), 30):
        for sig in (signal.SIGTERM, signal.SIGKILL):
            for pid in running():
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            if wait_until(lambda: not running(), 10):
                return


def _window_open(driver):
    try:
        return bool(driver.window_handles)
    except Exception:
        return False


def wait_for_mount(driver):
    """Waits until the interface shows and the note texts have been read from the notes folder."""
    if not wait_until(lambda: driver.find_elements(By.CSS_SELECTOR, '.app[data-hydrated="true"]'), 20):
        raise RuntimeError("the application never showed its notes")


def run_async(driver, body, *args):
    """Runs `body` (an async function's text taking `args`) in the page; returns
    {"ok": value} or {"error": text}."""
    script = ("const done = arguments[arguments.length - 1];"
              "(async (...args) => {" + body + "})(...Array.from(arguments).slice(0, -1))"
              ".then(ok => done({ok}), error => done({error: String(error)}));")
    return driver.execute_async_script(script, *args)


def script_hash(path):
    text = open(path, "rb").read().replace(b"\r\n", b"\n").replace(b"\r", b"\n")
    return "'sha256-" + base64.b64encode(hashlib.sha256(text).digest()).decode() + "'"


# A wait follows the application rather than the clock: past its own time it goes on while the
# processes this suite started (the application, its web process, the X server, the driver) are
# still working, as they are on a loaded machine, and gives up once they have done nothing for
# QUIET_S. HANG_GUARD_S only stops a wait on an application that works on and never gets there.
HANG_GUARD_S = 1200
QUIET_S = 5
# Working: a share of one processor's time that the processes ran or waited to run for (the wait
# is what a loaded machine adds, so the share does not shrink as the load grows). A page at rest
# asked for its state twice a second stays far below it.
BUSY_SHARE = 0.25
_SAMPLE_S = 1.0


def held_open(path):
    """Whether a process this suite started holds the file at `path` open."""
    wanted = os.path.realpath(path)
    for pid in descendants(os.getpid()):
        try:
            fds = os.listdir(f"/proc/{pid}/fd")
        except OSError:
            continue
        for fd in fds:
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}") == wanted:
                    return True
            except OSError:
                continue
    return False


def _demand():
    """Nanoseconds each thread of this process's descendants has run or waited runnable for, by
    thread."""
    demand = {}
    for pid in descendants(os.getpid()):
        for thread in threads(pid):
            try:
                with open(f"/proc/{pid}/task/{thread}/schedstat") as f:
                    ran, waited = f.read().split()[:2]
            except (OSError, ValueError):
                continue
            demand[(pid, thread)] = int(ran) + int(waited)
    return demand


class Activity:
    """Whether the processes this suite started have been working lately, sampled as it is asked."""

    def __init__(self):
        self.at = time.monotonic()
        self.demand = _demand()
        self.last_busy = None

    def busy_within(self, seconds):
        now = time.monotonic()
        if now - self.at >= _SAMPLE_S:
            demand = _demand()
            # A thread that has ended takes what it did with it; one that is new brings all of it.
            used = sum(max(0, value - self.demand.get(key, 0)) for key, value in demand.items())
            if used / 1e9 >= BUSY_SHARE * (now - self.at):
                self.last_busy = now
            self.at, self.demand = now, demand
        return self.last_busy is not None and now - self.last_busy < seconds


def wait_until(predicate, timeout=10, interval=0.1, most=HANG_GUARD_S):
    """The first true value `predicate` gives, else its last value: asked for `timeout` seconds,
    then for as long as the application goes on working (see QUIET_S), `most` seconds in all. An
    element the page replaced while the predicate read it (the page drew anew) counts as not yet."""
    def value():
        try:
            return predicate()
        except StaleElementReferenceException:
            return None
    activity = Activity()
    start = time.monotonic()
    while True:
        # A page whose process has died answers nothing more, however long it is waited for.
        _check_pages()
        current = value()
        if current:
            return current
        now = time.monotonic()
        if now - start >= timeout:
            guarded = now - start >= most
            if guarded or not activity.busy_within(QUIET_S):
                current = value()
                if not current and now - start > timeout + QUIET_S:
                    # Said where a suite's output shows it: how long a wait that went past its time took.
                    print(f"wait_until: gave up after {now - start:.0f} s, the application "
                          f"{'still working' if guarded else f'idle for {QUIET_S} s'}", file=sys.stderr)
                return current
            # Asked less often past its time: the asking is work too, and must not count as the
            # application's.
            interval = max(interval, 0.5)
        else:
            activity.busy_within(QUIET_S)
        time.sleep(interval)


def exit_code(process, timeout=60):
    """The exit code of `process` once it has ended, waited for as wait_until waits; None if it
    has not."""
    wait_until(lambda: process.poll() is not None, timeout)
    return process.poll()


class AppCalls:
    """What every window test does with its running application: call a command, wait for a state."""

    def invoke(self, command, args=None):
        return run_async(self.driver, "return await window.__TOVRIN__.invoke(args[0], args[1]);", command,
                         args if args is not None else {})

    def wait_until(self, predicate, timeout=10):
        return wait_until(predicate, timeout)


class AppTest(AppCalls, unittest.TestCase):
    """Starts the application in a scratch home before each test and quits it after; on a true first
    start (nothing stored) when the class sets `first_start`."""

    first_start = False

    @classmethod
    def setUpClass(cls):
        if not BINARY or not os.path.exists(BINARY):
            raise unittest.SkipTest("TOVRIN_BINARY does not name the built application")
        start_display()

    @classmethod
    def tearDownClass(cls):
        stop_display()

    def setUp(self):
        self.home = ScratchHome()
        self.driver = start_app(self.home, self.first_start)

    def tearDown(self):
        try:
            quit_app(self.driver)
        finally:
            self.home.remove()


class SharedAppTest(AppCalls, unittest.TestCase):
    """One run of the application in one scratch home for every test of the class: for suites whose
    cases do not disturb each other. `prepare_home(home)` runs before the application starts."""

    @classmethod
    def prepare_home(cls, home):
        pass

    @classmethod
    def setUpClass(cls):
        if not BINARY or not os.path.exists(BINARY):
            raise unittest.SkipTest("TOVRIN_BINARY does not name the built application")
        start_display()
        cls.home = ScratchHome()
        try:
            cls.prepare_home(cls.home)
            cls.driver = start_app(cls.home)
        except Exception:
            cls.home.remove()
            stop_display()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            quit_app(cls.driver)
        finally:
            cls.home.remove()
            stop_display()
