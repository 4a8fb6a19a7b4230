"""Keys typed faster than the page takes them are never lost or moved, with real X key presses and
clicks (XTest) under a window manager: a click, a tick or the window's close that comes while keys
are still queued acts only after them. Each case first keeps the page busy for a moment, as a
save, a collection or a loaded machine does, so that the keys queue up behind it."""
import unittest

from selenium.webdriver.common.keys import Keys

from support import real_keys
from test_feature_task_timers import tasks_data
from support.ui_driver import RealKeysTest, x_screenshot

# How long the page is kept busy: the keys of each case are all sent well within it.
BUSY_MS = 2500

# Keeps the page's main thread busy for a while from the next key on, so the keys after it queue
# up; records when it ends.
BUSY = """
window.__busyUntil = null;
addEventListener('keydown', () => {
  const end = performance.now() + arguments[0];
  while (performance.now() < end);
  window.__busyUntil = Date.now();
}, {once: true, capture: true});
"""


def first_task(text):
    return ((tasks_data(text) or {}).get("tasks") or [{}])[0]


class RealTypingTest(RealKeysTest):
    def focus_app(self):
        super().focus_app()
        self.origin = real_keys.page_origin(self.driver, self.display, self.window)

    def burst_while_busy(self, text, every_ms):
        """Types `text`, the page busy from its first key on; answers the time the last key went out."""
        self.driver.execute_script(BUSY, BUSY_MS)
        return self.type(text, every_ms)

    def assert_keys_queued(self, last_key):
        """The page was still busy when the last key went out (else the case showed nothing)."""
        busy_until = self.wait_until(lambda: self.driver.execute_script("return window.__busyUntil"), 30)
        self.assertTrue(busy_until, "the page never came free")
        self.assertLess(last_key * 1000, busy_until, "the keys were not queued: the page was free before the last one")

    def click(self, selector):
        real_keys.click_element(self.driver, self.display, self.origin, self.css(selector))

    def shot(self, name):
        x_screenshot(f"real-typing-{name}.png")

    def test_a_task_title_typed_then_ticked_at_once_is_kept_whole(self):
        self.new_notebook("errands")
        document = self.new_note("venues", "plan")
        document.send_keys(Keys.END)
        self.insert("Tasks")
        self.wait_css(".be-tasks .be-task-title").click()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return document.activeElement && document.activeElement.matches('.be-task-title')")))
        last = self.burst_while_busy("Book the venue", 40)
        # The tick comes straight after the last key, while the keys still wait for the page.
        self.click(".be-tasks .be-task-check")
        self.assert_keys_queued(last)
        path = self.wait_file(lambda p, text: p.endswith("venues.md") and first_task(text).get("done") is True, 30)
        self.assertEqual(self.css(".be-tasks .be-task-check").get_attribute("aria-checked"), "true")
        self.assertEqual(self.css(".be-tasks .be-task-title").get_attribute("value"), "Book the venue")
        self.wait_file(lambda p, text: p == path and first_task(text).get("title") == "Book the venue", 30)
        self.shot("task-ticked")

    def test_a_click_elsewhere_while_keys_are_queued_takes_only_the_keys_after_it(self):
        self.new_notebook("budget")
        self.new_note("costs", "first line")
        self.new_line()
        last = self.burst_while_busy("the budget grew to 5200 euros", 40)
        # A click at the end of the first line while the sentence still waits for the page, then
        # one more key, which belongs where the click put the caret.
        first = self.css(".note-document .be-editor > p:first-child")
        box = self.driver.execute_script("const r = arguments[0].getBoundingClientRect(); return [r.right, r.top, r.height];", first)
        real_keys.click_at(self.display, self.origin[0] + box[0] - 4, self.origin[1] + box[1] + box[2] / 2)
        self.type("Z", 40)
        self.assert_keys_queued(last)
        path = self.wait_file(lambda p, text: p.endswith("costs.md") and "Z" in text, 30)
        lines = self.driver.execute_script(
            "return [...document.querySelectorAll('.note-document .be-editor > p')].map(p => p.textContent)")
        self.assertEqual(lines, ["first lineZ", "the budget grew to 5200 euros"])
        text = self.read(path)
        self.assertIn("first lineZ", text)
        self.assertIn("the budget grew to 5200 euros", text)
        self.shot("click-elsewhere")

    def test_closing_while_keys_are_queued_writes_every_key_before_the_window_goes(self):
        closers = [
            ("close-button", lambda: self.click(".window-button.close")),
            # The window manager's close, as the system's own close reaches the window.
            ("alt-f4", lambda: self.press("alt+F4")),
        ]
        for name, close in closers:
            with self.subTest(name):
                if name != closers[0][0]:
                    self.restart()
                self.new_notebook(f"letters {name}")
                self.new_note("foxtrot", "opening words")
                path = self.wait_file(lambda p, text: p.startswith(f"letters {name}/") and p.endswith("foxtrot.md")
                                      and "opening words" in text)
                self.new_line()
                sentence = "Foxtrot sentence that is quite a bit longer than the others"
                self.burst_while_busy(sentence, 25)
                close()
                # The window goes once the page is done; the file is read after the application
                # has ended, with no later start to write anything back.
                self.assertTrue(self.wait_until(lambda: not window_open(self.driver), 60), "the window did not close")
                self.shot(f"closed-{name}")
                text = self.read(path)
                self.assertIn("opening words", text)
                self.assertIn(sentence, text)


def window_open(driver):
    try:
        return bool(driver.window_handles)
    except Exception:
        return False


if __name__ == "__main__":
    unittest.main()
