"""The edges of the navigation column and the AI chat, dragged with the real pointer (XTest) under a
window manager: at any zoom of the window, and in either direction of the language, the edge stays
under the pointer, and the width it comes to is the one kept."""
import json

from support import real_keys
from support.ui_driver import RealKeysTest, set_look

# Where an element lies in the window, in the window's pixels: [left, right, top, bottom]. WebKit
# gives an element's box in its own zoomed pixels, so the box is scaled by every zoom above it.
BOX = """
const e = document.querySelector(arguments[0]), r = e.getBoundingClientRect();
let zoom = 1;
for (let x = e; x; x = x.parentElement) zoom *= parseFloat(getComputedStyle(x).zoom) || 1;
return [r.left * zoom, r.right * zoom, r.top * zoom, r.bottom * zoom];"""


class PanelEdgesTest(RealKeysTest):
    def focus_app(self):
        super().focus_app()
        self.origin = real_keys.page_origin(self.driver, self.display, self.window)

    def box(self, selector):
        return self.driver.execute_script(BOX, selector)

    def set_zoom(self, percent):
        self.driver.execute_script("window.__tovrinData.update({appScale: arguments[0]})", percent)
        zoom = "" if percent == 100 else str(percent / 100)
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return document.documentElement.style.zoom") == zoom), f"the window is not zoomed to {percent}%")
        self.next_frames()

    def drag_edge(self, edge, by):
        """Drags the middle of `edge` sideways by `by` screen pixels with the real pointer; answers
        where on the screen the pointer let go."""
        left, right, top, bottom = self.box(edge)
        x = self.origin[0] + (left + right) / 2
        y = self.origin[1] + (top + bottom) / 2
        real_keys.move_to(self.display, x, y)
        real_keys.xdotool(self.display, "mousedown", "1")
        for step in range(1, 5):
            real_keys.move_to(self.display, x + by * step / 4, y)
        real_keys.xdotool(self.display, "mouseup", "1")
        return x + by

    def chat_width_kept(self):
        text = self.driver.execute_script("return localStorage.getItem('vestimor-storage')")
        return json.loads(text)["state"].get("aiChatPanelWidth") if text else None

    def test_an_edge_dragged_at_any_zoom_stays_under_the_pointer(self):
        self.press("ctrl+k")
        self.wait_css(".ai-panel")
        # The narrowest column leaves the chat room to grow at 150%.
        self.driver.execute_script("document.querySelector('[data-action=\"resize-navigation\"]').focus()")
        self.press("Home")
        self.assertTrue(self.wait_until(lambda: self.local("pemro.nav.width") == "56"), self.local("pemro.nav.width"))
        cases = [
            # panel, its edge, language, zoom, how far the pointer drags it
            (".ai-panel", '[data-action="resize-chat"]', "en", 100, -90),
            (".ai-panel", '[data-action="resize-chat"]', "en", 150, -90),
            (".ai-panel", '[data-action="resize-chat"]', "en", 150, 60),
            (".ai-panel", '[data-action="resize-chat"]', "ar", 150, 60),
            (".nav", '[data-action="resize-navigation"]', "en", 150, 60),
            (".nav", '[data-action="resize-navigation"]', "ar", 150, 60),
        ]
        for panel, edge, language, zoom, by in cases:
            with self.subTest(panel=panel, language=language, zoom=zoom, by=by):
                set_look(self.driver, language, "dark")
                self.set_zoom(zoom)
                let_go = self.drag_edge(edge, by)
                # The panel's side that carries the edge: the chat's start, the column's end.
                rtl = language == "ar"
                side = 1 if (panel == ".nav") != rtl else 0

                def edge_at():
                    return self.origin[0] + self.box(panel)[side]
                self.assertTrue(self.wait_until(lambda: abs(edge_at() - let_go) <= 4),
                                f"the edge is at {edge_at()}, the pointer let go at {let_go}")
                if panel == ".ai-panel":
                    width = self.driver.execute_script("return document.querySelector('.ai-panel').offsetWidth")
                    self.assertTrue(self.wait_until(lambda: self.chat_width_kept() == width),
                                    f"kept {self.chat_width_kept()}, shown {width}")
        self.set_zoom(100)
        # The keys move the chat's edge too: Home takes its narrowest.
        self.driver.execute_script("document.querySelector('[data-action=\"resize-chat\"]').focus()")
        self.press("Home")
        self.assertTrue(self.wait_until(lambda: self.chat_width_kept() == 240), self.chat_width_kept())


if __name__ == "__main__":
    import unittest
    unittest.main()
