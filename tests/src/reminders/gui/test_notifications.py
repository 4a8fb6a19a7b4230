"""Desktop notifications from the running application: the page asks for one, python3-dbusmock's
notification daemon on the test's private session bus receives it, the test clicks it there
(ActionInvoked "default") and the page's listener hears the event.

Whether the main window has the focus is set the way a user sets it: another X window takes the
input focus, or the main window does, or the main window is minimised. There is no window manager
under Xvfb, so giving a window the focus is a plain XSetInputFocus (what gdk_window_focus does
without one), and minimising is what a window manager does to the window: unmapping it, which
GTK takes as iconified when no window manager says otherwise. The page's document.hasFocus() and
document.visibilityState show when the application has seen the change: the web view takes them
from its window, so once the page sees them, the window's own answer is the same."""
import os
import subprocess
import unittest

import dbus
import dbusmock
import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402


from support import harness  # noqa: E402
from support.harness import run_async  # noqa: E402

SERVICE = "org.freedesktop.Notifications"
CAPABILITIES = "body body-markup actions"


def main_window_id():
    """The X window of the main window (titled "Tovrin")."""
    tree = harness.window_tree("-children")
    for line in tree.splitlines():
        if '"Tovrin": (' in line:
            return int(line.split()[0], 16)
    return None


def stacking_order():
    """Top-level X window ids, the topmost first (xwininfo lists them so)."""
    tree = harness.window_tree("-children")
    return [int(line.split()[0], 16) for line in tree.splitlines() if line.strip().startswith("0x")]


def urgent(xid):
    """Whether the window asks for the user's attention (the urgency hint of its WM_HINTS)."""
    hints = subprocess.run(["xprop", "-id", hex(xid), "-display", harness.start_display(), "WM_HINTS"],
                           capture_output=True, text=True, check=True).stdout
    return "urgency hint bit is set" in hints


class NotificationClickTest(harness.AppTest):
    CASES = [
        # command, event, body sent, body the daemon shows (it renders markup, so the text is escaped),
        # how the main window is put away before the notification
        ("notify_due_reminders", "reminder-toast-clicked", "Call Ana & Bo", "Call Ana &amp; Bo", "focus_other_window"),
        ("notify_task_timer", "task-timer-toast-clicked", "", "", "minimise_main_window"),
    ]

    @classmethod
    def setUpClass(cls):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise unittest.SkipTest("no session bus: run under dbus-run-session (CTest does)")
        super().setUpClass()

    def setUp(self):
        # A fresh daemon per run of the application: it numbers its notifications from 1.
        self.daemon, self.mock = dbusmock.DBusTestCase.spawn_server_template(
            "notification_daemon", {"capabilities": CAPABILITIES}, stdout=subprocess.DEVNULL)
        self.display = None
        try:
            super().setUp()
            self.display = Gdk.Display.open(harness.start_display())
            self.other = self.make_other_window()
        except BaseException:
            self.tearDown()
            raise

    def tearDown(self):
        try:
            if self.display:
                # No wrapper of a window may outlive its display connection.
                if getattr(self, "other", None):
                    self.other.destroy()
                    self.other = None
                self.display.close()
                self.display = None
            if hasattr(self, "driver"):
                super().tearDown()
        finally:
            self.daemon.terminate()
            self.daemon.wait()
            # The bus lets the name go after the daemon's connection closes; the next test's
            # daemon can only take it then.
            bus = dbusmock.DBusTestCase.get_dbus()
            self.wait_until(lambda: not bus.name_has_owner(SERVICE))
            bus.close()

    def make_other_window(self):
        """Another program's window, over the middle of the screen where the main window is."""
        attributes = Gdk.WindowAttr()
        attributes.window_type = Gdk.WindowType.TOPLEVEL
        attributes.wclass = Gdk.WindowWindowClass.INPUT_OUTPUT
        attributes.x, attributes.y, attributes.width, attributes.height = 600, 400, 400, 200
        window = Gdk.Window.new(self.display.get_default_screen().get_root_window(), attributes,
                                Gdk.WindowAttributesType.X | Gdk.WindowAttributesType.Y)
        window.show()
        self.display.sync()
        return window

    def focus(self, window):
        # Without a window manager this raises the window and gives it the input focus.
        window.focus(0)
        self.display.sync()

    def main_window(self):
        xid = main_window_id()
        self.assertIsNotNone(xid, "no X window titled Tovrin")
        return GdkX11.X11Window.foreign_new_for_display(self.display, xid)

    def focus_main_window(self):
        self.focus(self.main_window())
        self.wait_for_page([True, "visible"])

    def focus_other_window(self):
        self.focus(self.other)
        self.wait_for_page([False, "visible"])

    def minimise_main_window(self):
        self.focus_main_window()
        self.main_window().hide()
        self.display.sync()
        self.wait_for_page([False, "hidden"])

    def wait_for_page(self, focus_and_visibility):
        self.assertTrue(self.wait_until(
            lambda: self.driver.execute_script("return [document.hasFocus(), document.visibilityState]")
            == focus_and_visibility), f"the page never saw its window become {focus_and_visibility}")

    def notify_calls(self):
        """(app name, icon, summary, body, actions, hints) of every Notify the daemon received."""
        calls = self.mock.GetMethodCalls("Notify", dbus_interface=dbusmock.MOCK_IFACE)
        return [(str(a[0]), str(a[2]), str(a[3]), str(a[4]), [str(x) for x in a[5]], a[6]) for _, a in calls]

    def click(self, notification_id):
        self.mock.EmitSignal(SERVICE, "ActionInvoked", "us", [dbus.UInt32(notification_id), "default"],
                             dbus_interface=dbusmock.MOCK_IFACE)

    def listen_to_both_events(self):
        # The payload is recorded as the page sees it: WebDriver would report undefined as null.
        self.driver.execute_script("""
            window.__heard = [];
            for (const name of ['reminder-toast-clicked', 'task-timer-toast-clicked']) {
              window.__TOVRIN__.listen(name, payload => window.__heard.push(
                  [name, payload === null ? 'null' : typeof payload]));
            }""")

    def heard(self):
        return self.driver.execute_script("return window.__heard")

    def notify(self, command, title, body):
        return run_async(self.driver, "return await window.__TOVRIN__.invoke(args[0], args[1]);", command,
                         {"title": title, "body": body})

    def test_focused_window_answers_false_and_shows_nothing(self):
        self.listen_to_both_events()
        self.focus_main_window()
        for command, _, body, _, _ in self.CASES:
            with self.subTest(command=command):
                self.assertEqual(self.notify(command, "Stand-up in five minutes", body), {"ok": False})
        self.assertEqual(self.notify_calls(), [])
        self.assertEqual(self.heard(), [])
        self.assertFalse(urgent(main_window_id()))
        # Nor is the identity written for a notification that is not shown.
        data = os.path.join(self.home.path, ".local/share")
        for written in ["Tovrin/notification-icon.png", "applications/Pemro.Notes.desktop"]:
            self.assertFalse(os.path.exists(os.path.join(data, written)), written)

    def test_click_on_a_notification_raises_its_event_in_the_page(self):
        self.listen_to_both_events()
        # 200 characters, some of them two and three bytes long: the cut counts characters.
        title = ("Caf\u00e9 at 10 \u2713 " * 20)[:199] + "!"
        self.assertEqual(len(title), 200)
        expected_heard = []
        for command, event, body, shown_body, put_away in self.CASES:
            getattr(self, put_away)()
            self.assertEqual(self.notify(command, title, body), {"ok": True}, command)
            calls = self.notify_calls()
            self.assertEqual(len(calls), len(expected_heard) + 1, calls)
            app_name, icon, summary, got_body, actions, hints = calls[-1]
            self.assertEqual(len(summary), 120, command)
            self.assertEqual(summary, title[:119] + "\u2026", command)
            self.assertEqual(got_body, shown_body, command)
            self.assertEqual(app_name, "Tovrin", command)
            self.assertEqual(str(hints.get("desktop-entry")), "Pemro.Notes", command)
            self.assertEqual(icon, os.path.join(self.home.path, ".local/share/Tovrin/notification-icon.png"), command)
            self.assertEqual(actions[:1], ["default"], command)
            self.assertEqual(self.heard(), expected_heard, f"{command}: heard before the click")

            main, other = main_window_id(), self.other.get_xid()
            self.assertTrue(self.wait_until(lambda: urgent(main)), f"{command}: no attention asked for")
            order = stacking_order()
            if put_away == "focus_other_window":
                self.assertLess(order.index(other), order.index(main), f"{command}: the other window is not on top")
            # The daemon numbers its notifications from 1, in the order it got them.
            self.click(len(calls))
            expected_heard.append([event, "null"])
            self.assertTrue(self.wait_until(lambda: len(self.heard()) >= len(expected_heard)),
                            f"the page never heard {event}")
            self.assertEqual(self.heard(), expected_heard, command)
            # The click brought the main window forward: shown, on top, with the focus.
            self.wait_for_page([True, "visible"])
            order = stacking_order()
            self.assertLess(order.index(main), order.index(other), f"{command}: the main window is not on top")
            self.assertTrue(self.wait_until(lambda: not urgent(main)), f"{command}: still asks for attention")

    def test_attention_lasts_until_the_user_comes_to_the_window(self):
        self.listen_to_both_events()
        self.focus_other_window()
        self.assertEqual(self.notify("notify_due_reminders", "Water the plants", ""), {"ok": True})
        main = main_window_id()
        self.assertTrue(self.wait_until(lambda: urgent(main)), "no attention asked for")
        # The user goes to the window by other means than the notification.
        self.focus_main_window()
        self.assertTrue(self.wait_until(lambda: not urgent(main)), "still asks for attention")
        self.assertEqual(self.heard(), [], "an event without a click")


if __name__ == "__main__":
    unittest.main()
