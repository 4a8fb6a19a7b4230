"""The mouse as a person moves it, through XTest (xdotool), for the window suites; and where a
point of the page is on the X screen, so the pointer can be sent onto an element."""
import subprocess
import time

# Records the last real pointer position the page saw, in the page's own coordinates.
WATCH_POINTER = """
if (!window.__tovrinPointer) {
  window.__tovrinPointer = {};
  addEventListener('mousemove', (e) => { window.__tovrinPointer = {x: e.clientX, y: e.clientY}; }, true);
}
window.__tovrinPointer = {};
"""


class Pointer:
    def __init__(self, env):
        self.env = env

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True, timeout=10)

    def move(self, x, y):
        self.xdotool("mousemove", int(x), int(y))

    def glide(self, from_xy, to_xy, steps=12, pause=0.02):
        """Moves in steps, so the page sees a path and not a jump."""
        (x0, y0), (x1, y1) = from_xy, to_xy
        for step in range(1, steps + 1):
            self.move(x0 + (x1 - x0) * step / steps, y0 + (y1 - y0) * step / steps)
            time.sleep(pause)

    def page_origin(self, driver, wait_until):
        """Where the page's (0, 0) is on the screen: the pointer is moved near the screen's middle and
        the page says where it saw it. The window manager may still be placing the window, so the
        answer counts once two points in a row give the same origin."""
        width, height = self.screen_size()
        last = None
        for attempt in range(60):
            x, y = width // 2 + attempt % 2 * 20, height // 2
            driver.execute_script(WATCH_POINTER)
            self.move(x, y)
            if not wait_until(lambda: driver.execute_script("return window.__tovrinPointer.x !== undefined"), 2):
                continue
            at = driver.execute_script("return window.__tovrinPointer")
            origin = (x - at["x"], y - at["y"])
            if origin == last:
                return origin
            last = origin
        raise AssertionError("the page never saw the pointer at a steady place: is the window under the screen's middle?")

    def screen_size(self):
        out = subprocess.run(["xdotool", "getdisplaygeometry"], env=self.env, capture_output=True, text=True,
                             check=True, timeout=10).stdout.split()
        return int(out[0]), int(out[1])


def centre(element, origin):
    """The screen point at the middle of a page element, given the page's origin on the screen."""
    rect = element.rect
    return origin[0] + rect["x"] + rect["width"] / 2, origin[1] + rect["y"] + rect["height"] / 2
