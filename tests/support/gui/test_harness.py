"""The window suites' harness when the page's process or the application dies under a suite: the
suite fails within a minute, naming the process, whatever it was waiting for, instead of waiting
until ctest's time limit. Each case runs a suite of its own (WaitingSuite, below) in a child
process and kills the process under it once it waits. And when a suite starts its window manager
again on the same screen: the window then given the keyboard keeps it. And an application whose
page was killed and loaded again ends with its session."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

from selenium.common.exceptions import WebDriverException

from support import harness, real_keys
from support.page_watch import alive, descendants, page_processes


def never_shown(driver):
    """A state the page never reaches, a question the driver cannot answer counted as not yet (as
    a suite asks while the page loads)."""
    try:
        return driver.execute_script("return window.__never")
    except WebDriverException:
        return False


# What the child suite waits on, by name: a state the page never reaches, and a script of the page
# that never answers.
WAITS = {
    "state": lambda driver: harness.wait_until(lambda: never_shown(driver), 900),
    "script": lambda driver: driver.execute_async_script("/* never calls back */"),
}

PROMPT_S = 60


class WaitingSuite(harness.AppTest):
    """Run by PageDeathTest only (TOVRIN_HARNESS_WAIT names the wait): says "waiting", then waits."""

    def test_wait(self):
        wait = os.environ.get("TOVRIN_HARNESS_WAIT", "")
        if wait not in WAITS:
            self.skipTest("run by PageDeathTest")
        print("waiting", flush=True)
        WAITS[wait](self.driver)
        self.fail("the wait ended without the page")


class PageDeathTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not harness.BINARY or not os.path.exists(harness.BINARY):
            raise unittest.SkipTest("TOVRIN_BINARY does not name the built application")

    def run_suite(self, wait, victim):
        """Runs WaitingSuite waiting on `wait`, kills what `victim(app)` names once it waits, and fails
        unless the suite ends within PROMPT_S; answers (its exit code, its output, the pid killed)."""
        suite = subprocess.Popen([sys.executable, "-m", "unittest", "-v", f"{__name__}.WaitingSuite"],
                                 env={**os.environ, "TOVRIN_HARNESS_WAIT": wait}, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, cwd=os.path.dirname(os.path.abspath(__file__)))
        try:
            line = suite.stdout.readline()
            while line and not line.startswith("waiting"):
                line = suite.stdout.readline()
            self.assertTrue(line, "the suite never waited")
            (app,) = [pid for pid in descendants(suite.pid)
                      if os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(harness.BINARY)]
            pid = victim(app)
            os.kill(pid, signal.SIGKILL)
            try:
                output = suite.communicate(timeout=PROMPT_S)[0]
            except subprocess.TimeoutExpired:
                self.fail(f"the suite went on waiting {PROMPT_S} s after process {pid} was killed")
            return suite.returncode, output, pid
        finally:
            if suite.poll() is None:
                suite.kill()
                suite.communicate()

    @staticmethod
    def page_of(app):
        pages = harness.wait_until(lambda: page_processes(app), 30)
        if len(pages) != 1:
            raise AssertionError(f"page processes of the application: {pages}")
        return next(iter(pages))

    def test_a_suite_fails_at_once_naming_the_process_that_died_under_it(self):
        # (what dies, what the suite waits on, how its process is found, what the failure says)
        cases = [
            ("the page", "state", self.page_of, "the page's process (WebKitWebProcess, pid {pid})"),
            ("the page", "script", self.page_of, "the page's process (WebKitWebProcess, pid {pid})"),
            ("the application", "script", lambda app: app, "the application (pid {pid}) has ended"),
        ]
        for what, wait, victim, said in cases:
            with self.subTest(what=what, wait=wait):
                code, output, pid = self.run_suite(wait, victim)
                self.assertNotEqual(code, 0, output)
                self.assertIn(said.format(pid=pid), output)


class QuitTest(unittest.TestCase):
    """A session ended once its page was killed and loaded again in a new process: the page the
    session knew is gone, so closing its window asks nobody, and the application must not outlive it."""

    def setUp(self):
        if not harness.BINARY or not os.path.exists(harness.BINARY):
            self.skipTest("TOVRIN_BINARY does not name the built application")
        harness.start_display()
        self.home = harness.ScratchHome()
        self.addCleanup(self.home.remove)

    def test_an_application_whose_page_was_reloaded_ends_with_its_session(self):
        driver = harness.start_app(self.home)
        app = driver.tovrin_watch.app or harness.wait_until(lambda: driver.tovrin_watch.app, 30)
        self.assertTrue(app, "the application was never seen")
        try:
            (page,) = harness.wait_until(lambda: page_processes(app), 30)
            harness.kill_page(driver, page)
            again = harness.wait_until(lambda: page_processes(app) - {page}, 60)
            self.assertTrue(again, "the application did not load its page again")
        finally:
            harness.quit_app(driver)
        self.assertFalse(alive(app), f"the application (pid {app}) outlived its session")
        self.assertEqual([p for p in again if alive(p)], [])


# A window manager slow to start, as on a loaded machine: the real one, a second late.
SLOW_MANAGER = """#!/bin/sh
sleep 1
exec {openbox} "$@"
"""


class WindowManagerTest(unittest.TestCase):
    """A suite starts openbox for each case on the one screen; the manager before it has gone."""

    def setUp(self):
        if not real_keys.have_xdotool() or not shutil.which("openbox") or not shutil.which("xmessage"):
            self.skipTest("xdotool, openbox or xmessage is not installed (scripts/install-deps installs them)")
        self.display = harness.start_display()
        self.home = harness.ScratchHome()
        self.addCleanup(self.home.remove)

    def test_a_window_given_the_keyboard_after_the_manager_restarts_keeps_it(self):
        harness.stop_window_manager(harness.start_window_manager(self.home))
        folder = tempfile.mkdtemp(prefix="slow-manager-")
        self.addCleanup(shutil.rmtree, folder)
        stand_in = os.path.join(folder, "openbox")
        with open(stand_in, "w") as f:
            f.write(SLOW_MANAGER.format(openbox=shutil.which("openbox")))
        os.chmod(stand_in, 0o755)
        with mock.patch.dict(os.environ, {"PATH": folder + os.pathsep + os.environ["PATH"]}):
            manager = harness.start_window_manager(self.home)
        self.addCleanup(harness.stop_window_manager, manager)
        window = subprocess.Popen(["xmessage", "-title", "Keys", "keys go here"],
                                  env={**os.environ, "DISPLAY": self.display}, stderr=subprocess.DEVNULL)
        self.addCleanup(window.wait)
        self.addCleanup(window.kill)
        focused = real_keys.focus_window(self.display, "Keys")
        # The manager has the window active, so its own start, done by now, left the keyboard there.
        self.assertEqual(real_keys.xdotool(self.display, "getactivewindow").strip(), focused)
        self.assertEqual(real_keys.xdotool(self.display, "getwindowfocus").strip(), focused)
