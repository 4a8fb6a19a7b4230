"""The actions of the shortcut catalogue that have a screen of their own, driven with real X key
presses (XTest) under a window manager, as a person's keyboard sends them: the command palette and
the key that runs its last item again. Each case checks the screen and what is stored: the note
files and the web view's local storage."""
import os
import re

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from support import real_clipboard, real_keys
from support.ui_driver import RealKeysTest, save_x_screen


class PaletteTest(RealKeysTest):
    def palette_rows(self):
        return [(r.get_attribute("data-item"), self.text(r)) for r in self.all(".palette .palette-item")]

    def open_palette(self):
        self.press("ctrl+p")
        self.wait_css(".palette .palette-input")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('palette-input')")),
                        "the palette's field has no keyboard")

    def test_the_palette_runs_an_action_on_the_note_and_alt_r_runs_it_again(self):
        path = self.note_with_lines("chores", "groceries", "milk", "eggs")
        self.open_palette()
        rows = dict(self.palette_rows())
        # Every action that can run is listed with its keys, and so is every note by title.
        self.assertIn("BoldCtrl+B", rows.get("bold", ""))
        self.assertIn("Go to line", " ".join(rows.values()))
        self.assertNotIn("palette", rows)
        self.assertTrue(any(i.startswith("note:") and "groceries" in label for i, label in rows.items()), rows)
        save_x_screen("palette-en.png")

        self.type("heading 2")
        self.assertTrue(self.wait_until(lambda: (self.palette_rows() or [(None,)])[0][0] == "heading2"), self.palette_rows())
        self.press("Return")
        self.wait_gone(".palette")
        # The action reached the line the caret was on when the palette opened.
        self.wait_file(lambda p, text: p == path and re.search(r"<p[^>]*>milk</p><h2[^>]*>eggs</h2>", text))
        self.assertEqual(self.local_json("cmd-palette-recent"), ["heading2"])
        self.assertTrue(self.focused("e.classList.contains('be-editor')"), "the note lost the keyboard")

        # Alt+R runs the palette's last action again, where the caret is now.
        self.press("ctrl+Home")
        self.press("alt+r")
        self.wait_file(lambda p, text: p == path and re.search(r"<h2[^>]*>milk</h2><h2[^>]*>eggs</h2>", text))

        # Escape leaves the palette without running anything; the keyboard goes back to the note.
        self.open_palette()
        self.type("bold")
        self.press("Escape")
        self.wait_gone(".palette")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('be-editor')")))
        self.press("End")
        self.type("!")
        self.wait_file(lambda p, text: p == path and re.search(r"<h2[^>]*>milk!</h2>", text))
        self.assertEqual(self.local_json("cmd-palette-recent"), ["heading2"])

    def test_the_palette_opens_a_note_by_title_and_keeps_it_among_the_recent_items(self):
        self.note_with_lines("trips", "lisbon", "trams")
        self.new_note("porto", "bridges")
        self.wait_file(lambda p, text: p.endswith("/porto.md") and "bridges" in text)
        self.open_palette()
        self.type("lisb")
        self.assertTrue(self.wait_until(lambda: [i for i, _ in self.palette_rows()][:1] and
                                        self.palette_rows()[0][0].startswith("note:")), self.palette_rows())
        self.press("Return")
        self.assertTrue(self.wait_until(lambda: self.text(self.css('[role="tab"][aria-selected="true"]')) == "lisbon"))
        recent = self.local_json("cmd-palette-recent")
        self.assertEqual(len(recent), 1)
        self.assertTrue(recent[0].startswith("note:"), recent)

        # Opened again, the palette lists the note first; the theme toggled from it is kept in settings.json.
        self.open_palette()
        self.assertEqual(self.palette_rows()[0][0], recent[0])
        self.type("dark theme")
        self.assertTrue(self.wait_until(lambda: (self.palette_rows() or [(None,)])[0][0] == "toggle-theme"))
        self.press("Return")
        self.wait_setting(lambda s: s["app"]["theme"], "light")
        self.assertEqual(self.local_json("cmd-palette-recent"), ["toggle-theme", recent[0]])
        # Alt+R away from any note toggles the theme back.
        self.press("alt+r")
        self.wait_setting(lambda s: s["app"]["theme"], "dark")

    def test_the_palette_in_arabic(self):
        self.note_with_lines("كتب", "notes", "one")
        self.driver.execute_script("window.__tovrinData.update({language: 'ar'})")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "rtl"))
        self.focus_end_of_note()
        self.open_palette()
        self.assertEqual(self.css(".palette-input").get_attribute("placeholder"), "اكتب إجراءً أو عنوان ملاحظة…")
        bold = self.css('.palette-item[data-item="bold"]')
        self.assertEqual(self.text(bold.find_element(By.CSS_SELECTOR, ".palette-keys")), "Ctrl+B")
        save_x_screen("palette-ar.png")
        self.press("Escape")
        self.wait_gone(".palette")


class GoToLineTest(RealKeysTest):
    def test_ctrl_g_puts_the_caret_on_the_line_typed(self):
        lines = [f"row {n}" for n in range(1, 41)]
        path = self.note_with_lines("grid", "rows", *lines)
        self.press("ctrl+g")
        field = self.wait_css(".dialog input")
        # It offers the line the caret is on, and says how many lines there are.
        self.assertEqual(field.get_attribute("value"), "40")
        self.assertEqual(self.text(self.css(".dialog .field-label")), "Line number, 1 to 40")
        save_x_screen("go-to-line-en.png")
        self.press("ctrl+a")
        self.type("12\n")
        self.wait_gone(".dialog")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('be-editor')")))
        self.type(">")
        self.wait_file(lambda p, text: p == path and re.search(r"<p[^>]*>row 11</p><p[^>]*>&gt;row 12</p>", text))

        # A line the note does not have moves nothing and says why.
        self.press("ctrl+g")
        self.wait_css(".dialog input")
        self.press("ctrl+a")
        self.type("41\n")
        self.assertTrue(self.wait_until(lambda: "Type a line number from 1 to 40." in
                                        [self.text(t) for t in self.all(".toast-text")]))
        self.type("<")
        self.wait_file(lambda p, text: p == path and re.search(r"<p[^>]*>&gt;&lt;row 12</p>", text))


# The number drawn before a block, as the page's counters give it: the block's place among the
# numbered blocks, or None when no number is drawn.
LINE_NUMBER = """
const block = arguments[0];
if (!block.closest('.line-numbers') || getComputedStyle(block, '::after').content === 'none') return null;
return Array.from(document.querySelectorAll('.line-numbers .be-editor > .be-block:not(.be-video)')).indexOf(block) + 1;
"""


class LineNumbersTest(RealKeysTest):
    def numbers(self):
        return [self.driver.execute_script(LINE_NUMBER, b) for b in self.all(".note-document .be-editor > .be-block")]

    def test_lines_are_numbered_as_links_count_them_and_the_choice_is_kept(self):
        self.note_with_lines("recipes", "bread", "flour", "water", "salt")
        # Shown by default, one number per line from 1, as "[bread#3]" counts them.
        self.assertEqual(self.numbers(), [1, 2, 3])
        self.press("Return")
        self.type("see [bread#3]")
        self.assertTrue(self.wait_until(lambda: self.numbers() == [1, 2, 3, 4]))
        save_x_screen("line-numbers-en.png")
        link = self.wait_css(".be-line-link")
        ActionChains(self.driver).key_down(Keys.CONTROL).click(link).key_up(Keys.CONTROL).perform()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const s = getSelection().anchorNode; const b = s && (s.nodeType === 1 ? s : s.parentElement).closest('.be-block');"
            "return b && b.textContent === 'salt'")), "the link did not lead to the line numbered 3")

        # The palette's "Toggle line numbers" hides them, and settings.json keeps the choice.
        self.run_from_palette("line numbers", "toggle-line-numbers")
        self.assertTrue(self.wait_until(lambda: self.numbers() == [None] * 4), self.numbers())
        self.wait_setting(lambda s: s["app"]["showLineNumbers"], False)
        self.restart()
        self.wait_css('.note-body[data-ready="true"] .be-editor')
        self.assertEqual(self.numbers(), [None] * 4)
        self.focus_end_of_note()
        self.run_from_palette("line numbers", "toggle-line-numbers")
        self.assertTrue(self.wait_until(lambda: self.numbers() == [1, 2, 3, 4]))
        self.wait_setting(lambda s: s["app"]["showLineNumbers"], True)

    def test_line_numbers_in_arabic_stay_on_the_leading_side(self):
        self.note_with_lines("وصفات", "خبز", "دقيق", "ماء", "ملح")
        self.driver.execute_script("window.__tovrinData.update({language: 'ar'})")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "rtl"))
        block = self.all(".note-document .be-editor > .be-block")[1]
        sides = self.driver.execute_script(
            "const b = arguments[0].getBoundingClientRect(); const s = getComputedStyle(arguments[0], '::after');"
            "return [s.right, s.left, b.right];", block)
        self.assertEqual(sides[0], "-48px", sides)
        self.assertEqual(self.numbers(), [1, 2, 3], [self.text(b) for b in self.all(".note-document .be-editor > *")])
        save_x_screen("line-numbers-ar.png")


# The places each word mark paints, by the words it looks for.
PAINTED = """
const found = {};
for (const [name, highlight] of CSS.highlights) {
  if (!name.includes('be-word-mark')) continue;
  const words = Array.from(highlight, r => r.toString());
  if (words.length) found[words[0].toLowerCase()] = words.length;
}
return found;
"""


class WordMarksTest(RealKeysTest):
    def note_id(self):
        return self.css(".editor-frame").get_attribute("data-note-id")

    def painted(self):
        return self.driver.execute_script(PAINTED)

    def test_ctrl_m_marks_words_wherever_they_are_without_touching_the_note(self):
        path = self.note_with_lines("pets", "pets", "a cat sat", "cats and a cat")
        before = self.read(path)
        # The caret on "cat" of the first line: the dialog starts with that word.
        self.press("ctrl+Home", "Right", "Right", "Right")
        self.press("ctrl+m")
        field = self.wait_css(".mark-dialog .mark-find")
        self.assertEqual(field.get_attribute("value"), "cat")
        self.css('.mark-dialog [data-option="wholeWord"]').click()
        self.css('.mark-dialog [data-colour="#86efac"]').click()
        field.click()
        self.press("Return")
        self.wait_css('.mark-dialog .mark-row[data-mark="cat"]')
        save_x_screen("word-marks-dialog-en.png")
        self.press("Escape")
        self.wait_gone(".mark-dialog")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('be-editor')")))
        # Whole words only: not the "cat" of "cats".
        self.assertTrue(self.wait_until(lambda: self.painted() == {"cat": 2}), self.painted())
        marks = self.local_json(f"pemro.block-dialog-marks.{self.note_id()}")
        self.assertEqual([(m["find"], m["wholeWord"], m["color"], m["mode"], m["colorMode"]) for m in marks],
                         [("cat", True, "#86efac", "highlight", "color")])
        self.assertEqual(self.local("pemro.block-dialog-mark-color"), "#86efac")
        save_x_screen("word-marks-en.png")

        # Typed words are marked as they come; the note's file never holds a mark.
        self.press("ctrl+End", "Return")
        self.type("one more cat")
        self.assertTrue(self.wait_until(lambda: self.painted() == {"cat": 3}), self.painted())
        self.wait_file(lambda p, text: p == path and "one more cat" in text)
        self.assertNotIn("86efac", self.read(path))
        self.assertTrue(self.read(path).startswith(before[:before.rindex("</p>")]))

        # "Mark word under cursor", from the palette, marks "sat" in the look used last; again, unmarks it.
        self.press("ctrl+Home", "End")
        for expected in ({"cat": 3, "sat": 1}, {"cat": 3}):
            self.press("ctrl+p")
            self.wait_css(".palette .palette-input")
            self.type("mark word")
            self.assertTrue(self.wait_until(lambda: self.all('.palette-item[data-item="quick-mark"]')))
            self.press("Return")
            self.assertTrue(self.wait_until(lambda: self.painted() == expected), self.painted())

        # The marks are the note's: there after a restart.
        self.restart()
        self.wait_css('.note-body[data-ready="true"] .be-editor')
        self.assertTrue(self.wait_until(lambda: self.painted() == {"cat": 3}), self.painted())

    def test_marks_in_arabic(self):
        self.note_with_lines("حيوانات", "قطط", "قط صغير", "قطة و قط")
        self.driver.execute_script("window.__tovrinData.update({language: 'ar'})")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.documentElement.dir") == "rtl"))
        self.focus_end_of_note()
        self.press("ctrl+m")
        field = self.wait_css(".mark-dialog .mark-find")
        self.press("ctrl+a")
        field.send_keys("قط")
        self.css('.mark-dialog [data-option="wholeWord"]').click()
        self.css('.mark-dialog [data-mode="textColor"]').click()
        self.css('.mark-dialog [data-colour="#f87171"]').click()
        field.click()
        self.press("Return")
        self.wait_css('.mark-dialog .mark-row')
        self.assertEqual(self.text(self.css(".mark-dialog .dialog-title")), "تمييز كلمات")
        save_x_screen("word-marks-dialog-ar.png")
        self.press("Escape")
        self.assertTrue(self.wait_until(lambda: self.painted() == {"قط": 2}), self.painted())
        save_x_screen("word-marks-ar.png")


class QuickDraftsTest(RealKeysTest):
    def quick_store(self):
        return self.local_json("pemro-quick-notes-v1")["state"]

    def quick_row(self, text):
        found = self.wait_until(lambda: [r for r in self.all(".quick-list .note-row")
                                         if self.text(r.find_element(By.CSS_SELECTOR, ".note-row-title")) == text])
        self.assertTrue(found, f"no quick note {text}: {[self.text(r) for r in self.all('.quick-list .note-row')]}")
        return found[0]

    def quick_file(self, quick_id):
        path = os.path.join(self.notes_root(), ".quick-notes", f"{quick_id}.md")
        return open(path, encoding="utf-8").read() if os.path.exists(path) else None

    def tab(self, name):
        self.css(f'[data-quick-tab="{name}"]').click()
        self.assertTrue(self.wait_until(lambda: self.css(f'[data-quick-tab="{name}"]').get_attribute("aria-selected") == "true"))

    def test_drafts_are_finished_duplicated_archived_and_restored_with_their_files(self):
        self.new_quick_note("buy milk")
        self.css('[data-action="new-quick-note"]').click()
        self.wait_css("textarea.quick-editor:focus").send_keys("call mom")
        self.assertTrue(self.wait_until(lambda: any("call mom" in t for t in self.quick_note_texts())))
        milk = self.quick_row("buy milk").get_attribute("data-quick-id")
        mom = self.quick_row("call mom").get_attribute("data-quick-id")
        self.press("Escape")
        self.wait_gone('[data-panel="quick"]')

        # Ctrl+Shift+D opens the quick notes on their drafts, from anywhere.
        self.press("ctrl+shift+d")
        self.assertTrue(self.wait_until(lambda: self.all('[data-quick-tab="drafts"][aria-selected="true"]')))
        self.assertEqual(sorted(self.text(r) for r in self.all(".quick-list .note-row .note-row-title")), ["buy milk", "call mom"])

        # Finished, a quick note leaves the drafts; the library keeps it as finished.
        self.quick_row("buy milk").click()
        self.css('[data-action="finish-quick-note"]').click()
        self.assertTrue(self.wait_until(lambda: [self.text(r) for r in self.all(".quick-list .note-row .note-row-title")] == ["call mom"]))
        self.assertEqual({q["id"]: q["finalized"] for q in self.quick_store()["items"]}, {milk: True, mom: False})
        self.assertTrue(self.wait_until(lambda: {q["id"]: q["finalized"] for q in (self.stored("library.json") or {})
                                                 .get("quickNotes", {}).get("items", [])} == {milk: True, mom: False}, 15))
        save_x_screen("quick-drafts-en.png")

        # A duplicate is a new draft with a file of its own.
        self.quick_row("call mom").click()
        self.css('[data-action="duplicate-quick-note"]').click()
        self.assertTrue(self.wait_until(lambda: len(self.quick_store()["items"]) == 3))
        copy = [q["id"] for q in self.quick_store()["items"] if q["id"] not in (milk, mom)][0]
        self.assertTrue(self.wait_until(lambda: "call mom" in (self.quick_file(copy) or "")), self.quick_file(copy))

        # Archived with its text, the file stays; restored, the quick note has its text again.
        self.tab("all")
        self.quick_row("buy milk").click()
        self.css('[data-action="archive-quick-note"]').click()
        self.assertTrue(self.wait_until(lambda: [q["id"] for q in self.quick_store()["archivedItems"]] == [milk]))
        self.assertIn("buy milk", self.quick_file(milk))
        self.tab("archived")
        self.assertEqual(self.text(self.css('[data-quick-tab="archived"]')), "Archived (1)")
        row = self.wait_css(f'.quick-archived[data-quick-id="{milk}"]')
        self.assertEqual(self.text(row.find_element(By.CSS_SELECTOR, ".note-row-title")), "buy milk")
        save_x_screen("quick-archived-en.png")
        row.find_element(By.CSS_SELECTOR, '[data-action="restore-quick-note"]').click()
        self.assertTrue(self.wait_until(lambda: not self.quick_store()["archivedItems"]))
        self.tab("all")
        self.quick_row("buy milk").click()
        self.assertTrue(self.wait_until(lambda: self.css("textarea.quick-editor").get_attribute("value") == "buy milk"))

        # A duplicate archived and deleted for good takes its file along.
        self.wait_css(f'.quick-list .note-row[data-quick-id="{copy}"]').click()
        self.css('[data-action="archive-quick-note"]').click()
        self.tab("archived")
        self.wait_css(f'.quick-archived[data-quick-id="{copy}"] [data-action="delete-archived-quick-note"]').click()
        self.assertTrue(self.wait_until(lambda: self.quick_file(copy) is None and not self.quick_store()["archivedItems"]))

    def test_quick_notes_show_their_texts_after_a_restart(self):
        self.new_quick_note("kept across starts")
        quick_id = self.all(".quick-list .note-row")[0].get_attribute("data-quick-id")
        self.restart()
        self.press("ctrl+q")
        self.wait_css('[data-panel="quick"]')
        self.quick_row("kept across starts").click()
        self.assertTrue(self.wait_until(lambda: (self.all("textarea.quick-editor") or [None])[0] is not None and
                                        self.css("textarea.quick-editor").get_attribute("value") == "kept across starts"))
        self.assertEqual(self.quick_file(quick_id), "<p>kept across starts</p>")

    def test_the_drafts_in_arabic(self):
        self.new_quick_note("draft one")
        self.driver.execute_script("window.__tovrinData.update({language: 'ar'})")
        self.press("ctrl+shift+d")
        self.assertTrue(self.wait_until(lambda: self.text(self.css('[data-quick-tab="drafts"]')) == "المسودات (1)"))
        save_x_screen("quick-drafts-ar.png")


class CopyLineLinkTest(RealKeysTest):
    def test_a_lines_link_is_copied_from_its_menu_and_leads_back_to_it(self):
        self.note_with_lines("travel", "trip plan", "book flights", "pack the bags", "lock the door")
        window = real_keys.focus_window(self.display, "Tovrin")
        origin = real_keys.page_origin(self.driver, self.display, window)
        # A right click on the second line, with the real pointer, opens the text's menu.
        line = self.all(".note-document .be-editor > .be-block")[1]
        box = self.driver.execute_script("const r = arguments[0].getBoundingClientRect(); return [r.left, r.top, r.height];", line)
        real_keys.xdotool(self.display, "mousemove", "--sync", str(int(origin[0] + box[0] + 20)),
                          str(int(origin[1] + box[1] + box[2] / 2)), "click", "3")
        items = self.wait_until(lambda: [i for i in self.all(".menu .menu-item") if self.text(i) == "Copy link to this line"])
        self.assertTrue(items, [self.text(i) for i in self.all(".menu .menu-item")])
        items[0].click()
        env = {**os.environ, "DISPLAY": self.display}
        self.assertTrue(self.wait_until(lambda: real_clipboard.contents(env, "UTF8_STRING") == "[trip plan#2]".encode()),
                        real_clipboard.contents(env, "UTF8_STRING"))
        # The page keeps the link once the clipboard has answered, which can be after xclip sees it.
        kept = self.wait_until(lambda: self.local_json("pemro.lastCopiedParagraphLink.v1"))
        self.assertTrue(kept, "the copied link was not kept")
        self.assertEqual({k: kept[k] for k in ("address", "noteTitle", "line", "lineText")},
                         {"address": "[trip plan#2]", "noteTitle": "trip plan", "line": 2, "lineText": "pack the bags"})
        self.assertTrue(kept["href"].startswith("pemro://note/"))

        # Pasted into another note, it leads back to the line.
        self.new_note("notes", "x")
        path = self.wait_file(lambda p, text: p.endswith("/notes.md"))
        self.focus_end_of_note()
        self.press("ctrl+v")
        self.wait_file(lambda p, text: p == path and "[trip plan#2]" in text, 15)
        link = self.wait_css(".be-line-link")
        ActionChains(self.driver).key_down(Keys.CONTROL).click(link).key_up(Keys.CONTROL).perform()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const s = getSelection().anchorNode; const b = s && (s.nodeType === 1 ? s : s.parentElement).closest('.be-block');"
            "return b && b.textContent === 'pack the bags'")), "the link did not lead back to its line")
