"""The page at rest does no work: after the states that were suspected of redrawing without end (a
dialog opened and closed, tags typed, Arabic with a theme switch) it settles, and WebDriver's own
screenshot of it returns."""
import struct
import time

from selenium.webdriver.common.keys import Keys

from support.ui_driver import SharedUiTest, page_screenshot

# Counts what makes the page draw again: its own frame requests, changes to the document, started
# transitions and animations, scrolling and resizing (each call answers the counts since the last),
# and the animations running now.
ACTIVITY = """
if (!window.__idleProbe) {
  const probe = window.__idleProbe = {frames: 0, mutations: 0, transitions: 0, animations: 0, scrolls: 0, resizes: 0};
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => { probe.frames++; return request(callback); };
  new MutationObserver((records) => { probe.mutations += records.length; })
    .observe(document, {subtree: true, childList: true, attributes: true, characterData: true});
  document.addEventListener('transitionrun', () => probe.transitions++, true);
  document.addEventListener('animationstart', () => probe.animations++, true);
  document.addEventListener('scroll', () => probe.scrolls++, true);
  window.addEventListener('resize', () => probe.resizes++, true);
}
const counts = {...window.__idleProbe};
for (const name of Object.keys(window.__idleProbe)) window.__idleProbe[name] = 0;
// A CSS animation or transition that never ends started before the counting did.
counts.running = document.getAnimations().filter((animation) => animation.playState === 'running').length;
return counts;
"""
QUIET_WINDOW_S = 1.0


class IdlePageTest(SharedUiTest):
    def activity_over_a_window(self):
        self.driver.execute_script(ACTIVITY)
        time.sleep(QUIET_WINDOW_S)
        return self.driver.execute_script(ACTIVITY)

    def assert_settles(self):
        seen = []

        def quiet():
            counts = self.activity_over_a_window()
            seen.append(counts)
            return not any(counts.values())
        self.assertTrue(self.wait_until(quiet, 15), f"the page keeps working: {seen[-3:]}")

    def assert_screenshot_returns(self):
        png = page_screenshot(self.driver)
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", png[16:24])
        view = self.driver.execute_script("return [innerWidth, innerHeight]")
        self.assertEqual([width, height], view)

    def dialog_opened_and_closed(self):
        self.css('[data-action="new-notebook"]').click()
        self.wait_css(".dialog input")
        self.keys(Keys.ESCAPE)
        self.wait_gone(".dialog-backdrop")
        self.new_notebook("idle")

    def tags_typed(self):
        self.new_note("alpha", "a tagged note")
        self.css('[data-action="add-tag"]').click()
        field = self.wait_css("[data-tag-input]")
        field.send_keys("projects")
        self.wait_css('.tag-choice[data-choice="create"]')
        field.send_keys(Keys.ENTER)
        self.wait_css(".tag-bar .tag-chip")
        field.send_keys(Keys.ESCAPE)
        self.wait_gone("[data-tag-input]")
        self.assertTrue(self.wait_until(lambda: any(t["name"] == "projects" for t in (self.stored("library.json") or {}).get("tags", [])), 15),
                        "the tag never reached library.json")

    def arabic_and_theme_switch(self):
        self.keys(Keys.F4)
        self.wait_css('[data-pref="language"] [data-value="ar"]').click()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "rtl"))
        for theme in ("light", "dark"):
            self.css(f'[data-pref="theme"] [data-value="{theme}"]').click()
            self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
                "return document.documentElement.classList.contains('dark')") == (theme == "dark")))
        self.assertTrue(self.wait_until(lambda: (self.stored("settings.json") or {}).get("app", {}).get("language") == "ar", 15),
                        self.stored("settings.json"))

    def test_the_page_rests_after_each_state(self):
        # In this order: the notebook the tags need, then the language the other steps' labels assume.
        for name, bring in [("a dialog opened and closed", self.dialog_opened_and_closed),
                            ("tags typed", self.tags_typed),
                            ("Arabic and a theme switch", self.arabic_and_theme_switch)]:
            with self.subTest(name):
                bring()
                self.assert_settles()
                self.assert_screenshot_returns()
