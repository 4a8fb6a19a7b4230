"""Watches the application a WebDriver session started, and the page's process under it, for the
window suites: a page process that dies (a crash, WebKit's watchdog ending a page it takes for hung,
the system ending it for memory) takes the session's page with it, and every wait on the page would
otherwise go on until ctest's time limit. Once it has died, `check` raises, naming it.

The page's process is the WebKitWebProcess started under the application; the application says in
its log when it has died (and loads the page again in a new one). A page closed with its window, or
moved by WebKit to another process, ends without that line. A suite that kills the page on purpose,
to test what follows, says so first (`expect_death`)."""
import os
import threading

from selenium.common.exceptions import WebDriverException

PAGE_PROCESS = "WebKitWebProcess"
_LOOK_S = 0.2


class ProcessGone(WebDriverException):
    """The page's process, or the application, has died under the session."""


def threads(pid):
    """The ids of the threads of process `pid`; none once it has ended."""
    try:
        return os.listdir(f"/proc/{pid}/task")
    except OSError:
        return []


def descendants(pid):
    """The ids of every process started under `pid`, at any depth."""
    found, stack = [], [pid]
    while stack:
        parent = stack.pop()
        for thread in threads(parent):
            try:
                with open(f"/proc/{parent}/task/{thread}/children") as f:
                    children = [int(child) for child in f.read().split()]
            except OSError:
                continue
            found += children
            stack += children
    return found


def alive(pid):
    """Whether `pid` runs: a killed process its parent has not yet reaped is gone all the same."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2:].split()[0] not in ("Z", "X")


def _program(pid):
    """The path of the program `pid` runs, or "" once it has ended."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().split(b"\0")[0].decode(errors="replace")
    except OSError:
        return ""


def page_processes(app):
    """The ids of the live page processes under the application `app`."""
    return {pid for pid in descendants(app) if os.path.basename(_program(pid)) == PAGE_PROCESS and alive(pid)}


# What the application writes to its log when the page's process has died under it.
DEATH_LINES = ("The page's process crashed", "The page's process was ended")


class PageWatch:
    """Follows the application `binary` that the WebDriver process `driver_pid` starts, its page's
    process and the log it writes to `log` (from `offset` on), from a thread of its own until `stop`."""

    def __init__(self, driver_pid, binary, log, offset):
        self.driver_pid = driver_pid
        self.binary = os.path.realpath(binary)
        self.log = log
        self.offset = offset
        self.partial = b""
        self.app = None
        self.pages = set()
        self.last_gone = None
        self.expected = 0
        self.page_death = None
        self.app_death = None
        self.lock = threading.Lock()
        self.looking = threading.Lock()
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self._follow, name="page-watch", daemon=True)
        self.thread.start()

    def stop(self):
        self.stopped.set()
        self.thread.join()

    def expect_death(self):
        """The page's process is about to be killed on purpose: its death fails nothing, and the page
        the application loads again in a new process is followed instead."""
        with self.lock:
            self.expected += 1

    def check(self, application_too=False):
        """Raises ProcessGone once the page's process has died unasked for; with `application_too`,
        also once the application has ended (a window closed on purpose ends it too), looked for at
        once rather than at the next look."""
        if application_too:
            self._look()
        with self.lock:
            death = self.page_death or (self.app_death if application_too else None)
        if death:
            raise ProcessGone(death)

    def _find_app(self):
        for pid in descendants(self.driver_pid):
            try:
                if os.path.realpath(f"/proc/{pid}/exe") == self.binary:
                    return pid
            except OSError:
                continue
        return None

    def _new_lines(self):
        """The whole lines the log has gained since it was last read."""
        try:
            with open(self.log, "rb") as f:
                f.seek(self.offset)
                added = f.read()
        except OSError:
            return []
        self.offset += len(added)
        *lines, self.partial = (self.partial + added).split(b"\n")
        return [line.decode(errors="replace") for line in lines]

    def _look(self):
        with self.looking:
            self._look_once()

    def _look_once(self):
        if self.app is None:
            self.app = self._find_app()
        deaths = sum(1 for line in self._new_lines() if line.startswith(DEATH_LINES))
        live = page_processes(self.app) if self.app else set()
        with self.lock:
            # The application says so once it has heard: by then the process may be gone a while.
            self.last_gone = max(self.pages - live, default=self.last_gone)
            self.pages = live
            for _ in range(deaths):
                if self.expected:
                    self.expected -= 1
                elif not self.page_death:
                    named = f"pid {self.last_gone}" if self.last_gone else "its pid unseen"
                    self.page_death = (f"the page's process ({PAGE_PROCESS}, {named}) of the application "
                                       f"(pid {self.app}) died: the page the session drove is gone")
            if self.app and not alive(self.app) and not self.app_death:
                self.app_death = f"the application (pid {self.app}) has ended"

    def _follow(self):
        while not self.stopped.wait(_LOOK_S):
            self._look()
            if self.app_death:
                return
