"""What lies over the page in the real application: a modal dialog owns the keyboard and dims the page
the same way in both themes; the floating quick-notes panel reads clearly over a note."""
import base64
import os

from selenium.webdriver.common.keys import Keys

from support import harness
from support.ui_driver import SharedUiTest, page_screenshot, save_x_screens, set_look

SHOTS = os.environ.get("TOVRIN_SHOTS", "")
BACKDROP_ALPHA = """
const m = getComputedStyle(arguments[0]).backgroundColor.match(/rgba?\\(([^)]*)\\)/);
const parts = m ? m[1].split(",").map(Number) : [];
return {colour: getComputedStyle(arguments[0]).backgroundColor, alpha: parts.length === 4 ? parts[3] : 1};
"""

# How far the brightest and darkest tenth of an empty area's pixels lie apart, read from a screenshot.
INK_SPREAD = """
const [png, box, done] = arguments;
const image = new Image();
image.onload = () => {
  const canvas = document.createElement("canvas");
  canvas.width = image.width; canvas.height = image.height;
  const g = canvas.getContext("2d");
  g.drawImage(image, 0, 0);
  const scale = image.width / window.innerWidth;
  const d = g.getImageData(Math.round(box.x * scale), Math.round(box.y * scale), Math.round(box.w * scale), Math.round(box.h * scale)).data;
  const light = [];
  for (let i = 0; i < d.length; i += 4) light.push(0.2126 * d[i] + 0.7152 * d[i + 1] + 0.0722 * d[i + 2]);
  light.sort((a, b) => a - b);
  done(light[Math.floor(light.length * 0.99)] - light[Math.floor(light.length * 0.01)]);
};
image.src = "data:image/png;base64," + png;
"""
# Where each of a dialog's buttons lies, and whether a press at its middle reaches it.
BUTTONS_AT = """
return [...arguments[0].querySelectorAll('button')].map(b => {
  const r = b.getBoundingClientRect();
  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  return [b.textContent, Math.round(r.left), Math.round(r.top), !!hit && b.contains(hit)];
});"""
# A notice of two lines at the window's foot, as the notices host lays one out.
SHOW_NOTICE = """
const notice = document.createElement('div');
notice.className = 'toast warning';
notice.id = 'suite-notice';
notice.innerHTML = '<span class="toast-text"><strong>A notice at the foot of the window</strong>'
  + '<span class="toast-detail">It closes by itself after a while.</span></span>';
document.querySelector('.toasts').append(notice);"""
# The notices the stack shows, its height and the room dialogs keep for it, and whether a press in
# the middle of what shows of the stack reaches the newest notice.
NOTICES_SHOWN = """
const stack = document.querySelector('.toasts');
const r = stack.getBoundingClientRect();
const notices = [...stack.querySelectorAll('[data-notice]')];
const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
const room = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--notices-foot'));
return {shown: notices.filter(n => n.getClientRects().length).map(n => n.dataset.notice),
        height: Math.round(innerHeight - r.top), room,
        newestReached: !!hit && notices.at(-1).contains(hit)};"""
# Text behind the panel that still stands out by more than this competes with the panel's own.
FAINT = 30


class OverlaysTest(SharedUiTest):
    def setUp(self):
        self.assertTrue(self.wait_until(lambda: self.all('.app[data-hydrated="true"]'), 20), "the notes were never read")
        self.reset_look()

    def tearDown(self):
        self.driver.execute_script("document.getElementById('suite-notice')?.remove()")
        for _ in range(3):
            if not self.all(".dialog-backdrop"):
                break
            self.keys(Keys.ESCAPE)
        self.wait_gone(".dialog-backdrop")

    def shot(self, name):
        if SHOTS:
            self.driver.save_screenshot(os.path.join(SHOTS, f"polish2-{name}.png"))

    def pref(self, pref, value):
        self.keys(Keys.F4)
        self.wait_css(f'[data-pref="{pref}"] [data-value="{value}"]').click()
        self.wait_css(f'[data-pref="{pref}"] [data-value="{value}"][aria-checked="true"]')

    # Each modal as a user opens it.
    def open_search(self):
        self.chord(Keys.CONTROL, Keys.SHIFT, "f")
        return self.wait_css(".search-panel .search-input")

    def open_about(self):
        self.keys(Keys.F4)
        self.wait_css('[data-action="about"]').click()
        return self.wait_css(".dialog.about")

    def open_reminders(self):
        self.css('[data-nav="bell"]').click()
        return self.wait_css('[data-feature="reminders"]')

    def open_confirmation(self):
        self.css('[data-action="new-notebook"]').click()
        return self.wait_css(".dialog input")

    def modals(self):
        return [("search", self.open_search), ("about", self.open_about), ("reminders", self.open_reminders),
                ("confirmation", self.open_confirmation)]

    def titles_in_editor(self):
        return [f.get_attribute("value") for f in self.all("input.note-title")]

    def test_a_modal_owns_the_keyboard_until_escape(self):
        self.new_notebook("Desk")
        files = self.note_files()
        for name, open_modal in self.modals():
            with self.subTest(modal=name):
                open_modal()
                # Keys of the page behind: a new note, and the search over this modal.
                self.ctrl("n")
                self.chord(Keys.CONTROL, Keys.SHIFT, "f")
                self.assertFalse(self.wait_until(lambda: "Untitled" in self.titles_in_editor(), 1.5), "a new note was made behind the modal")
                self.assertEqual(len(self.all('[role="dialog"][aria-modal="true"]')), 1, "a second modal opened over the first")
                self.assertEqual(self.note_files(), files)
                self.keys(Keys.ESCAPE)
                self.wait_gone(".dialog-backdrop")
        # With the modal gone the same key acts on the page again.
        self.ctrl("n")
        self.assertTrue(self.wait_until(lambda: "Untitled" in self.titles_in_editor(), 10), self.titles_in_editor())

    def test_the_floating_quick_notes_panel_reads_clearly_and_says_it_is_empty_once(self):
        self.keys(Keys.F4)
        self.wait_css('[data-quick-pref="placement"] [data-value="floating"]').click()
        for language, theme in (("en", "dark"), ("ar", "light")):
            with self.subTest(language=language):
                self.pref("language", language)
                self.pref("theme", theme)
                self.css('[data-nav="quick"]').click()
                dock = self.wait_css('.panel-dock[data-dock="floating"]')
                hints = [h for h in self.all(".quick-notes .empty-hint") if h.is_displayed()]
                self.assertEqual(len(hints), 1, [self.text(h) for h in hints])
                self.assertTrue(self.all(".quick-main .empty-hint"), "the empty state is not where the note would be")
                # The hint points at the "+" of the panel's header.
                self.assertIn("+", self.text(hints[0]))
                self.assertTrue(self.all('.dock-header [data-action="new-quick-note"]'))
                look = self.driver.execute_script(
                    "const d = arguments[0]; const s = getComputedStyle(d);"
                    "return {opacity: [d, ...d.querySelectorAll('*')].map((e) => Number(getComputedStyle(e).opacity)).filter((o) => o < 1 && o > 0).length,"
                    " translucent: !/^rgb\\(/.test(s.backgroundColor)};", dock)
                # This web view draws no backdrop blur: the panel is opaque and never fades its text.
                self.assertFalse(look["translucent"], look)
                self.assertEqual(look["opacity"], 0, look)
                # The list's side is empty: whatever is drawn there is the page behind, and it must stay faint.
                box = self.driver.execute_script(
                    "const r = document.querySelector('.quick-list').getBoundingClientRect();"
                    "return {x: r.x + 8, y: r.y + 8, w: r.width - 16, h: r.height - 16};")
                png = base64.b64encode(page_screenshot(self.driver)).decode()
                spread = self.driver.execute_async_script(INK_SPREAD, png, box)
                self.assertLess(spread, FAINT, "the page behind shows through the panel")
                self.shot(f"quick-empty-{theme}-{language}")
                self.css(".panel-dock [data-action='close-dock']").click()
                self.wait_gone(".panel-dock")
        self.css('[data-nav="quick"]').click()
        self.wait_css('.dock-header [data-action="new-quick-note"]').click()
        self.wait_css("textarea.quick-editor").send_keys("milk and eggs")
        self.assertTrue(self.wait_until(lambda: not self.all(".quick-notes .empty-hint")), "the empty state stayed beside a note")
        self.assertTrue(self.wait_until(lambda: any("milk and eggs" in t for t in self.quick_note_texts())))
        self.shot("quick-note-light-ar")
        self.css(".panel-dock [data-action='close-dock']").click()
        self.wait_gone(".panel-dock")

    def test_every_modal_dims_the_page_with_one_scrim_in_each_theme(self):
        for language, theme in (("en", "dark"), ("ar", "light")):
            self.pref("language", language)
            self.pref("theme", theme)
            seen = {}
            for name, open_modal in self.modals():
                with self.subTest(theme=theme, modal=name):
                    open_modal()
                    backdrop = self.wait_css(".dialog-backdrop")
                    seen[name] = self.driver.execute_script(BACKDROP_ALPHA, backdrop)
                    # Plainly dimmed: at least as dark as half-black over the page.
                    self.assertGreaterEqual(seen[name]["alpha"], 0.45, seen[name])
                    self.shot(f"{name}-{theme}-{language}")
                    self.keys(Keys.ESCAPE)
                    self.wait_gone(".dialog-backdrop")
            self.assertEqual(len({s["colour"] for s in seen.values()}), 1, seen)

    def dialogs_in_each_look(self):
        """Opens the Reminders dialog and the new-notebook prompt in English/dark and Arabic/light; gives
        each with where its buttons lie, every one of them pressable."""
        for language, theme in (("en", "dark"), ("ar", "light")):
            set_look(self.driver, language, theme)
            for name, open_modal in (("reminders", self.open_reminders), ("confirmation", self.open_confirmation)):
                open_modal()
                dialog = self.wait_css(".dialog-backdrop .dialog")
                self.next_frames()
                before = self.driver.execute_script(BUTTONS_AT, dialog)
                self.assertTrue(before and all(b[3] for b in before), (name, language, before))
                yield name, language, dialog, before

    def test_a_notice_coming_and_going_neither_moves_nor_covers_a_dialogs_buttons(self):
        for name, language, dialog, before in self.dialogs_in_each_look():
            self.driver.execute_script(SHOW_NOTICE)
            self.next_frames()
            self.assertEqual(self.driver.execute_script(BUTTONS_AT, dialog), before,
                             f"the notice moved or covered a button of {name} in {language}")
            if name == "reminders":
                save_x_screens(self.driver, "overlays-notice-over-dialog")
            self.driver.execute_script("document.getElementById('suite-notice').remove()")
            self.next_frames()
            self.assertEqual(self.driver.execute_script(BUTTONS_AT, dialog), before,
                             f"the notice's going moved a button of {name} in {language}")
            self.keys(Keys.ESCAPE)
            self.wait_gone(".dialog-backdrop")

    def test_several_notices_under_a_dialog_keep_to_the_room_it_leaves_them(self):
        # Four notices at once, as a start that found damaged and shared files raises them; errors, so
        # that none goes by itself while the suite looks.
        raised = [("noticeFileDamagedTitle", "noticeFileDamagedText", {"file": "library.json"}),
                  ("noticeSharedFilesTitle", "noticeSharedFilesText", {"titles": "Plan, Plan"}),
                  ("noticeReconnectedTitle", "noticeReconnected", {"count": 2}),
                  ("noticeLibraryRestoredTitle", "noticeLibraryRestoredText", {"count": 3})]
        for name, language, dialog, before in self.dialogs_in_each_look():
            for title, text, params in raised:
                answer = harness.run_async(self.driver, "window.__tovrinData.raiseNotice({kind: 'error', title: args[0], "
                                           "text: args[1], params: args[2]});", title, text, params)
                self.assertNotIn("error", answer)
            self.assertTrue(self.wait_until(lambda: len(self.all(".toasts [data-notice]")) == len(raised), 10),
                            "the notices never showed")
            self.next_frames()
            self.assertEqual(self.driver.execute_script(BUTTONS_AT, dialog), before,
                             f"the notices covered a button of {name} in {language}")
            stack = self.driver.execute_script(NOTICES_SHOWN)
            self.assertLessEqual(stack["height"], stack["room"], (name, language, stack))
            self.assertEqual(stack["shown"], ["noticeLibraryRestoredTitle"], (name, language, stack))
            self.assertTrue(stack["newestReached"], (name, language, stack))
            if name == "reminders":
                save_x_screens(self.driver, "overlays-notices-under-dialog")
            self.keys(Keys.ESCAPE)
            self.wait_gone(".dialog-backdrop")
            self.next_frames()
            # With the dialog gone every notice shows again, and each goes with a press of its ×.
            self.assertEqual(self.driver.execute_script(NOTICES_SHOWN)["shown"], [r[0] for r in raised])
            for title, _text, _params in raised:
                self.css(f'.toasts [data-notice="{title}"] .icon-button').click()
            self.assertTrue(self.wait_until(lambda: not self.all(".toasts [data-notice]"), 10), "the notices stayed")
