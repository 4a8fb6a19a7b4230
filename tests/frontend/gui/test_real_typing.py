"""Keys typed faster than the page takes them are never lost or moved, with real X key presses and
clicks (XTest) under a window manager: a click, a tick or the window's close that comes while keys
are still queued acts only after them, and keys the page's process died before taking come back
where they were typed. Each case first keeps the page busy for a moment, as a save, a collection or
a loaded machine does, so that the keys queue up behind it."""
import html
import os
import re
import subprocess
import time
import unittest

from selenium.webdriver.common.keys import Keys

from support import harness, real_clipboard, real_keys
from test_feature_task_timers import tasks_data
from test_table_cells import ONENOTE_TABLE, cells
from support.ui_driver import RealKeysTest, x_screenshot

# How long the page is kept busy: the keys of each case are all sent well within it.
BUSY_MS = 2500

# How long the page is kept busy for a close: well past any wait with a fixed end.
CLOSE_BUSY_MS = 25000

# How long each key after the first takes the page when it is kept slow: the keys of a burst then
# take it well past any wait with a fixed end, as on a loaded machine.
SLOW_KEY_MS = 500

# Keeps the page's main thread busy for a while from the next key on, so the keys after it queue
# up; records when it ends. Every key after that one takes the page arguments[1] ms, if given.
BUSY = """
window.__busyUntil = null;
const hold = (ms) => { const end = performance.now() + ms; while (performance.now() < end); };
addEventListener('keydown', () => {
  hold(arguments[0]);
  window.__busyUntil = Date.now();
  if (arguments[1]) addEventListener('keydown', () => hold(arguments[1]), {capture: true});
}, {once: true, capture: true});
"""

# Counts the keys that come up in the page from here on, once every handler of the page has had
# them (a listener of the window's, added last, in the bubbling phase); KEYUPS reads the count.
KEYUPS_COUNTED = """
window.__keyups = 0;
addEventListener('keyup', () => { window.__keyups += 1; });
"""
KEYUPS = "return window.__keyups;"


def first_task(text):
    return ((tasks_data(text) or {}).get("tasks") or [{}])[0]


class RealTypingCase(RealKeysTest):
    """What the real-typing suites share: a page kept busy while real keys queue up behind it, the
    window and the page's process as the X screen and /proc show them."""
    def focus_app(self):
        super().focus_app()
        self.origin = real_keys.page_origin(self.driver, self.display, self.window)

    def burst_while_busy(self, text, every_ms, slow_key_ms=0):
        """Types `text`, the page busy from its first key on (and each key after it taking it
        `slow_key_ms`); answers the time the last key went out."""
        self.driver.execute_script(BUSY, BUSY_MS, slow_key_ms)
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

    @staticmethod
    def read_log(path):
        with open(path, errors="replace") as f:
            return f.read()

    def burst_then_close(self, text, close, name):
        """Types `text` by real keys while the page is kept busy, closes the window by `close` right
        after, and checks that the window went at once; answers when the first key went out."""
        self.driver.execute_script(BUSY, CLOSE_BUSY_MS)
        keyboard = real_keys.Keyboard(self.display)
        try:
            first = keyboard.type(text, 25)[0]
        finally:
            keyboard.close()
        close()
        # Whichever close it is, the window goes at once, the page still busy with the keys.
        self.assertTrue(self.wait_until(lambda: not self.window_shown(), 60), "the window stayed")
        self.assertLess(time.time(), first + CLOSE_BUSY_MS / 1000, "the window waited for the page")
        self.shot(f"hidden-{name}")

    def end_app(self, kill):
        """Waits for the application to end, its page's process killed first when `kill`: the window
        goes once the page is done (or gone)."""
        if kill:
            self.kill_page()
        self.assertTrue(self.wait_until(lambda: not window_open(self.driver), 90), "the window did not close")

    def click_end_of(self, element):
        """Clicks with the real pointer just inside the end of a line of text."""
        box = self.driver.execute_script(
            "const r = arguments[0].getBoundingClientRect(); return [r.right, r.top, r.height];", element)
        real_keys.click_at(self.display, self.origin[0] + box[0] - 4, self.origin[1] + box[1] + box[2] / 2)

    def window_shown(self):
        try:
            return bool(real_keys.xdotool(self.display, "search", "--onlyvisible", "--name", "^Tovrin$").split())
        except RuntimeError:  # none: xdotool says so by failing
            return False

    def kill_page(self):
        """Kills the page's process, as a crash would; the harness goes on waiting."""
        harness.kill_page(self.driver, self.web_process())

    def web_process(self):
        """The id of the page's process: the web process started by the application's own."""
        found = self.wait_until(self.web_processes, 60)
        self.assertEqual(len(found), 1, f"web processes of the application: {found}")
        return found[0]

    def web_processes(self):
        """The ids of the live web processes started by the application's own."""
        app = int(real_keys.xdotool(self.display, "getwindowpid", self.window).strip())
        parents = {}
        for entry in os.listdir("/proc"):
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stat = f.read()
            except (OSError, ValueError):
                continue
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            state, parent = stat[stat.rindex(")") + 2:].split()[:2]
            # A killed process its parent has not yet reaped is gone all the same.
            if state != "Z":
                parents[int(entry) if entry.isdigit() else -1] = (int(parent), name)

        def under_app(pid):
            while pid > 1 and pid in parents:
                if pid == app:
                    return True
                pid = parents[pid][0]
            return False
        return [pid for pid, (_, name) in parents.items() if name.startswith("WebKitWebProces") and under_app(pid)]


class RealTypingTest(RealTypingCase):
    """A click, a tick or the window's close that comes while keys are still queued acts only after
    them."""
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
        self.click_elsewhere_behind_queued_keys(0)

    def test_a_click_waits_for_queued_keys_however_long_the_page_takes_them(self):
        """Each key behind the click takes the page long enough that all of them take it well past
        any wait with a fixed end, as a loaded machine makes them: the click still waits for them."""
        self.click_elsewhere_behind_queued_keys(SLOW_KEY_MS)

    def click_elsewhere_behind_queued_keys(self, slow_key_ms):
        """A sentence typed while the page is kept busy (each key after the first taking it
        `slow_key_ms`), a real click at the end of the line above while the sentence still waits
        for the page, then one more key, which belongs where the click put the caret."""
        self.new_notebook("budget")
        self.new_note("costs", "first line")
        self.new_line()
        last = self.burst_while_busy("the budget grew to 5200 euros", 40, slow_key_ms)
        first = self.css(".note-document .be-editor > p:first-child")
        box = self.driver.execute_script("const r = arguments[0].getBoundingClientRect(); return [r.right, r.top, r.height];", first)
        real_keys.click_at(self.display, self.origin[0] + box[0] - 4, self.origin[1] + box[1] + box[2] / 2)
        self.type("Z", 40)
        self.assert_keys_queued(last)
        path = self.wait_file(lambda p, text: p.endswith("costs.md") and "Z" in text, 60)
        lines = self.driver.execute_script(
            "return [...document.querySelectorAll('.note-document .be-editor > p')].map(p => p.textContent)")
        self.assertEqual(lines, ["first lineZ", "the budget grew to 5200 euros"])
        text = self.read(path)
        self.assertIn("first lineZ", text)
        self.assertIn("the budget grew to 5200 euros", text)
        self.shot(f"click-elsewhere-{slow_key_ms}")

    def test_closing_while_keys_are_queued_writes_every_key_before_the_window_goes(self):
        """A close right after a burst typed between two lines, while the page is kept busy well
        past any fixed wait: by the page's close button, by the window manager's Alt+F4, and by
        Alt+F4 with the page's process killed before it took the keys, whose typing comes back at
        the next start where it was typed. The note's file holds every character, in order."""
        closers = [
            # Where the button is is read before the page is kept busy, which holds the test driver too.
            ("close-button", lambda at: real_keys.click_at(self.display, *at), False),
            # The window manager's close, as the system's own close reaches the window.
            ("alt-f4", lambda at: self.press("alt+F4"), False),
            ("page-killed", lambda at: self.press("alt+F4"), True),
        ]
        sentence = "Foxtrot sentence that is quite a bit longer than the others"
        for name, close, kill in closers:
            with self.subTest(name):
                if name != closers[0][0]:
                    self.restart()
                self.new_notebook(f"letters {name}")
                self.new_note("foxtrot", "opening words" + Keys.ENTER + "closing words")
                path = self.wait_file(lambda p, text: p.startswith(f"letters {name}/") and p.endswith("foxtrot.md")
                                      and paragraphs(text) == ["opening words", "closing words"])
                if kill:
                    # The shell counts the keys it gives the page as the page counts those it takes;
                    # the test driver's keys reach the page alone. A new run has none of them: from
                    # here on, every key is a real one.
                    self.restart()
                # A new line between the two, by real keys.
                self.click_end_of(self.wait_css('.note-body[data-ready="true"] .be-editor > p:first-child'))
                self.press("End", "Return")
                self.wait_file(lambda p, text: p == path and paragraphs(text) == ["opening words", "", "closing words"])
                close_button = real_keys.element_centre(self.driver, self.origin, self.css(".window-button.close"))
                self.burst_then_close(sentence, lambda: close(close_button), name)
                self.assertEqual(paragraphs(self.read(path)), ["opening words", "", "closing words"],
                                 "the page was not busy")
                self.end_app(kill)
                if kill:
                    self.assertEqual(paragraphs(self.read(path)), ["opening words", "", "closing words"],
                                     "the killed page saved")
                    self.restart()
                    self.wait_file(lambda p, text: p == path and sentence in text, 30)
                self.assertEqual(paragraphs(self.read(path)), ["opening words", sentence, "closing words"])


class TypingPutBackTest(RealTypingCase):
    """Keys the page had yet to take when its process died come back where they were typed, once."""
    def test_a_title_typed_when_the_page_is_killed_comes_back(self):
        """Keys into a note's title are the note's: typed while the page is busy, then the window
        closed and the page's process killed, they come back into the title at the next start, in
        place of the part they replaced, a character made with a dead key as it was made."""
        self.new_notebook("drafts")
        self.new_note("rough plan", "body text")
        before = self.wait_file(lambda p, text: p.startswith("drafts/") and p.endswith("/rough plan.md")
                                and "body text" in text)
        # A keyboard with dead keys, as the application finds it when it starts.
        subprocess.run(["setxkbmap", "-display", self.display, "-layout", "us", "-variant", "intl"], check=True)
        self.restart()
        # The title's last word selected by real keys, then typed over while the page is busy.
        title = self.wait_css(".editor-frame input.note-title")
        self.click_end_of(title)
        self.press("End", "ctrl+shift+Left")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const f = arguments[0]; return f === document.activeElement && f.selectionStart === 6"
            " && f.selectionEnd === 10;", title)))
        self.burst_then_close("outline for the caf", lambda: self.press("dead_acute", "e", "alt+F4"), "title")
        self.end_app(True)
        self.assertEqual(self.note_files().count(before), 1, "the killed page saved")
        self.restart()
        after = before.replace("/rough plan.md", "/rough outline for the café.md")
        self.wait_file(lambda p, text: p == after and "body text" in text, 30)
        # The new name is written first, the old one removed after it.
        self.assertTrue(self.wait_until(lambda: before not in self.note_files()), self.note_files())
        self.assertEqual(self.wait_css(".editor-frame input.note-title").get_attribute("value"),
                         "rough outline for the café")

    def test_a_page_whose_process_dies_comes_back_at_once_with_its_typing(self):
        """The page's process killed while keys typed into a line still wait for it: the window
        loads the page again at once and the line comes back as the keys left it (Backspace and
        Delete past the typing and a paste included), once, also after a restart. Killed three times in quick
        succession, the page gives way to a message whose button loads it again."""
        self.new_notebook("field notes")
        self.new_note("harbour", "opening words" + Keys.ENTER + "closing words")
        path = self.wait_file(lambda p, text: p.endswith("harbour.md")
                              and paragraphs(text) == ["opening words", "closing words"])
        # Every key from here on a real one (see the close cases); the shell's log shows the message.
        log = os.environ.get("TOVRIN_DRIVER_LOG") or os.path.join(self.home.path, "app.log")
        os.environ["TOVRIN_DRIVER_LOG"] = log
        try:
            self.restart()
        finally:
            if log.startswith(self.home.path):
                del os.environ["TOVRIN_DRIVER_LOG"]
        # The caret between "opening " and "words", where the page says it is.
        self.click_end_of(self.wait_css('.note-body[data-ready="true"] .be-editor > p:first-child'))
        self.press("End", *["Left"] * 5)
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const s = getSelection(); return s.isCollapsed && s.anchorOffset === 8"
            " && s.anchorNode.textContent === 'opening words';")))
        # Offered as xclip offers a UTF-8 text under the bare MIME name only.
        typed, pasted = "the tide came in early", " at dawn \u2013 caf\u00e9"
        sentence = typed + pasted
        with real_clipboard.offer(self.home.env(), {"text/plain": pasted}):
            self.driver.execute_script(BUSY, CLOSE_BUSY_MS)
            self.press(*["BackSpace"] * 8, *["Delete"] * 5)
            self.type(typed, 25)
            self.press("ctrl+v")
            self.assertEqual(paragraphs(self.read(path)), ["opening words", "closing words"], "the page was not busy")
            first = self.web_process()
            harness.kill_page(self.driver, first)
            # The shell read the pasted text at the key, as the page does, and keeps it with the typing.
            self.wait_file(lambda p, text: p == path and sentence in text, 60)
        self.shot("page-killed")
        # The test driver's session ends with the page (WebDriver's own rule): from here on the
        # window is seen through its files, its processes and the X screen.
        self.assertTrue(self.window_shown(), "the window went with its page")
        self.assertNotEqual(self.web_process(), first)
        self.assertEqual(paragraphs(self.read(path)), [sentence, "closing words"])
        self.shot("page-loaded-again")

        # Twice more within the minute, each once the page is loaded (a web process killed while
        # WebKit still starts it takes the application down): the third death in a row is not
        # loaded again.
        for loads in (1, 2):
            self.assertTrue(self.wait_until(lambda: self.read_log(log).count("The page is loaded again") == loads, 60))
            self.kill_page()
        self.assertTrue(self.wait_until(lambda: "The page keeps dying" in self.read_log(log), 60), "no message")
        self.assertEqual(self.web_processes(), [], "the page was loaded again")
        self.shot("page-keeps-dying")
        # Typing that goes on while the message shows, a space first, does not press its button.
        self.type(" x", 25)
        self.assertTrue(self.wait_until(lambda: "Keys typed while the page is down" in self.read_log(log), 60),
                        "the button took a typed key")
        self.assertNotIn("as asked", self.read_log(log))
        self.assertEqual(self.web_processes(), [], "a typed key loaded the page")
        # The message's button has the keyboard.
        self.press("Return")
        self.assertTrue(self.wait_until(lambda: self.read_log(log).count("The page is loaded again") == 3, 60),
                        "the button did not load the page")
        # Closed as a person closes it: the driver that started it went with the first page.
        self.press("alt+F4")
        self.assertTrue(self.wait_until(lambda: not self.window_shown(), 60), "the window stayed")
        self.restart()
        self.wait_css('.note-body[data-ready="true"] .be-editor > p:first-child', 30)
        self.assertEqual(paragraphs(self.read(path)), [sentence, "closing words"],
                         "the typing was put back more than once")

    def test_deletes_of_a_selection_of_words_and_of_line_breaks_come_back_after_the_page_dies(self):
        """Typing over a selection that runs across two lines, Ctrl+Backspace over that typing and on
        into the saved text, a Backspace that joins two lines, Ctrl+Delete and more typing, all while
        the page is busy, then its process killed: the page loaded again makes each key again, in
        order, as the page would have, and only once."""
        self.new_notebook("ledgers")
        lines = ["one two", "alpha bravo", "charlie delta", "echo"]
        self.new_note("ledger", Keys.ENTER.join(lines))
        path = self.wait_file(lambda p, text: p.endswith("ledger.md") and paragraphs(text) == lines)
        # Every key from here on a real one (see the close cases).
        self.restart()
        # "bravo", the line break and "charlie " selected by real keys, as the page says.
        self.click_end_of(self.wait_css('.note-body[data-ready="true"] .be-editor > p:nth-child(2)'))
        self.press("Home", *["Right"] * 6, "shift+End", *["shift+Right"] * 9)
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const s = getSelection(); return s.anchorNode.textContent === 'alpha bravo' && s.anchorOffset === 6"
            " && s.focusNode.textContent === 'charlie delta' && s.focusOffset === 8;")))
        self.driver.execute_script(BUSY, CLOSE_BUSY_MS)
        self.type("big ", 25)
        # The typing and "alpha " go by words; the line then joins the one before it.
        self.press("ctrl+BackSpace", "ctrl+BackSpace", "BackSpace")
        self.type(" ", 25)
        self.press("ctrl+Delete")
        self.type("final", 25)
        self.assertEqual(paragraphs(self.read(path)), lines, "the page was not busy")
        self.kill_page()
        expected = ["one two final", "echo"]
        self.wait_file(lambda p, text: p == path and paragraphs(text) == expected, 60)
        self.shot("deletes-put-back")
        # Closed as a person closes it (the driver went with the first page), then started again.
        self.press("alt+F4")
        self.assertTrue(self.wait_until(lambda: not self.window_shown(), 60), "the window stayed")
        self.restart()
        self.wait_css('.note-body[data-ready="true"] .be-editor > p:first-child', 30)
        self.assertEqual(paragraphs(self.read(path)), expected, "the typing was put back more than once")

    def test_typing_in_a_table_cell_comes_back_in_its_cell_after_the_page_dies(self):
        """Keys typed into a line of a table's cell while the page is busy, a word of them erased by
        Ctrl+Backspace, then the page's process killed: the page loaded again puts them back in that
        line of that cell, every other part of the note as it was."""
        path = self.note_with_lines("itineraries", "may", "plans")
        self.paste(ONENOTE_TABLE)
        self.wait_file(lambda p, text: p == path and "Flights" in text and "Paris" in text)
        before = self.read(path)
        self.assertEqual(cells(before)[0], "Flights<br>Hotel<br>Car")
        # Every key from here on a real one (see the close cases).
        self.restart()
        cell = '.note-body[data-ready="true"] .be-cell-input[data-cell="0"]'
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", self.wait_css(cell))
        real_keys.click_text_end(self.driver, self.display, self.origin, self.css(cell + " > :nth-child(2)"))
        self.assertTrue(self.wait_until(lambda: self.focused(
            "e.dataset.cell === '0' && getSelection().anchorNode.textContent === 'Hotel'"
            " && getSelection().anchorOffset === 5")))
        self.driver.execute_script(BUSY, CLOSE_BUSY_MS)
        self.type(" Ibis Paris", 25)
        self.press("ctrl+BackSpace")
        self.type("Centre", 25)
        self.assertEqual(self.read(path), before, "the page was not busy")
        self.kill_page()
        typed = "Flights<br>Hotel Ibis Centre<br>Car"
        self.wait_file(lambda p, text: p == path and cells(text)[0] == typed, 60)
        self.assertEqual(self.read(path), before.replace("Flights<br>Hotel<br>Car", typed, 1))
        self.shot("table-cell-put-back")
        # Closed as a person closes it (the driver went with the first page), then started again.
        self.press("alt+F4")
        self.assertTrue(self.wait_until(lambda: not self.window_shown(), 60), "the window stayed")
        self.restart()
        self.wait_css(cell, 30)
        self.assertEqual(cells(self.read(path))[0], typed, "the typing was put back more than once")


class LinesPutBackTest(RealTypingCase):
    """Lines made and erased by keys the page had yet to take come back as the page makes them."""
    def test_lines_made_and_erased_by_keys_come_back_as_the_page_makes_them(self):
        """Enter in a list item (a new item of its kind; out of the list from an empty one; an item
        made a line of text by Backspace), Shift+Enter (a break within the line, which Backspace takes
        back) and Ctrl+Shift+Backspace and Ctrl+Shift+Delete (the line up to the caret or from it; at
        its end, the line break), typed while the page is busy, then its process killed: the page
        loaded again makes the lines the keys made, once."""
        two_lines = "alpha bravo charlie" + Keys.ENTER + "delta echo"
        cases = [
            # The note's text as the test driver types it (a list's marker makes the list), the keys
            # that put the caret in its first line, and the keys typed (text, or chords in a tuple).
            ("bulleted", "- milk", ["End"], [" and eggs", ("Return",), "bread"],
             [("ul", "milk and eggs"), ("ul", "bread")]),
            ("numbered", "1. one", ["End"], [" and eggs", ("Return",), "bread"],
             [("ol", "one and eggs"), ("ol", "bread")]),
            ("tasks", "[ ] call", ["End"], [" and eggs", ("Return",), "bread"],
             [("task", "call and eggs"), ("task", "bread")]),
            ("out of the list", "- milk", ["End"], [("Return", "Return"), "after"], [("ul", "milk"), ("p", "after")]),
            ("item made text", "- milk", ["End"], [("Return", "BackSpace"), "x"], [("ul", "milk"), ("p", "x")]),
            ("a break in the line", "alpha", ["End"], [" one", ("shift+Return", "shift+Return", "BackSpace"), "two"],
             [("p", "alpha one\ntwo")]),
            ("to the line's start", two_lines, ["End"] + ["Left"] * 8, [" new", ("ctrl+shift+BackSpace",), "X"],
             [("p", "X charlie"), ("p", "delta echo")]),
            ("to the line's end", two_lines, ["End"] + ["Left"] * 8, [("ctrl+shift+Delete",), "X"],
             [("p", "alpha bravoX"), ("p", "delta echo")]),
            ("the line break", two_lines, ["End"], [("ctrl+shift+Delete",), "X"],
             [("p", "alpha bravo charlieXdelta echo")]),
        ]
        for number, (name, body, place, keys, expected) in enumerate(cases):
            with self.subTest(name):
                self.new_notebook(f"lines {number}")
                self.new_note(f"keys {number}", body)
                lines = [re.sub(r"^(- |1\. |\[ \] )", "", line) for line in body.split(Keys.ENTER)]
                path = self.wait_file(lambda p, text: p.endswith(f"/keys {number}.md")
                                      and [line for _, line in blocks(text)] == lines)
                before = self.read(path)
                # Every key from here on a real one (see the close cases).
                self.restart()
                self.click_end_of(self.wait_css('.note-body[data-ready="true"] .be-editor > :first-child'))
                # The page tells the shell where the caret went when a key that moves it comes up:
                # the page is made busy once it has taken every one, so the keys typed after go
                # where the caret is. (A move the page took but could not tell before it died is
                # not known to the shell; that is not what these cases are about.)
                self.driver.execute_script(KEYUPS_COUNTED)
                self.press(*place)
                self.assertTrue(self.wait_until(lambda: self.driver.execute_script(KEYUPS) >= len(place)),
                                "the page never took the keys that put the caret in its place")
                self.driver.execute_script(BUSY, CLOSE_BUSY_MS)
                for part in keys:
                    if isinstance(part, tuple):
                        self.press(*part)
                    else:
                        self.type(part, 25)
                try:
                    self.assertEqual(self.read(path), before, "the page was not busy")
                    self.kill_page()
                    self.wait_until(lambda: blocks(self.read(path)) == expected, 60)
                    self.assertEqual(blocks(self.read(path)), expected)
                finally:
                    # Closed as a person closes it (the driver went with the first page), then started again.
                    self.press("alt+F4")
                    self.assertTrue(self.wait_until(lambda: not self.window_shown(), 60), "the window stayed")
                    self.restart()
                self.wait_css('.note-body[data-ready="true"] .be-editor > :first-child', 30)
                self.assertEqual(blocks(self.read(path)), expected, "the typing was put back more than once")


def paragraphs(text):
    """The texts of a note file's paragraphs, in order."""
    return [html.unescape(re.sub(r"<[^>]+>", "", p)) for p in re.findall(r"<p\b[^>]*>(.*?)</p>", text, re.S)]


def blocks(text):
    """A note file's lines in order, each with its kind ("p", "ul", "ol" or "task") and its text (a
    break within a line in it as a line break)."""
    found = []
    for part in re.finditer(r"<(ul|ol)\b([^>]*)>(.*?)</\1>|<p\b[^>]*>(.*?)</p>", text, re.S):
        if part.group(4) is not None:
            found.append(("p", part.group(4)))
            continue
        kind = "task" if 'data-type="taskList"' in part.group(2) else part.group(1)
        found += [(kind, item) for item in re.findall(r"<li\b[^>]*>(.*?)</li>", part.group(3), re.S)]
    return [(kind, html.unescape(re.sub(r"<[^>]+>", "", re.sub(r"<br data-pemro-soft-break[^>]*>", "\n", line))))
            for kind, line in found]


def window_open(driver):
    try:
        return bool(driver.window_handles)
    except Exception:
        return False


if __name__ == "__main__":
    unittest.main()
