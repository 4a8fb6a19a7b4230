"""Keys and clicks as a person makes them: real X events through XTest, into the window that has the
keyboard focus, so they take the path a keyboard's do (the window system, GTK, WebKit's own event
queues) rather than WebDriver's synthetic events.

A burst of keys is sent on a fixed schedule (key n at start + n * every_ms), not with a sleep after
each key, so a loaded machine does not stretch the burst; the time each key went out is kept.
Chords, pointer moves and clicks go through xdotool."""
import ctypes
import ctypes.util
import itertools
import re
import shutil
import subprocess
import threading
import time

from support import harness

_x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
_xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XkbKeycodeToKeysym.restype = ctypes.c_ulong
_x11.XkbKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.c_int]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

# Characters whose key has a name of its own rather than the character's code.
_NAMED = {" ": "space", "\n": "Return", "\t": "Tab"}


def have_xdotool():
    return shutil.which("xdotool") is not None


def xdotool(display, *args):
    """Runs xdotool on `display`; answers what it printed."""
    result = subprocess.run(["xdotool", *args], env={"DISPLAY": display}, capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


class Keyboard:
    """One connection to the X server, through which keys are pressed."""

    def __init__(self, display):
        self.display = display
        self._x = _x11.XOpenDisplay(display.encode())
        if not self._x:
            raise RuntimeError(f"cannot open display {display}")
        self._shift = self._code(_x11.XStringToKeysym(b"Shift_L"))

    def close(self):
        if self._x:
            _x11.XCloseDisplay(self._x)
            self._x = None

    def _code(self, keysym):
        code = _x11.XKeysymToKeycode(self._x, keysym)
        if not code:
            raise ValueError(f"no key on this keyboard gives keysym {keysym:#x}")
        return code

    def _key_of(self, char):
        """The key code of a character and whether Shift is held for it."""
        keysym = _x11.XStringToKeysym(_NAMED[char].encode()) if char in _NAMED else ord(char)
        if keysym > 0xFF and char not in _NAMED:
            keysym = 0x01000000 + ord(char)
        code = self._code(keysym)
        return code, _x11.XkbKeycodeToKeysym(self._x, code, 0, 0) != keysym

    def _tap(self, code, shifted):
        if shifted:
            _xtst.XTestFakeKeyEvent(self._x, self._shift, True, 0)
        _xtst.XTestFakeKeyEvent(self._x, code, True, 0)
        _xtst.XTestFakeKeyEvent(self._x, code, False, 0)
        if shifted:
            _xtst.XTestFakeKeyEvent(self._x, self._shift, False, 0)
        _x11.XFlush(self._x)

    def type(self, text, every_ms, stop=None):
        """Types `text`, one key every `every_ms` milliseconds; answers the wall-clock times
        (time.time()) at which each key went out. `stop` (a threading.Event) ends the burst early."""
        keys = [self._key_of(c) for c in text]
        sent = []
        start = time.monotonic()
        for n, (code, shifted) in enumerate(keys):
            if stop is not None and stop.is_set():
                break
            delay = start + n * every_ms / 1000 - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            self._tap(code, shifted)
            sent.append(time.time())
        _x11.XSync(self._x, False)
        return sent


class Burst:
    """A burst of keys typed on a thread of its own while the caller goes on (to click, say)."""

    def __init__(self, display, text, every_ms):
        self.text = text
        self.sent = []
        self.stop = threading.Event()
        self._keyboard = Keyboard(display)
        self._thread = threading.Thread(target=self._run, args=(text, every_ms), daemon=True)
        self._thread.start()

    def _run(self, text, every_ms):
        try:
            self.sent = self._keyboard.type(text, every_ms, self.stop)
        finally:
            self._keyboard.close()

    def keys_sent(self):
        return len(self.sent)

    def wait(self, timeout=120):
        """Waits until every key went out; answers the time the last one did."""
        self._thread.join(timeout)
        if self._thread.is_alive():
            raise RuntimeError("the burst of keys did not end")
        return self.sent[-1] if self.sent else None


def type_text(display, text, every_ms):
    """Types `text` at one key every `every_ms` milliseconds; answers the time the last key went out."""
    keyboard = Keyboard(display)
    try:
        return keyboard.type(text, every_ms)[-1]
    finally:
        keyboard.close()


def press(display, chord):
    """Presses one chord in xdotool's names ("ctrl+Home", "alt+F4", "Return")."""
    xdotool(display, "key", "--clearmodifiers", chord)


def click_at(display, x, y):
    """Moves the pointer to the screen point (x, y) and clicks its first button there."""
    xdotool(display, "mousemove", "--sync", str(int(x)), str(int(y)), "click", "1")


def move_to(display, x, y):
    xdotool(display, "mousemove", "--sync", str(int(x)), str(int(y)))


def tooltips_shown(display):
    """The tooltip windows on the screen: GTK draws a tooltip in a window of its own, typed as one."""
    shown = []
    for line in harness.window_tree("-children").splitlines():
        found = re.match(r"\s+(0x[0-9a-f]+) ", line)
        if not found:
            continue
        window = found.group(1)
        env = {"DISPLAY": display}
        kind = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"], env=env, capture_output=True,
                              text=True, timeout=30).stdout
        if "_NET_WM_WINDOW_TYPE_TOOLTIP" not in kind:
            continue
        state = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True, timeout=30).stdout
        if "IsViewable" in state:
            shown.append(window)
    return shown


def _search(display, name):
    """The ids of the visible windows titled `name`. A window that goes while xdotool walks the
    window tree (a tooltip, a menu) fails the walk with BadWindow; the walk is then made anew."""
    for _ in range(10):
        try:
            return xdotool(display, "search", "--sync", "--onlyvisible", "--name", f"^{name}$").split()
        except RuntimeError as error:
            if "BadWindow" not in str(error):
                raise
            gone = error
    raise gone


def focus_window(display, name):
    """Gives the keyboard focus to the visible window titled `name` (activating it through the
    window manager when one runs); answers its id."""
    found = _search(display, name)
    if not found:
        raise RuntimeError(f"no window named {name}")
    window = found[-1]
    try:
        xdotool(display, "windowactivate", "--sync", window)
    except RuntimeError:
        # No window manager to ask: the focus is set directly.
        xdotool(display, "windowfocus", "--sync", window)
    return window


# Records, from the next pointer motion the page sees, where the page's top left corner lies on
# the screen.
_ORIGIN_PROBE = """
window.__tovrinPageOrigin = null;
addEventListener('mousemove', e => { window.__tovrinPageOrigin = [e.screenX - e.clientX, e.screenY - e.clientY]; },
                 {once: true, capture: true});
"""


def page_origin(driver, display, window):
    """The screen point of the page's top left corner in the window `window`, found by moving the
    real pointer over the page and reading where the page saw it."""
    geometry = dict(line.split("=") for line in xdotool(display, "getwindowgeometry", "--shell", window).split())
    x = int(geometry["X"]) + int(geometry["WIDTH"]) // 2
    y = int(geometry["Y"]) + int(geometry["HEIGHT"]) // 2
    driver.execute_script(_ORIGIN_PROBE)
    steps = itertools.count()

    def seen():
        # A pointer already at the point makes no motion: it moves by a pixel each round.
        move_to(display, x + next(steps) % 2, y)
        return driver.execute_script("return window.__tovrinPageOrigin")
    origin = harness.wait_until(seen, 10, 0.05)
    if not origin:
        raise RuntimeError("the page saw no pointer motion")
    return origin


def element_centre(driver, origin, element):
    """The screen point of the middle of `element`; `origin` is from page_origin."""
    box = driver.execute_script("const r = arguments[0].getBoundingClientRect(); return [r.left, r.top, r.width, r.height];",
                                element)
    return origin[0] + box[0] + box[2] / 2, origin[1] + box[1] + box[3] / 2


def click_element(driver, display, origin, element):
    """Clicks the middle of `element` with the real pointer; `origin` is from page_origin."""
    click_at(display, *element_centre(driver, origin, element))


def click_text_end(driver, display, origin, element):
    """A real click just inside the end of the element's text; `origin` is from page_origin."""
    box = driver.execute_script(
        "const r = document.createRange(); r.selectNodeContents(arguments[0]);"
        " const b = r.getBoundingClientRect(); return [b.right, b.top + b.height / 2];", element)
    click_at(display, origin[0] + box[0] - 1, origin[1] + box[1])
