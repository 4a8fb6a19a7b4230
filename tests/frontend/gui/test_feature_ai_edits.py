"""AI edits in the real application against a fake OpenAI-compatible service on 127.0.0.1: an edit
asked for from the chat shows as changes over the note (old lines struck, new text marked), which
are accepted and rejected one by one, all at once and with the real review keys; the note file, the
version copy made before the first change and the stored conversation are checked on disk and in
the browser's storage; a restart in the middle of a review brings the changes back from the browser
database. One start per suite."""
import os
import re
import unittest

from support import harness, real_keys
from support.ui_driver import save_x_screens
from test_feature_ai import MODEL, ChatTest

LINKS = {"show me around": "https://tovrin.app/tour", "write a note": "https://tovrin.app/write",
         "find a note": "https://tovrin.app/find", "get help": "https://example.org/help",
         "learn the keys": "https://docs.example.io/keys"}
LINKED_NOTE = ("<h1>Guide</h1><p>Click a link for teh short guide: "
               + ", ".join(f'<a href="{href}">{text}</a>' for text, href in LINKS.items())
               + '.</p><p>Se teh <a href="https://maps.example.com/town">town map</a> too.</p><p>The end.</p>')
OVERRIDES = re.compile("[\u202a-\u202e]")

NOTE = ("<h1>Shopping</h1><ul><li><p>buy mlik</p></li><li><p>buy bred</p></li></ul>"
        "<p>call Sam abuot the party</p><p>The end.</p>")


class AiEditsTest(ChatTest):
    """One run of the application and one fake service; a local server, as the chat's suite uses."""

    def setUp(self):
        super().setUp()
        self.connect_local()

    def connect_local(self):
        self.connect(aiConnectionMode="local", localAiProvider="custom",
                     localBaseUrlByProvider={"ollama": "http://localhost:11434/v1",
                                             "lmstudio": "http://localhost:1234/v1", "custom": self.server.base_url},
                     localModelByProvider={"custom": MODEL})

    def stored_edit(self, note):
        """The last stored message's proposed edit of `note`, as the browser storage entry holds it."""
        for c in self.stored_state().get("conversations", []):
            for m in reversed(c["messages"]):
                if (m.get("proposedEdit") or {}).get("noteId") == note:
                    return m
        return None

    def records(self, database, store, key):
        """The records of a browser database's store."""
        answer = harness.run_async(self.driver, """
            const [database, store, key] = args;
            const db = await new Promise((ok, no) => {
              const r = indexedDB.open(database, 1);
              r.onupgradeneeded = () => r.result.createObjectStore(store, {keyPath: key});
              r.onsuccess = () => ok(r.result); r.onerror = () => no(r.error);
            });
            const all = await new Promise((ok, no) => {
              const q = db.transaction(store).objectStore(store).getAll();
              q.onsuccess = () => ok(q.result); q.onerror = () => no(q.error);
            });
            db.close();
            return all;""", database, store, key)
        self.assertNotIn("error", answer, answer.get("error"))
        return answer["ok"]

    def edit_texts(self):
        """The records of the browser database of edit texts."""
        return self.records("pemro-ai-edit-texts", "edits", "messageId")

    def undo_kept(self, note, text):
        """Whether the note's editor session, with its undo history, is kept with `text` in the note."""
        return any(r["noteId"] == note and text in r.get("docHtml", "") and r.get("history")
                   for r in self.records("pemro-editor-sessions", "notes", "noteId"))

    def open_note(self, title, content=NOTE):
        note = self.data("""
            const s = d.state(); const nb = s.notebooks[0]; const sec = nb.folders[0];
            const n = await d.createNote(nb.id, sec.id, {title: args[0], content: args[1]});
            return n.id;""", title, content)
        self.wait_css(f'.note-row[data-note-id="{note}"]').click()
        body = self.wait_css('.note-body[data-ready="true"] .be-editor')
        self.assertTrue(self.wait_until(lambda: "The end." in self.text(body)))
        path = self.wait_file(lambda p, text: p.endswith(f"/{title}.md") and "The end." in text)
        return note, path

    def focus_note(self):
        # Focused without a click, which could land on a change's buttons.
        self.driver.execute_script("document.querySelector('.note-body .be-editor').focus()")

    def note_text(self, path):
        return self.read(path)

    def ask_edit(self, task="fixSpelling"):
        if not self.all(".ai-panel"):
            self.press("ctrl+k")
        self.wait_css(f'.ai-panel [data-action="ai-edit-{task}"]').click()

    def old_lines(self):
        return [self.text(e) for e in self.all(".be-editor .be-ai-old")]

    def new_texts(self):
        return [self.text(e.find_element("css selector", ".be-ai-text")) for e in self.all(".be-editor .be-ai-new")]

    def backups(self, note):
        folder = os.path.join(self.notes_root(), ".backups")
        if not os.path.isdir(folder):
            return []
        return sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.startswith(note))

    def shot(self, name):
        save_x_screens(self.driver, f"ai-edits-{name}")

    # ---- cases ----
    def test_a_changes_show_over_the_note_and_are_taken_one_by_one(self):
        note, path = self.open_note("Errands")
        self.server.answer_edit([("buy mlik", "buy milk", "spelling"),
                                 ("call Sam abuot the party", "call Sam about the party", "spelling")], fenced=True)
        self.ask_edit("fixSpelling")
        self.assertTrue(self.wait_until(lambda: len(self.all(".be-editor .be-ai-new")) == 2, 15),
                        "the proposed changes never showed in the note")
        request = self.server.chats()[-1]["body"]["messages"]
        # Lines go with their marks: the heading and the list items as Markdown writes them.
        self.assertIn("1: # Shopping\n2: - buy mlik\n3: - buy bred\n4: call Sam", request[-1]["content"])
        self.assertEqual(self.old_lines(), ["buy mlik", "call Sam abuot the party"])
        self.assertEqual(self.new_texts(), ["buy milk", "call Sam about the party"])
        # Nothing changes in the note until a change is accepted.
        self.assertIn("buy mlik", self.note_text(path))
        self.assertEqual(self.backups(note), [])
        # The legend shows once and is put away for good.
        self.wait_css(".ai-review-legend")
        self.shot("review")
        self.wait_css('[data-action="ai-legend-done"]').click()
        self.wait_gone(".ai-review-legend")
        self.assertTrue(self.wait_until(lambda: self.stored_state().get("hasSeenAiReviewLegend") is True))
        # Details on demand: the reason shows, and goes when details are switched off.
        self.assertEqual(self.text(self.wait_css(".be-ai-new .be-ai-reason")), "spelling")
        self.wait_css(".ai-review-details input").click()
        self.wait_gone(".be-ai-new .be-ai-reason")
        self.assertTrue(self.wait_until(lambda: self.stored_state().get("showAiChangeDetails") is False))
        self.wait_css(".ai-review-details input").click()

        # Accepting the first: a version copy of the note as it was comes first, then the change.
        self.all(".be-editor .be-ai-new")[0].find_element("css selector", ".be-ai-accept").click()
        self.assertTrue(self.wait_until(lambda: "buy milk" in self.note_text(path), 15), "the note file never changed")
        text = self.note_text(path)
        self.assertIn("<li", text.split("buy milk")[0][-60:], "the rewritten list item is no list item any more")
        self.assertIn("abuot", text)
        copies = self.backups(note)
        self.assertEqual(len(copies), 1, "no version copy was made before the first change")
        with open(copies[0], encoding="utf-8") as f:
            self.assertIn("buy mlik", f.read())
        # Rejecting the second leaves the note as it is, and makes no second version copy.
        self.wait_until(lambda: len(self.all(".be-editor .be-ai-new")) == 1)
        self.wait_css(".be-editor .be-ai-new .be-ai-reject").click()
        self.wait_gone(".be-editor .be-ai-new")
        self.wait_gone(".ai-review-bar")
        self.assertEqual(len(self.backups(note)), 1)
        self.assertIn("abuot", self.note_text(path))

        # The entry keeps the decisions without the texts; the browser database keeps the texts.
        stored = self.wait_until(lambda: (lambda m: m if m and [h["status"] for h in m["proposedEdit"]["hunks"]]
                                          == ["accepted", "rejected"] else None)(self.stored_edit(note)))
        self.assertTrue(stored, "the stored entry never held the decisions")
        edit = stored["proposedEdit"]
        self.assertEqual(edit["baseDocText"], "")
        self.assertNotIn("baseDocHtml", edit)
        self.assertTrue(all(h["originalText"] == "" and h["proposedText"] == "" and h["detailsLost"]
                            for h in edit["hunks"]))
        record = next(r for r in self.edit_texts() if r["messageId"] == stored["id"])
        self.assertIn("buy mlik", record["baseDocText"])
        self.assertEqual(sorted(t["proposedText"] for t in record["hunks"].values()),
                         ["buy milk", "call Sam about the party"])

        # An accepted change is one undo step.
        self.focus_note()
        self.press("ctrl+z")
        self.assertTrue(self.wait_until(lambda: "buy mlik" in self.note_text(path), 15), "undo did not take it back")

    def test_b_the_review_keys_move_and_decide_all(self):
        note, path = self.open_note("Party")
        self.server.answer_edit([("buy mlik", "buy milk", "spelling"), ("buy bred", "buy bread", "spelling"),
                                 ("call Sam abuot the party", "call Sam about the party", "spelling")])
        self.ask_edit("fixSpelling")
        self.assertTrue(self.wait_until(lambda: len(self.all(".be-editor .be-ai-new")) == 3, 15))
        current = lambda: [self.text(e.find_element("css selector", ".be-ai-text"))
                           for e in self.all(".be-editor .be-ai-new.be-ai-current")]
        self.assertEqual(current(), ["buy milk"])
        self.focus_note()
        self.press("ctrl+bracketright")
        self.assertTrue(self.wait_until(lambda: current() == ["buy bread"]))
        self.press("ctrl+bracketleft")
        self.press("ctrl+bracketleft")
        self.assertTrue(self.wait_until(lambda: current() == ["call Sam about the party"]), current())
        # Ctrl+Shift+Backspace rejects them all: the note stays as it is.
        self.press("ctrl+shift+BackSpace")
        self.wait_gone(".be-editor .be-ai-new")
        self.assertTrue(self.wait_until(lambda: (self.stored_edit(note) or {}).get("proposedEdit", {}).get("hunks")
                                        and all(h["status"] == "rejected"
                                                for h in self.stored_edit(note)["proposedEdit"]["hunks"])))
        self.assertIn("buy mlik", self.note_text(path))
        self.assertEqual(self.backups(note), [])
        # A second answer, all taken with Ctrl+Enter in one go.
        self.server.answer_edit([("buy bred", "buy bread", "spelling"),
                                 ("call Sam abuot the party", "- call Sam\n- call Ann", "two people")])
        self.ask_edit("rewrite")
        self.assertTrue(self.wait_until(lambda: len(self.all(".be-editor .be-ai-new")) == 2, 15))
        self.focus_note()
        self.press("ctrl+Return")
        self.wait_gone(".be-editor .be-ai-new")
        self.assertTrue(self.wait_until(lambda: "call Ann" in self.note_text(path), 15))
        text = self.note_text(path)
        self.assertIn("buy bread", text)
        self.assertNotIn("abuot", text)
        self.assertEqual(len(self.backups(note)), 1)
        # Ctrl+Enter without open changes keeps its meaning in the note: no change is made by it.
        self.assertFalse(self.all(".ai-review-bar"))

    def test_c_a_review_goes_on_after_a_restart(self):
        note, path = self.open_note("Restart")
        self.server.answer_edit([("buy mlik", "buy milk", "spelling"), ("buy bred", "buy bread", "spelling")])
        self.ask_edit("fixSpelling")
        self.assertTrue(self.wait_until(lambda: len(self.all(".be-editor .be-ai-new")) == 2, 15))
        self.all(".be-editor .be-ai-new")[0].find_element("css selector", ".be-ai-accept").click()
        self.assertTrue(self.wait_until(lambda: "buy milk" in self.note_text(path), 15))
        message = self.wait_until(lambda: (lambda m: m if m and [h["status"] for h in m["proposedEdit"]["hunks"]]
                                           == ["accepted", "pending"] else None)(self.stored_edit(note)))
        self.assertTrue(message)
        self.assertTrue(self.wait_until(lambda: any(r["messageId"] == message["id"] for r in self.edit_texts())))
        # The window goes once the editor has kept its undo history, as a person's pause lets it.
        self.assertTrue(self.wait_until(lambda: self.undo_kept(note, "buy milk"), 15), "the undo history was never kept")
        harness.quit_app(self.driver)
        type(self).driver = self.driver = harness.start_app(self.home)
        self.connect_local()
        # The note's tab is back, and its open change over it, the texts from the browser database.
        self.assertTrue(self.wait_until(lambda: self.new_texts() == ["buy bread"], 20),
                        "the open change did not come back after the restart")
        self.assertEqual(self.old_lines(), ["buy bred"])
        self.shot("after-restart")
        # Undo after the restart takes back the change accepted before it, and its card opens it again;
        # redo accepts it again.
        statuses = lambda: [h["status"] for h in ((self.stored_edit(note) or {}).get("proposedEdit") or {}).get("hunks", [])]
        for key, text, shown, wanted in (("ctrl+z", "buy mlik", ["buy bread", "buy milk"], ["pending", "pending"]),
                                         ("ctrl+shift+z", "buy milk", ["buy bread"], ["accepted", "pending"])):
            self.focus_note()
            self.press(key)
            self.assertTrue(self.wait_until(lambda: text in self.note_text(path), 15), f"{key} did not reach the file")
            self.assertTrue(self.wait_until(lambda: sorted(self.new_texts()) == shown), (key, self.new_texts()))
            self.assertTrue(self.wait_until(lambda: statuses() == wanted), (key, statuses()))
            self.shot(f"after-restart-{key}")
        # With the note closed, the chat's buttons for the answer open it to decide there.
        self.focus_note()
        self.press("ctrl+w")
        self.wait_gone(".be-editor .be-ai-new")
        self.wait_css(f'.ai-panel .ai-edit-card[data-edit-of="{note}"] [data-action="edit-accept-all"]').click()
        self.assertTrue(self.wait_until(lambda: self.new_texts() == ["buy bread"], 20), "the note did not open")
        self.assertIn("buy bred", self.note_text(path))
        self.press("ctrl+Return")
        self.assertTrue(self.wait_until(lambda: "buy bread" in self.note_text(path), 15))
        # One version copy for the one answer, although its changes were taken in two runs.
        self.assertEqual(len(self.backups(note)), 1)
        stored = self.wait_until(lambda: (lambda m: m if m and [h["status"] for h in m["proposedEdit"]["hunks"]]
                                          == ["accepted", "accepted"] else None)(self.stored_edit(note)))
        self.assertTrue(stored, "the decision after the restart was not stored")

    def test_d_a_review_lists_suggestions_applied_through_the_changes(self):
        note, path = self.open_note("Reviewed")
        self.server.answer_review([("buy mlik", "buy milk", "spelling"), ("buy bred", "buy bread", "spelling"),
                                   ("The end.", "That is all.", "warmer")])
        if not self.all(".ai-panel"):
            self.press("ctrl+k")
        self.wait_css('.ai-panel [data-action="ai-review-note"]').click()
        self.wait_css(f'.ai-review-panel[data-note-id="{note}"]')
        self.assertTrue(self.wait_until(lambda: len(self.all(".ai-review-items li")) == 3, 15))
        self.shot("panel")
        stored = self.wait_until(lambda: self.stored_state().get("noteReviews", {}).get(note))
        self.assertEqual([i["quote"] for i in stored["items"]], ["buy mlik", "buy bred", "The end."])
        # Applying goes through the changes over the note, and only accepting changes the file.
        self.wait_css('.ai-review-items li:nth-child(1) [data-action="suggestion-apply"]').click()
        self.assertTrue(self.wait_until(lambda: self.new_texts() == ["buy milk"], 15))
        self.assertIn("buy mlik", self.note_text(path))
        self.all(".be-editor .be-ai-new")[0].find_element("css selector", ".be-ai-accept").click()
        self.assertTrue(self.wait_until(lambda: "buy milk" in self.note_text(path), 15))
        self.assertEqual(len(self.backups(note)), 1)
        # "Skip this" keeps the text out of the next review.
        skip = self.wait_css('.ai-review-items li[data-status="open"] [data-action="suggestion-skip"]')
        skip.click()
        self.assertTrue(self.wait_until(
            lambda: self.stored_state().get("noteReviewExclusions", {}).get(note) == ["buy bred"]))
        self.assertTrue(self.wait_until(lambda: len(self.all(".ai-review-items li")) == 2))
        self.server.answer_review([("buy bred", "buy bread", "spelling")])
        self.wait_css('.ai-panel [data-action="ai-review-note"]').click()
        self.wait_css(".ai-review-empty", 15)
        self.assertIn("- buy bred", self.server.chats()[-1]["body"]["messages"][-1]["content"])
        # The panel is moved by its head and pinned; both are kept.
        head = self.wait_css(".ai-review-head strong")
        start = self.driver.execute_script(
            "const r = arguments[0].getBoundingClientRect(); return [r.left + 5, r.top + 5];", head)
        window = real_keys.focus_window(self.display, "Tovrin")
        origin = real_keys.page_origin(self.driver, self.display, window)
        real_keys.move_to(self.display, origin[0] + start[0], origin[1] + start[1])
        real_keys.xdotool(self.display, "mousedown", "1")
        real_keys.move_to(self.display, origin[0] + start[0] + 60, origin[1] + start[1] + 40)
        real_keys.move_to(self.display, origin[0] + start[0] + 120, origin[1] + start[1] + 80)
        real_keys.xdotool(self.display, "mouseup", "1")
        moved = self.wait_until(lambda: (self.stored_state().get("reviewPanel") or {}).get("position"))
        self.assertTrue(moved, "the panel's place was not kept")
        left = self.driver.execute_script("return document.querySelector('.ai-review-panel').getBoundingClientRect().left")
        self.assertEqual(moved["x"], round(left))
        self.assertGreater(moved["x"], start[0] + 60, "the panel did not follow the pointer")
        self.wait_css('[data-action="review-pin"]').click()
        self.assertTrue(self.wait_until(lambda: self.stored_state()["reviewPanel"].get("pinned") is True))
        self.assertEqual(self.wait_css(".ai-review-panel").get_attribute("data-pinned"), "true")
        self.wait_css('[data-action="review-close"]').click()
        self.wait_gone(".ai-review-panel")

    def test_f_an_edit_of_the_selected_lines_changes_only_those(self):
        note, path = self.open_note("Selected")
        self.driver.execute_script("""
            const items = [...document.querySelectorAll('.note-body .be-editor .be-list')];
            const r = document.createRange();
            r.setStart(items[0].firstChild, 1); r.setEnd(items[1].firstChild, 2);
            const sel = getSelection(); sel.removeAllRanges(); sel.addRange(r);
            document.dispatchEvent(new Event('selectionchange'));""")
        # The AI also names a line outside the selection: that change is left out.
        self.server.answer_edit([("buy bred", "buy bread", "spelling"), ("The end.", "Fin.", "shorter")])
        self.ask_edit("shorten")
        self.assertTrue(self.wait_until(lambda: self.new_texts() == ["buy bread"], 15), self.new_texts())
        sent = self.server.chats()[-1]["body"]["messages"][-1]["content"]
        self.assertIn("Change only lines 2 to 3.", sent)
        question = self.all(".ai-panel .ai-question")[-1]
        self.assertIn("(lines 2–3)", self.text(question))
        # The review keys act from the note, not from the chat's button that asked.
        self.focus_note()
        self.press("ctrl+shift+BackSpace")
        self.wait_gone(".be-editor .be-ai-new")
        self.assertIn("buy bred", self.note_text(path))

    def test_g_the_card_follows_undo_redo_and_the_users_typing(self):
        note, path = self.open_note("Undone")
        self.server.answer_edit([("buy mlik", "buy milk", "spelling"), ("buy bred", "buy bread", "spelling")])
        self.ask_edit("fixSpelling")
        self.assertTrue(self.wait_until(lambda: len(self.all(".be-editor .be-ai-new")) == 2, 15))
        card = lambda: self.text(self.wait_css(f'.ai-panel .ai-edit-card[data-edit-of="{note}"] .ai-edit-status'))
        statuses = lambda: [h["status"] for h in ((self.stored_edit(note) or {}).get("proposedEdit") or {}).get("hunks", [])]
        self.all(".be-editor .be-ai-new")[0].find_element("css selector", ".be-ai-accept").click()
        self.assertTrue(self.wait_until(lambda: "buy milk" in self.note_text(path), 15))
        self.assertTrue(self.wait_until(lambda: card() == "1 open · 1 accepted · 0 rejected"), card())

        # Undo takes the change back: its card opens it again and the note offers it again.
        for undo, redo in (("ctrl+z", "ctrl+shift+z"), ("ctrl+z", "ctrl+y")):
            self.focus_note()
            self.press(undo)
            self.assertTrue(self.wait_until(lambda: "buy mlik" in self.note_text(path), 15), "undo did not take it back")
            self.assertTrue(self.wait_until(lambda: card() == "2 open · 0 accepted · 0 rejected"), card())
            self.assertTrue(self.wait_until(lambda: sorted(self.new_texts()) == ["buy bread", "buy milk"]), self.new_texts())
            self.assertTrue(self.wait_until(lambda: statuses() == ["pending", "pending"]), statuses())
            self.assertEqual(self.text(self.wait_css(".ai-review-count")), "2 AI changes")
            self.press(redo)
            self.assertTrue(self.wait_until(lambda: "buy milk" in self.note_text(path), 15), f"{redo} did not put it back")
            self.assertTrue(self.wait_until(lambda: card() == "1 open · 1 accepted · 0 rejected"), card())
            self.assertTrue(self.wait_until(lambda: statuses() == ["accepted", "pending"]), statuses())
            self.assertEqual(self.new_texts(), ["buy bread"])
        self.shot("redone")

        # Typing in the lines of the open change makes it stale: said on its card, no longer counted open.
        self.focus_note()
        self.driver.execute_script("""
            const line = [...document.querySelectorAll('.note-body .be-editor .be-ai-old')]
              .find((e) => e.textContent.includes('buy bred'));
            const text = document.createTreeWalker(line, NodeFilter.SHOW_TEXT).nextNode();
            const r = document.createRange(); r.setStart(text, text.length); r.collapse(true);
            const sel = getSelection(); sel.removeAllRanges(); sel.addRange(r);
            document.dispatchEvent(new Event('selectionchange'));""")
        self.press("s")
        self.assertTrue(self.wait_until(lambda: "buy breds" in self.note_text(path), 15), "the typing never reached the file")
        stale = self.wait_css(f'.ai-edit-card[data-edit-of="{note}"] .ai-edit-stale')
        self.assertEqual(self.text(stale).split(":")[0], "1 change no longer matches the note")
        self.assertEqual(card(), "0 open · 1 accepted · 0 rejected")
        self.wait_gone(".be-editor .be-ai-new")
        self.wait_gone(".ai-review-bar")
        self.shot("stale")
        stale.find_element("css selector", '[data-action="edit-dismiss-stale"]').click()
        self.wait_gone(".ai-edit-stale")
        self.assertTrue(self.wait_until(lambda: statuses() == ["accepted", "rejected"]), statuses())
        self.assertEqual(card(), "0 open · 1 accepted · 1 rejected")
        self.assertIn("buy breds", self.note_text(path))

    def test_h_a_quoted_table_row_is_changed_in_its_table(self):
        note, path = self.open_note("Costs", "<p>Costs</p><table><thead><tr><th>Item</th><th>Cost</th></tr></thead><tbody>"
                                    "<tr><td>milk</td><td>2</td></tr><tr><td>eggs</td><td>4</td></tr></tbody></table><p>The end.</p>")
        # The answer quotes one row of the table as the request sent it.
        self.server.answer_edit([("| milk | 2 |", "| milk | 3 |", "price")])
        self.ask_edit("rewrite")
        self.assertTrue(self.wait_until(lambda: len(self.all(".be-editor .be-ai-new")) == 1, 15),
                        "the quoted row was never matched to the note's table")
        sent = self.server.chats()[-1]["body"]["messages"][-1]["content"]
        self.assertIn("2: | Item | Cost |\n| --- | --- |\n| milk | 2 |\n| eggs | 4 |\n3: The end.", sent)
        self.wait_css(".be-editor .be-ai-new .be-ai-accept").click()

        def cells():
            return [re.sub(r"<[^>]*>", "", c) for c in re.findall(r"<t[hd][^>]*>(.*?)</t[hd]>", self.note_text(path))]
        self.assertTrue(self.wait_until(lambda: cells() == ["Item", "Cost", "milk", "3", "eggs", "4"], 15), cells())
        self.assertIn("<th", self.note_text(path), "the table lost its header row")
        statuses = lambda: [h["status"] for h in ((self.stored_edit(note) or {}).get("proposedEdit") or {}).get("hunks", [])]
        self.assertTrue(self.wait_until(lambda: statuses() == ["accepted"]), statuses())
        # Undo takes the row back, and the change is offered again.
        self.focus_note()
        self.press("ctrl+z")
        self.assertTrue(self.wait_until(lambda: cells() == ["Item", "Cost", "milk", "2", "eggs", "4"], 15), cells())
        self.assertTrue(self.wait_until(lambda: len(self.all(".be-editor .be-ai-new")) == 1, 15),
                        "undo did not open the change again")
        self.assertTrue(self.wait_until(lambda: statuses() == ["pending"]), statuses())
        self.shot("table-row")

    def test_j_a_spelling_fix_keeps_the_links_of_its_line_and_no_override(self):
        note, path = self.open_note("Links", LINKED_NOTE)

        def fix(line):
            fixed = line.replace("teh", "the").replace("Se ", "See ")
            if "town map" in line:
                # This answer drops the link of its line.
                return re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", fixed)
            # And this one brings a right-to-left override around words.
            return fixed.replace("short guide", "\u202eshort guide\u202c")
        self.server.answer_edit_from(fix)
        self.ask_edit("fixSpelling")
        self.assertTrue(self.wait_until(lambda: len(self.all(".be-editor .be-ai-new")) == 2, 15),
                        "the proposed changes never showed in the note")
        sent = self.server.chats()[-1]["body"]["messages"][-1]["content"]
        self.assertIn("2: Click a link for teh short guide: [show me around](https://tovrin.app/tour), ", sent)
        cards = self.all(".be-editor .be-ai-new")
        # The card of the change that keeps its links warns of nothing; the other says what it drops.
        self.assertEqual([self.text(w) for w in cards[0].find_elements("css selector", ".be-ai-warning")], [])
        self.assertEqual(self.text(cards[1].find_element("css selector", ".be-ai-warning")),
                         "Accepting this change removes a link from these lines.")
        self.assertEqual([a.get_attribute("href") for a in cards[0].find_elements("css selector", ".be-ai-text a")],
                         list(LINKS.values()))
        self.shot("links")
        if self.all(".ai-review-legend"):
            self.wait_css('[data-action="ai-legend-done"]').click()
            self.wait_gone(".ai-review-legend")
        # Found again: the cards are drawn anew when the look changes.
        reject = self.all(".be-editor .be-ai-new")[1].find_element("css selector", ".be-ai-reject")
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", reject)
        reject.click()
        self.assertTrue(self.wait_until(lambda: len(self.all(".be-editor .be-ai-new")) == 1))
        self.focus_note()
        self.press("ctrl+Return")
        self.wait_gone(".be-editor .be-ai-new")
        self.assertTrue(self.wait_until(lambda: "the short guide" in self.note_text(path), 15),
                        "the note file never changed")
        text = self.note_text(path)
        found = dict((label, href) for href, label in re.findall(r'<a [^>]*href="([^"]+)"[^>]*>([^<]*)</a>', text))
        self.assertEqual(found, {**LINKS, "town map": "https://maps.example.com/town"}, text)
        self.assertIsNone(OVERRIDES.search(text), repr(text))
        self.assertNotIn("](", text)
        self.assertIn("Se teh", text)

    def test_e_a_note_under_review_in_arabic(self):
        self.data("d.update({language: 'ar'});")
        try:
            self.open_note("مراجعة", "<p>buy mlik</p><p>The end.</p>")
            self.server.answer_edit([("buy mlik", "buy milk", "إملاء")])
            self.ask_edit("fixSpelling")
            self.assertTrue(self.wait_until(lambda: self.new_texts() == ["buy milk"], 15))
            self.assertEqual(self.text(self.wait_css(".be-ai-new .be-ai-accept")), "قبول")
            self.wait_css(".ai-review-bar")
            self.focus_note()
            self.press("ctrl+shift+BackSpace")
            self.wait_gone(".be-editor .be-ai-new")
        finally:
            self.data("d.update({language: 'en'});")

    def test_i_the_review_bar_leaves_a_wide_chat_free(self):
        width = self.data("return d.state().aiChatPanelWidth;")
        self.data("d.update({aiChatPanelWidth: 720, hasSeenAiReviewLegend: false});")
        try:
            self.open_note("Wide", "<p>buy mlik</p><p>The end.</p>")
            # The note beside the chat with the library shown and hidden, in both directions.
            for language, sidebar in (("en", True), ("ar", True), ("en", False), ("ar", False)):
                with self.subTest(language=language, sidebar=sidebar):
                    self.data("d.update({language: args[0], isSidebarOpen: args[1]});", language, sidebar)
                    self.server.answer_edit([("buy mlik", "buy milk", "spelling")])
                    self.ask_edit("fixSpelling")
                    self.assertTrue(self.wait_until(lambda: self.new_texts() == ["buy milk"], 15))
                    self.wait_css(".ai-review-bar .ai-review-legend")
                    self.shot(f"wide-chat-{'library' if sidebar else 'note'}")
                    # The bar stays within the note's area: every point of the chat's input shows the input.
                    seen = self.driver.execute_script("""
                        const input = document.querySelector('.ai-panel .ai-input-text');
                        const box = input.getBoundingClientRect();
                        const covered = [];
                        for (const x of [0.02, 0.25, 0.5, 0.75, 0.98])
                          for (const y of [0.05, 0.5, 0.95]) {
                            const at = [box.left + box.width * x, box.top + box.height * y];
                            if (document.elementFromPoint(...at) !== input) covered.push(at);
                          }
                        const bar = document.querySelector('.ai-review-bar').getBoundingClientRect();
                        const area = document.querySelector('.main-area').getBoundingClientRect();
                        const middle = document.elementFromPoint(bar.left + bar.width / 2, bar.top + bar.height / 2);
                        return {covered, area: area.width, barInside: bar.left >= area.left && bar.right <= area.right,
                                barShown: !!middle?.closest('.ai-review-bar')};""")
                    self.assertEqual(seen["covered"], [], seen)
                    # Beside the library the note is squeezed out; without it the bar shows whole over the note.
                    if not sidebar:
                        self.assertTrue(seen["barInside"] and seen["barShown"], seen)
                    self.focus_note()
                    self.press("ctrl+shift+BackSpace")
                    self.wait_gone(".be-editor .be-ai-new")
        finally:
            self.data("d.update({language: 'en', isSidebarOpen: true, aiChatPanelWidth: args[0],"
                      " hasSeenAiReviewLegend: true});", width)


if __name__ == "__main__":
    unittest.main()
