"""The note editor in the real application: its sandbox page under Xvfb through WebDriver,
with WebKit's own HTML parser for the checks that depend on it."""
import os
import unittest

from selenium.webdriver.common.keys import Keys

from support import harness
from support.harness import By, run_async


class EditorSandboxTest(unittest.TestCase):
    """One run of the application serves every case; each case starts from its own document."""

    @classmethod
    def setUpClass(cls):
        if not harness.BINARY or not os.path.exists(harness.BINARY):
            raise unittest.SkipTest("TOVRIN_BINARY does not name the built application")
        harness.start_display()
        cls.home = harness.ScratchHome()
        cls.driver = harness.start_app(cls.home)
        cls.driver.get(harness.SANDBOX_URL)

    @classmethod
    def tearDownClass(cls):
        try:
            harness.quit_app(cls.driver)
        finally:
            cls.home.remove()
            harness.stop_display()

    def setUp(self):
        self.wait_until(lambda: self.driver.execute_script("return !!window.__noteEditor"))

    def wait_until(self, predicate, timeout=10):
        return harness.wait_until(predicate, timeout, interval=0.05)

    def file_text_shown(self):
        return self.driver.find_element(By.ID, "note-file-text").text

    def editor_text(self):
        return self.driver.execute_script("return window.__noteEditor.getText()")

    def press(self, command):
        self.driver.find_element(By.CSS_SELECTOR, f'[data-command="{command}"]').click()

    def test_typing_heading_list_undo_redo_reaches_the_saved_file(self):
        self.press("clear")
        editor = self.driver.find_element(By.CSS_SELECTOR, ".be-editor")
        editor.click()
        editor.send_keys("Plan")
        self.press("heading:1")
        editor.send_keys(Keys.END, Keys.ENTER, "- ", "milk")
        full = '<h1 data-pemro-block-id="1">Plan</h1><ul><li data-pemro-block-id="2">milk</li></ul>'
        self.assertEqual(self.editor_text(), full)
        editor.send_keys(Keys.CONTROL, "z")
        undone = '<h1 data-pemro-block-id="1">Plan</h1><ul><li data-pemro-block-id="2"></li></ul>'
        self.assertEqual(self.editor_text(), undone)
        self.assertEqual(self.wait_until(lambda: self.file_text_shown() == undone and undone), undone)
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, ".be-bullet").text, "")
        editor.send_keys(Keys.CONTROL, "y")
        self.assertEqual(self.editor_text(), full)
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, "h1.be-heading").text, "Plan")
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, ".be-bullet").text, "milk")
        self.assertEqual(self.wait_until(lambda: self.file_text_shown() == full and full), full)
        # The text the editor hands to a save arrives in the note file unchanged.
        notes = os.path.join(self.home.path, "Documents", "Tovrin")
        path = os.path.join(notes, "Notebook", "Section", "2026-01-02", "Plan.md")
        answer = run_async(self.driver, """
            return await window.__TOVRIN__.invoke('save_note', {path: args[0], content: window.__noteEditor.getText()});""",
                           path)
        self.assertEqual(answer, {"ok": None})
        with open(path, encoding="utf-8") as saved:
            self.assertEqual(saved.read(), full)

    def type_into_cleared_editor(self, *keys):
        self.press("clear")
        editor = self.driver.find_element(By.CSS_SELECTOR, ".be-editor")
        editor.click()
        if keys:
            editor.send_keys(*keys)
        return editor

    def test_typing_shortcuts_and_markers(self):
        cases = [
            ("heading shortcut", ("Title", Keys.CONTROL + Keys.ALT + "2"), '<h2 data-pemro-block-id="1">Title</h2>'),
            ("markdown heading", ("### x",), '<h3 data-pemro-block-id="1">x</h3>'),
            ("ordered list with its start", ("3. c", Keys.ENTER, "d"),
             '<ol start="3"><li data-pemro-block-id="1" data-pemro-list-start="3">c</li><li data-pemro-block-id="2">d</li></ol>'),
            ("task and indent", ("[] a", Keys.ENTER, Keys.TAB, "b"),
             '<ul data-type="taskList"><li data-pemro-block-id="1" data-type="taskItem" data-checked="false"><p>a</p>'
             '<ul data-type="taskList"><li data-pemro-block-id="2" data-indent="1" data-type="taskItem" data-checked="false">'
             '<p>b</p></li></ul></li></ul>'),
            ("empty item leaves the list", ("- a", Keys.ENTER, Keys.ENTER, "p"),
             '<ul><li data-pemro-block-id="1">a</li></ul><p data-pemro-block-id="2">p</p>'),
            # Each chord ends its own send_keys call: WebKit's driver keeps modifiers down within a call.
            ("bold and soft break", ("press:mark:bold", "B", "press:mark:bold", "n", (Keys.SHIFT, Keys.ENTER), "x"),
             '<p data-pemro-block-id="1"><strong>B</strong>n<br data-pemro-soft-break="true">x</p>'),
            ("quote and code", ("> q", Keys.ENTER, Keys.ENTER, "```", "a", Keys.ENTER, "b"),
             '<blockquote><p data-pemro-block-id="1">q</p></blockquote><pre data-pemro-block-id="2"><code>a\nb</code></pre>'),
        ]
        for name, keys, expected in cases:
            with self.subTest(name):
                editor = self.type_into_cleared_editor()
                for key in keys:
                    if isinstance(key, str) and key.startswith("press:"):
                        self.press(key[len("press:"):])
                    else:
                        editor.send_keys(*(key if isinstance(key, tuple) else (key,)))
                self.assertEqual(self.editor_text(), expected)
                self.assertEqual(self.wait_until(lambda: self.file_text_shown() == expected and expected), expected)

    def test_marks_alignment_direction_and_inserted_blocks(self):
        editor = self.type_into_cleared_editor("word")
        editor.send_keys(Keys.CONTROL, "a")
        for command in ["mark:color:rgb(194, 112, 61)", "mark:link:https://example.com", "align:2", "dir:2", "divider", "table"]:
            self.press(command)
        self.assertEqual(self.editor_text(),
                         '<p data-pemro-block-id="1" style="text-align:center" dir="rtl"><a href="https://example.com">'
                         '<span style="color:rgb(194, 112, 61)">word</span></a></p><hr data-pemro-block-id="2">'
                         '<table data-pemro-block-id="3" data-table-attr="header=1"><thead><tr><th scope="col"><br></th>'
                         '<th scope="col"><br></th></tr></thead><tbody><tr><td><br></td><td><br></td></tr></tbody></table>'
                         '<p data-pemro-block-id="4"><br></p>')
        self.press("tasks")
        text = self.editor_text()
        self.assertRegex(text, r'<div data-pemro-block-id="4" data-pemro-tasks="\{&quot;v&quot;:1,&quot;title&quot;:&quot;&quot;,'
                               r'&quot;tasks&quot;:\[\{&quot;id&quot;:&quot;[a-z0-9]{8}&quot;')
        self.assertEqual(self.wait_until(lambda: self.file_text_shown() == text and text), text)
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, ".be-editor table th")), 2)

    def test_table_cell_and_tasks_step_edits_reach_the_saved_file(self):
        editor = self.type_into_cleared_editor()
        self.press("table")
        cells = self.driver.find_elements(By.CSS_SELECTOR, ".be-table .be-cell-input")
        cells[0].click()
        cells[0].send_keys("Item", Keys.TAB)
        self.driver.switch_to.active_element.send_keys("Qty", Keys.TAB)
        self.driver.find_element(By.CSS_SELECTOR, ".be-table-add-row").click()
        self.driver.switch_to.active_element.send_keys("Milk")
        self.press("tasks")
        self.driver.find_element(By.CSS_SELECTOR, ".be-task-title").send_keys("Shop", Keys.ENTER)
        self.driver.find_element(By.CSS_SELECTOR, ".be-step-add").click()
        self.driver.switch_to.active_element.send_keys("eggs", Keys.ENTER)
        self.driver.find_element(By.CSS_SELECTOR, ".be-step-check").click()
        table = ('<table data-pemro-block-id="1" data-table-attr="header=1"><thead><tr><th scope="col">Item</th>'
                 '<th scope="col">Qty</th></tr></thead><tbody><tr><td><br></td><td><br></td></tr>'
                 '<tr><td>Milk</td><td><br></td></tr></tbody></table>')
        tasks = (r'<div data-pemro-block-id="2" data-pemro-tasks="\{&quot;v&quot;:1,&quot;title&quot;:&quot;&quot;,&quot;tasks&quot;:'
                 r'\[\{&quot;id&quot;:&quot;\w+&quot;,&quot;title&quot;:&quot;Shop&quot;,&quot;description&quot;:&quot;&quot;,'
                 r'&quot;done&quot;:{done},&quot;steps&quot;:\[\{&quot;id&quot;:&quot;\w+&quot;,&quot;text&quot;:&quot;eggs&quot;,'
                 r'&quot;done&quot;:{done}\}\]\}\]\}"><ul data-type="taskList"><li data-type="taskItem" data-checked="{done}">'
                 r'<p>Shop</p><ul data-type="taskList"><li data-type="taskItem" data-checked="{done}"><p>eggs</p></li></ul></li></ul></div>'
                 r'<p data-pemro-block-id="3"><br></p>')
        ticked = self.editor_text()
        self.assertRegex(ticked, "^" + table + tasks.replace("{done}", "true") + "$")
        self.assertEqual(self.wait_until(lambda: self.file_text_shown() == ticked and ticked), ticked)
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, ".be-step-row").get_attribute("data-checked"), "true")
        # Each edit is one step of the editor's own undo.
        editor.send_keys(Keys.CONTROL, "z")
        self.assertRegex(self.editor_text(), "^" + table + tasks.replace("{done}", "false") + "$")
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, ".be-step-row").get_attribute("data-checked"), "false")
        editor.send_keys(Keys.CONTROL, "y")
        self.assertEqual(self.editor_text(), ticked)
        notes = os.path.join(self.home.path, "Documents", "Tovrin")
        path = os.path.join(notes, "Notebook", "Section", "2026-01-02", "Shop.md")
        answer = run_async(self.driver, """
            return await window.__TOVRIN__.invoke('save_note', {path: args[0], content: window.__noteEditor.getText()});""",
                           path)
        self.assertEqual(answer, {"ok": None})
        with open(path, encoding="utf-8") as saved:
            self.assertEqual(saved.read(), ticked)
        self.assertEqual([self.driver.execute_script("return arguments[0].textContent", c)
                          for c in self.driver.find_elements(By.CSS_SELECTOR, ".be-table .be-cell-input")],
                         ["Item", "Qty", "", "", "Milk", ""])

    def test_table_grid_and_tasks_form_changes_reach_the_file_text(self):
        self.type_into_cleared_editor()
        self.press("table")
        css = lambda selector: self.driver.find_element(By.CSS_SELECTOR, selector)
        cell = lambda n: self.driver.find_elements(By.CSS_SELECTOR, ".be-table .be-cell-input")[n]
        cell(0).send_keys("A")
        css(".be-table-add-col").click()
        self.driver.switch_to.active_element.send_keys("B")
        css(".be-table-header").click()
        cell(0).click()
        css(".be-table-remove-col").click()
        cell(2).click()
        css(".be-table-remove-row").click()
        self.press("tasks")
        css(".be-tasks-title").send_keys("Week", Keys.ENTER)
        css(".be-task-title").send_keys("Call", Keys.ENTER)
        due = css(".be-task-due")
        due.send_keys("2027-02-30", Keys.ENTER)
        self.assertEqual(due.get_attribute("aria-invalid"), "true")
        self.assertNotIn("due", self.editor_text())
        due.clear()
        due.send_keys("2027-02-28", Keys.ENTER)
        self.assertEqual(due.get_attribute("aria-invalid"), "false")
        css(".be-step-add").click()
        self.driver.switch_to.active_element.send_keys("gone", Keys.ENTER)
        self.assertIn("gone", self.editor_text())
        css(".be-step-remove").click()
        text = self.editor_text()
        self.assertTrue(text.startswith('<table data-pemro-block-id="1"><tbody><tr><td>B</td><td><br></td></tr></tbody></table>'), text)
        self.assertRegex(text, r'&quot;title&quot;:&quot;Week&quot;,&quot;tasks&quot;:\[\{&quot;id&quot;:&quot;\w+&quot;,'
                               r'&quot;title&quot;:&quot;Call&quot;,&quot;description&quot;:&quot;&quot;,&quot;done&quot;:false,'
                               r'&quot;steps&quot;:\[\],&quot;due&quot;:&quot;2027-02-28&quot;\}\]\}"><h3>Week</h3>')
        self.assertNotIn("gone", text)
        self.assertEqual(self.wait_until(lambda: self.file_text_shown() == text and text), text)
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, ".be-table th")), 0)
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, ".be-step-row")), 0)

    def test_task_checkbox_and_fold_toggle(self):
        self.type_into_cleared_editor("[] t")
        self.driver.find_element(By.CSS_SELECTOR, ".be-check").click()
        self.assertEqual(self.editor_text(),
                         '<ul data-type="taskList"><li data-pemro-block-id="1" data-type="taskItem" data-checked="true"><p>t</p></li></ul>')
        self.type_into_cleared_editor("# H", Keys.ENTER, "body")
        self.driver.find_element(By.CSS_SELECTOR, ".be-fold-toggle").click()
        self.assertEqual(self.editor_text(), '<h1 data-pemro-block-id="1" data-pemro-folded="true">H</h1><p data-pemro-block-id="2">body</p>')
        self.assertFalse(self.driver.find_element(By.CSS_SELECTOR, "p.be-paragraph").is_displayed())

    def test_paste_from_other_applications_and_copy(self):
        self.type_into_cleared_editor()
        pasted = self.driver.execute_script("""
            const editor = document.querySelector('.be-editor');
            const paste = (type, text) => {
              const data = new DataTransfer();
              data.setData(type, text);
              editor.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
            };
            paste('text/html', '<html><body><h2>Web</h2><p>see <a href="https://x.unknowntld">here</a></p>' +
                               '<ul><li><input type="checkbox" checked> done</li></ul><script>bad()</script></body></html>');
            paste('text/plain', '- one\\n- two');
            return window.__noteEditor.getText();""")
        self.assertEqual(pasted,
                         '<h2 data-pemro-block-id="1">Web</h2><p data-pemro-block-id="2">see here</p>'
                         '<ul data-type="taskList"><li data-pemro-block-id="3" data-type="taskItem" data-checked="true"><p>done</p></li></ul>'
                         '<ul><li data-pemro-block-id="4">one</li><li data-pemro-block-id="5">two</li></ul>')
        copied = self.driver.execute_script("""
            const editor = document.querySelector('.be-editor');
            const range = document.createRange();
            range.selectNodeContents(editor.querySelector('h2'));
            getSelection().removeAllRanges();
            getSelection().addRange(range);
            document.dispatchEvent(new Event('selectionchange'));
            // The view takes the page's selection when it handles "selectionchange": copy (which
            // changes nothing) until it copies the heading, or until the deadline gives up.
            const deadline = Date.now() + 10000;
            return new Promise(resolve => {
              const copy = () => {
                const data = new DataTransfer();
                editor.dispatchEvent(new ClipboardEvent('copy', {clipboardData: data, bubbles: true, cancelable: true}));
                const copied = [data.getData('text/html'), data.getData('text/plain')];
                if (copied[1] === 'Web' || Date.now() > deadline) resolve(copied);
                else requestAnimationFrame(copy);
              };
              copy();
            });""")
        # The copy is note HTML without block ids, so pasting it makes new blocks.
        self.assertEqual(copied, ["<h2>Web</h2>", "Web"])

    def test_misspellings_are_underlined_and_follow_edits(self):
        editor = self.type_into_cleared_editor("teh cat")
        self.assertEqual(self.driver.execute_script("return window.__noteEditor.blockTexts()"), ["teh cat"])
        self.driver.execute_script("window.__noteEditor.setMisspellings([[{start: 0, end: 3}]])")
        self.assertEqual([e.text for e in self.driver.find_elements(By.CSS_SELECTOR, ".be-misspelled")], ["teh"])
        # The caret to the line's start. The editor reads a caret move from the page's selection events
        # after the key, and a redraw of the underlines meanwhile puts its own caret back: pressed again
        # until the move has held for two frames.

        def caret_at_start():
            editor.send_keys(Keys.HOME)
            return self.driver.execute_async_script("""
                const done = arguments[0];
                const atStart = () => {
                  const s = getSelection(), r = document.createRange();
                  r.setStart(document.querySelector('.be-editor p'), 0);
                  r.setEnd(s.anchorNode, s.anchorOffset);
                  return s.isCollapsed && r.toString() === '';
                };
                requestAnimationFrame(() => requestAnimationFrame(() => done(atStart())));""")
        self.assertTrue(self.wait_until(caret_at_start), "Home did not reach the line's start")
        editor.send_keys("a ")
        self.assertEqual([e.text for e in self.driver.find_elements(By.CSS_SELECTOR, ".be-misspelled")], ["teh"])
        # Underlines are not part of the note.
        self.assertEqual(self.editor_text(), '<p data-pemro-block-id="1">a teh cat</p>')

    def test_round_trip_in_the_web_view(self):
        failures = self.driver.execute_script("""
            const out = [];
            for (let seed = 1; seed <= 150; seed++) {
              const [first, second] = window.__blockeditorChecks.roundTrip(seed);
              if (first !== second) out.push([seed, first, second]);
            }
            return out.slice(0, 3);""")
        self.assertEqual(failures, [])

    def test_a_note_read_in_pieces_is_read_as_whole_by_the_web_views_parser(self):
        awkward = [
            '<p title="<p>x</p>" data-x=\'>\'>a &lt;p&gt; é😀</p>x<ul><li>a<ul><li>b</li></ul></li></ul>y<hr/><p>c</p>',
            '<p>a</p><p>b<p>c</p><table><tr><td>d<td>e</tr></table><p>f</p>',
            '<p>a</p><!-- <p> --><p>b</p><div><b>c</div><p>d</p><script>"<p>"</script><p>e</p>',
            '<P>a</P x><p ="x>y">z</p><p>w</p> <p>tail</p>',
        ]
        failures = self.driver.execute_script("""
            const checks = window.__blockeditorChecks;
            const same = html => JSON.stringify(checks.readInPieces(html, 1)) === JSON.stringify(checks.read(html));
            const out = [];
            for (let seed = 1; seed <= 150; seed++) {
              const [written] = checks.roundTrip(seed);
              if (!same(written)) out.push(seed);
            }
            for (const html of arguments[0]) if (!same(html)) out.push(html);
            return out;""", awkward)
        self.assertEqual(failures, [])

    def test_reader_uses_the_web_views_styles(self):
        cases = [
            # A colour as WebKit reports it is a valid CSS colour when written back.
            ('<p><span style="color:#ff0000">r</span></p>', '<p data-pemro-block-id="1"><span style="color:rgb(255, 0, 0)">r</span></p>'),
            ('<p><span style="font-weight:500">w</span><b><span style="font-weight:normal">n</span></b></p>',
             '<p data-pemro-block-id="1"><span style="font-weight:500">w</span><span style="font-weight:400">n</span></p>'),
            ('<p><span style="font-size:12pt;font-family:\'Cairo\', serif">s</span></p>',
             '<p data-pemro-block-id="1"><span style="font-size:16px;font-family:&#39;Cairo&#39;, &#39;Segoe UI&#39;, system-ui, '
             '-apple-system, sans-serif">s</span></p>'),
            ('<p style="text-align:justify;direction:rtl">j</p>', '<p data-pemro-block-id="1" style="text-align:justify" dir="rtl">j</p>'),
            ('<p><mark style="background-color:rgba(0, 0, 0, 0)">m</mark><span style="background-color:transparent">t</span></p>',
             '<p data-pemro-block-id="1"><span style="background-color:#fff3a3">m</span>t</p>'),
        ]
        for html, expected in cases:
            with self.subTest(html=html):
                self.assertEqual(self.driver.execute_script("return window.__blockeditorChecks.rewrite(arguments[0])", html),
                                 expected)
