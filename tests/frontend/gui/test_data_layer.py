"""The page's data layer against the real core: notebooks, sections and notes made in the running
application land in the notes folder, survive restarts and lost browser storage, failing saves are
retried and reported, and a note moved on disk is found again."""
import json
import os
import shutil
import time
import unittest
from datetime import datetime, timezone

from support import harness
from support.ui_driver import save_x_screens


def json_text(text):
    """Whether `text` is JSON."""
    try:
        json.loads(text or "")
        return True
    except ValueError:
        return False


# Every notebook but the guide's, with its sections and their notes' texts (read from the files
# where the page does not hold them).
TEXTS_BY_SECTION = """
const d = window.__tovrinData;
const notebooks = d.state().notebooks.slice(1);
const texts = await d.noteTexts(notebooks.flatMap(nb => nb.folders.flatMap(f => f.notes.map(n => n.id))));
return notebooks.map(nb => [nb.name, nb.folders.map(f => [f.name, f.notes.map(n => texts[n.id])])]);"""


def day_of(ms):
    return datetime.fromtimestamp(ms / 1000, tz=timezone.utc).strftime("%Y-%m-%d")


class DataLayerTest(unittest.TestCase):
    """Each test has its own scratch home and restarts the application in it as it needs."""

    @classmethod
    def setUpClass(cls):
        if not harness.BINARY or not os.path.exists(harness.BINARY):
            raise unittest.SkipTest("TOVRIN_BINARY does not name the built application")
        harness.start_display()

    @classmethod
    def tearDownClass(cls):
        harness.stop_display()

    def setUp(self):
        self.home = harness.ScratchHome()
        self.notes = os.path.join(self.home.path, "Documents", "Tovrin")
        self.driver = None
        self.start()

    def tearDown(self):
        try:
            self.stop()
        finally:
            self.home.remove()

    def start(self):
        self.driver = harness.start_app(self.home)
        self.assertEqual(self.data("await window.__tovrinDataReady; return typeof window.__tovrinData;"), "object",
                         "the data layer is not reachable under WebDriver")
        self.data("await window.__tovrinData.start();")
        self.wait_for(lambda: self.data("return window.__tovrinData.state().noteContentsHydrated;"), "note texts loaded")

    def stop(self):
        if self.driver:
            # The main entry is written behind; hand it to storage before the page goes.
            self.data("window.__tovrinData.flush();")
            harness.quit_app(self.driver)
            self.driver = None

    def data(self, body, *args):
        answer = harness.run_async(self.driver, body, *args)
        if "error" in answer:
            self.fail(answer["error"])
        return answer.get("ok")

    def wait_for(self, predicate, what, timeout=15):
        value = harness.wait_until(predicate, timeout)
        if not value:
            self.fail("timed out waiting for " + what)
        return value

    def file(self, relative):
        path = os.path.join(self.notes, relative)
        if not os.path.isfile(path):
            return None
        with open(path, encoding="utf-8") as handle:
            return handle.read()

    def settled(self):
        self.wait_for(lambda: self.data("return window.__tovrinData.pendingSaves().length === 0;"), "saves to settle")

    def make_library(self):
        ids = self.data("""
            const d = window.__tovrinData;
            const work = d.createNotebook("Work");
            const inbox = d.createSection(work.id, "Inbox");
            const later = d.createSection(work.id, "Later");
            const home = d.createNotebook("Home");
            const garden = d.createSection(home.id, "Garden");
            const plan = await d.createNote(work.id, inbox.id, {title: "Plan"});
            await d.updateNoteContent(plan.id, "<p>Plan: ship it</p>");
            const seeds = await d.createNote(home.id, garden.id, {title: "Seeds: 10/12"});
            await d.updateNoteContent(seeds.id, "<p>Tomatoes</p>");
            return {work: work.id, inbox: inbox.id, later: later.id, home: home.id, plan: plan.id, seeds: seeds.id,
                    created: plan.createdAt};
        """)
        self.settled()
        return ids

    def test_library_files_and_settings_survive_a_restart_and_lost_storage(self):
        ids = self.make_library()
        day = day_of(ids["created"])
        self.assertEqual(self.file(f"Home/Garden/{day}/Seeds 10 12.md"), "<p>Tomatoes</p>")
        self.data("const d = window.__tovrinData; await d.renameNotebook(args[0], 'Jobs'); await d.moveNote(args[1], args[2]);",
                  ids["work"], ids["plan"], ids["later"])
        self.data("window.__tovrinData.update({theme: 'light', noteWidth: 'wide'});")
        self.settled()
        self.assertEqual(self.file(f"Jobs/Later/{day}/Plan.md"), "<p>Plan: ship it</p>")
        self.assertIsNone(self.file(f"Jobs/Inbox/{day}/Plan.md"))
        self.assertFalse(os.path.exists(os.path.join(self.notes, "Work")))

        def index_has_move():
            text = self.file("library.json")
            return text and f"Jobs/Later/{day}/Plan.md" in text
        self.wait_for(index_has_move, "library.json to follow the move")
        self.wait_for(lambda: '"noteWidth": "wide"' in (self.file("settings.json") or ""), "settings.json")
        index = json.loads(self.file("library.json"))
        self.assertEqual([nb["name"] for nb in index["notebooks"]], ["Getting Started", "Jobs", "Home"])
        self.assertIsNotNone(self.file(index["notebooks"][0]["sections"][0]["notes"][0]["file"]))
        self.assertEqual(index["library"]["notebookFolders"][ids["work"]], "Jobs")
        self.assertNotIn("ship it", self.file("library.json"))
        settings = json.loads(self.file("settings.json"))
        self.assertEqual((settings["format"], settings["app"]["theme"], list(settings)[-1]), ("pemro-settings", "light", "savedAt"))

        self.stop()
        self.start()
        notebooks = self.data(TEXTS_BY_SECTION)
        self.assertEqual(notebooks, [["Jobs", [["Inbox", []], ["Later", ["<p>Plan: ship it</p>"]]]],
                                     ["Home", [["Garden", ["<p>Tomatoes</p>"]]]]])

        # The browser storage is lost: the library and the settings come back from the files.
        self.stop()
        shutil.rmtree(os.path.join(self.home.path, ".local", "share", "com.pemro.notes"), ignore_errors=True)
        self.start()
        state = self.data("const d = window.__tovrinData; const s = d.state(); const id = s.notebooks[1].folders[1].notes[0].id; "
                          "return {names: s.notebooks.map(nb => nb.name), theme: s.theme, text: (await d.noteTexts([id]))[id]};")
        self.assertEqual(state, {"names": ["Getting Started", "Jobs", "Home"], "theme": "light", "text": "<p>Plan: ship it</p>"})
        titles = [n["title"] for n in self.data("return window.__tovrinData.raisedNotices();")]
        self.assertIn("noticeLibraryRestoredTitle", titles)

    def test_a_library_with_every_notebook_archived_comes_back_after_lost_storage(self):
        ids = self.make_library()
        day = day_of(ids["created"])
        self.data("const d = window.__tovrinData; for (const nb of d.state().notebooks) d.trashNotebook(nb.id);")
        self.settled()

        def archived_only():
            text = self.file("library.json")
            index = json.loads(text) if json_text(text) else None
            return index if index and not index["notebooks"] and len(index["archive"]) == 3 else None
        saved_at = self.wait_for(archived_only, "library.json to hold the archive alone")["savedAt"]
        self.stop()
        shutil.rmtree(os.path.join(self.home.path, ".local", "share", "com.pemro.notes"), ignore_errors=True)
        self.start()
        state = self.data("const s = window.__tovrinData.state(); return {notebooks: s.notebooks.length, "
                          "archive: s.trashItems.map(e => e.notebook.name), active: s.activeNotebookId};")
        self.assertEqual(state, {"notebooks": 0, "archive": ["Home", "Work", "Getting Started"], "active": None})
        # The first write after the start puts the archive back into library.json, with no sample
        # notebook beside it.
        rewritten = self.wait_for(lambda: self.file("library.json") and saved_at not in self.file("library.json")
                                  and json.loads(self.file("library.json")), "library.json written anew")
        self.assertEqual(([nb["name"] for nb in rewritten["notebooks"]], [e["notebook"]["name"] for e in rewritten["archive"]]),
                         ([], ["Home", "Work", "Getting Started"]))
        # A notebook taken back out of the archive has its notes' texts from their files.
        texts = self.data("""
            const d = window.__tovrinData;
            const entry = d.state().trashItems.find(e => e.notebook.name === "Home");
            await d.restoreFromTrash(entry.id);
            const home = d.state().notebooks.find(nb => nb.name === "Home");
            const ids = home.folders.flatMap(f => f.notes.map(n => n.id));
            return Object.values(await d.noteTexts(ids));""")
        self.assertEqual(texts, ["<p>Tomatoes</p>"])
        self.wait_for(lambda: f"Home/Garden/{day}/Seeds 10 12.md" in (self.file("library.json") or ""),
                      "library.json to list the notebook taken back")
        self.assertEqual(self.file(f"Home/Garden/{day}/Seeds 10 12.md"), "<p>Tomatoes</p>")

    def test_damaged_library_and_settings_files_are_kept_and_the_library_rebuilt_from_its_folders(self):
        ids = self.make_library()
        day = day_of(ids["created"])
        self.data("const d = window.__tovrinData; d.update({notebooks: d.state().notebooks.map(nb => "
                  "({...nb, color: {Work: '#4fa6a0', Home: '#c9606f'}[nb.name] ?? nb.color}))});")
        self.wait_for(lambda: "Garden" in (self.file("library.json") or ""), "library.json")
        self.wait_for(lambda: self.file("settings.json"), "settings.json")
        self.stop()
        # Both files cut short, and the browser storage lost with them.
        damaged = {}
        for name in ["library.json", "settings.json"]:
            with open(os.path.join(self.notes, name), "r+", encoding="utf-8") as handle:
                text = handle.read()
                handle.seek(0)
                handle.truncate()
                handle.write(text[:len(text) // 2])
                damaged[name] = text[:len(text) // 2]
        shutil.rmtree(os.path.join(self.home.path, ".local", "share", "com.pemro.notes"), ignore_errors=True)
        self.start()
        self.settled()
        notebooks = self.data("return window.__tovrinData.state().notebooks"
                              ".map(nb => [nb.name, nb.color ?? null, nb.folders.map(f => [f.name, f.notes.map(n =>"
                              " nb.name === 'Getting Started' ? 'the guide' : n.content)])]);")
        # In the order the folders are listed: the library's own order went with its index. The
        # colours come back from what is left of library.json, and the first start's sample is not
        # added beside the notebook its files make.
        self.assertEqual(sorted(notebooks), [["Getting Started", None, [["Start here", ["the guide"]]]],
                                             ["Home", "#c9606f", [["Garden", ["<p>Tomatoes</p>"]]]],
                                             ["Work", "#4fa6a0", [["Inbox", ["<p>Plan: ship it</p>"]]]]])
        notices = self.data("return window.__tovrinData.raisedNotices();")
        self.assertEqual(sorted(n["params"]["file"] for n in notices if n["title"] == "noticeFileDamagedTitle"),
                         ["library.json", "settings.json"])
        save_x_screens(self.driver, "library-damaged")

        def kept(name):
            copies = [entry for entry in os.listdir(self.notes) if entry.startswith(name + ".damaged-")]
            return copies if copies and json_text(self.file(name)) else None
        for name in ["library.json", "settings.json"]:
            copies = self.wait_for(lambda: kept(name), f"{name} written anew beside its damaged copy")
            self.assertEqual(len(copies), 1, copies)
            self.assertEqual(self.file(copies[0]), damaged[name])
        self.assertIn(f"Home/Garden/{day}/", self.file("library.json"))

    def test_a_library_index_of_a_later_version_or_with_a_bad_record_keeps_its_tags_quick_notes_and_ids(self):
        ids = self.make_library()
        self.wait_for(lambda: "Garden" in (self.file("library.json") or ""), "library.json")
        self.stop()
        # Two notes tagged "urgent", the tag's record and a quick note, as a newer Tovrin keeps them.
        index = json.loads(self.file("library.json"))
        index["tags"] = [{"id": "t-urgent", "name": "urgent", "description": "", "color": "#c9606f",
                          "createdAt": ids["created"], "updatedAt": ids["created"]}]
        for notebook in index["notebooks"]:
            for section in notebook["sections"]:
                for note in section["notes"]:
                    if note["id"] in (ids["plan"], ids["seeds"]):
                        note["tagIds"] = ["t-urgent"]
        index["quickNotes"]["items"] = [{"id": "q-keep", "title": "Keep this", "titleSource": "manual", "content": "",
                                         "tagIds": [], "createdAt": ids["created"], "updatedAt": ids["created"],
                                         "finalized": False}]
        later = dict(index, version=2, sync={"peer": "laptop"})
        bad_record = dict(index, notebooks=index["notebooks"] + [{"name": "Loose", "color": "#123456", "sections": [{"name": "S"}]}])
        bad_byte = json.dumps(index, indent=1).replace('"name": "Home"', '"name": "Home\udcff"').encode("utf-8", "surrogateescape")
        cases = [("version 2", json.dumps(later, indent=1).encode()),
                 ("a notebook without an id", json.dumps(bad_record, indent=1).encode()),
                 ("a byte that is not UTF-8", bad_byte)]
        for label, standing in cases:
            with self.subTest(label):
                try:
                    self.start_on_library_index(ids, label, standing)
                finally:
                    self.stop()

    def start_on_library_index(self, ids, label, standing):
        """Starts on `standing` as library.json with the browser storage lost, and finds the tagged notes,
        the tag, the quick note and their ids again, on screen and in the library.json written after it."""
        before = {name for name in os.listdir(self.notes) if name.startswith("library.json.damaged-")}
        with open(os.path.join(self.notes, "library.json"), "wb") as handle:
            handle.write(standing)
        shutil.rmtree(os.path.join(self.home.path, ".local", "share", "com.pemro.notes"), ignore_errors=True)
        self.start()
        state = self.data("""
            const d = window.__tovrinData;
            const notes = d.state().notebooks.flatMap(nb => nb.folders.flatMap(f => f.notes));
            const texts = await d.noteTexts(notes.map(n => n.id));
            return {tagged: notes.filter(n => (n.tagIds ?? []).includes("t-urgent")).map(n => [n.id, texts[n.id]]).sort(),
                    tags: d.tags().map(t => t.name), quick: d.quickNotes().map(q => [q.id, q.title])};""")
        self.assertEqual(state, {"tagged": sorted([[ids["plan"], "<p>Plan: ship it</p>"], [ids["seeds"], "<p>Tomatoes</p>"]]),
                                 "tags": ["urgent"], "quick": [["q-keep", "Keep this"]]})
        # On screen: the tag in the side bar, counting its two notes.
        self.wait_for(lambda: self.driver.execute_script(
            "return document.querySelector('.tag-row[data-tag-id=\"t-urgent\"] .row-count')?.textContent") == "2",
            "the tag with its two notes in the side bar")
        # The file as it stood is kept beside it before the first write, and the notice names it.

        def kept():
            copies = {name for name in os.listdir(self.notes) if name.startswith("library.json.damaged-")} - before
            with open(os.path.join(self.notes, "library.json"), "rb") as handle:
                now = handle.read()
            return copies if copies and now != standing and json_text(now.decode()) else None
        copies = self.wait_for(kept, "library.json written anew beside its copy", timeout=30)
        self.assertEqual(len(copies), 1, copies)
        copy = copies.pop()
        with open(os.path.join(self.notes, copy), "rb") as handle:
            self.assertEqual(handle.read(), standing)
        notices = self.data("return window.__tovrinData.raisedNotices();")
        self.assertIn({"copy": copy}, [n["params"] for n in notices if n["title"] == "noticeLibraryIndexKeptTitle"])
        save_x_screens(self.driver, "library-kept-" + label.replace(" ", "-"))
        written = json.loads(self.file("library.json"))
        self.assertEqual(written["version"], 1)
        self.assertEqual([t["id"] for t in written["tags"]], ["t-urgent"])
        self.assertEqual([q["id"] for q in written["quickNotes"]["items"]], ["q-keep"])
        listed = {n["id"]: n.get("tagIds") for nb in written["notebooks"] for s in nb["sections"] for n in s["notes"]}
        self.assertEqual((listed[ids["plan"]], listed[ids["seeds"]]), (["t-urgent"], ["t-urgent"]))
        if label == "version 2":
            self.assertEqual(written["sync"], {"peer": "laptop"})
        if label == "a notebook without an id":
            shapes = [[nb["name"], nb.get("color"), [s["name"] for s in nb["sections"]]] for nb in written["notebooks"]]
            self.assertIn(["Loose", "#123456", ["S"]], shapes)

    def test_a_note_moved_on_disk_is_found_again(self):
        ids = self.make_library()
        day = day_of(ids["created"])
        self.stop()
        os.makedirs(os.path.join(self.notes, "Elsewhere", "Old", day))
        os.rename(os.path.join(self.notes, f"Work/Inbox/{day}/Plan.md"), os.path.join(self.notes, f"Elsewhere/Old/{day}/Plan.md"))
        self.start()
        self.settled()
        notices = self.data("return window.__tovrinData.raisedNotices();")
        self.assertIn(("noticeReconnectedTitle", "noticeReconnected"), [(n["title"], n.get("text")) for n in notices])
        self.assertEqual(self.file(f"Work/Inbox/{day}/Plan.md"), "<p>Plan: ship it</p>")
        self.assertIsNone(self.file(f"Elsewhere/Old/{day}/Plan.md"))
        self.assertEqual(self.data("return window.__tovrinData.state().missingNoteIds;"), [])

    def test_note_files_the_library_does_not_list_are_shown_after_a_restart(self):
        # Another window on the same notes folder wrote a notebook of its own, and a note into an
        # existing section, that this library never heard of.
        ids = self.make_library()
        day = day_of(ids["created"])
        self.stop()
        for relative, text in [(f"Second/Ideas/{day}/One.md", "<p>one</p>"), (f"Second/Ideas/{day}/Two.md", "<p>two</p>"),
                               (f"Work/Inbox/{day}/Stray.md", "<p>stray</p>")]:
            os.makedirs(os.path.dirname(os.path.join(self.notes, relative)), exist_ok=True)
            with open(os.path.join(self.notes, relative), "w", encoding="utf-8") as handle:
                handle.write(text)
        self.start()
        shown = self.wait_for(lambda: [e.text for e in self.driver.find_elements(
            harness.By.XPATH, "//*[contains(text(), 'Found notes')]") if e.is_displayed()], "the Found notes toast")
        self.assertTrue(any("Found notes" in text for text in shown), shown)
        self.assertIn("Second", self.driver.execute_script(
            "return [...document.querySelectorAll('.notebook-row .row-label')].map(e => e.textContent)"))
        sections = self.data(TEXTS_BY_SECTION)
        self.assertEqual(sections, [["Work", [["Inbox", ["<p>Plan: ship it</p>", "<p>stray</p>"]], ["Later", []]]],
                                    ["Home", [["Garden", ["<p>Tomatoes</p>"]]]],
                                    ["Second", [["Ideas", ["<p>one</p>", "<p>two</p>"]]]]])

        def every_file_listed():
            text = self.file("library.json") or ""
            return all(path in text for path in [f"Second/Ideas/{day}/One.md", f"Second/Ideas/{day}/Two.md",
                                                 f"Work/Inbox/{day}/Stray.md"])
        self.wait_for(every_file_listed, "library.json to list every note file")
        # Nothing was moved or rewritten to adopt them.
        self.assertEqual(self.file(f"Second/Ideas/{day}/One.md"), "<p>one</p>")

    def test_a_failing_save_is_retried_reported_and_put_back_at_the_next_start(self):
        ids = self.make_library()
        day = day_of(ids["created"])
        self.data("await window.__TOVRIN__.invoke('automation_fail_next', {command: 'save_note', times: 4, "
                  "error: 'Failed to commit note file: Input/output error (os error 5)'});")
        started = time.time()
        self.data("window.__tovrinData.updateNoteContent(args[0], '<p>Plan: ship it today</p>');", ids["plan"])

        def reported():
            return [n for n in self.data("return window.__tovrinData.raisedNotices();") if n["title"] == "noticeSaveFailedTitle"]
        failed = self.wait_for(reported, "the save failure notice", timeout=40)
        # Four attempts, 2 + 5 + 15 s apart.
        self.assertGreaterEqual(time.time() - started, 21)
        # The failure is shown without the system's error number.
        self.assertEqual(failed[0]["params"]["error"], "Failed to commit note file: Input/output error")
        self.assertEqual(self.file(f"Work/Inbox/{day}/Plan.md"), "<p>Plan: ship it</p>")
        self.stop()
        self.start()
        # The journal's text is saved again in the background once the texts are loaded.
        self.wait_for(lambda: self.file(f"Work/Inbox/{day}/Plan.md") == "<p>Plan: ship it today</p>", "the unsaved text on disk")
        titles = [n["title"] for n in self.data("return window.__tovrinData.raisedNotices();")]
        self.assertIn("noticeJournalRestoredTitle", titles)

    def answer_dialog(self, path):
        self.data("await window.__TOVRIN__.invoke('automation_answer_dialog', {answer: args[0]});", path)

    def test_settings_and_a_keymap_round_trip_through_chosen_files(self):
        settings_path = os.path.join(self.home.path, "Tovrin settings.json")
        self.data("window.__tovrinData.update({theme: 'light', noteWidth: 'wide'});")
        self.answer_dialog(settings_path)
        self.assertEqual(self.data("return await window.__tovrinData.exportSettings();"), settings_path)
        with open(settings_path, encoding="utf-8") as handle:
            exported = json.load(handle)
        self.assertEqual((exported["format"], exported["app"]["noteWidth"]), ("pemro-settings", "wide"))
        self.data("window.__tovrinData.update({theme: 'dark', noteWidth: 'full'});")
        self.answer_dialog(settings_path)
        self.assertGreater(self.data("return await window.__tovrinData.importSettings();"), 60)
        self.assertEqual(self.data("const s = window.__tovrinData.state(); return [s.theme, s.noteWidth];"), ["light", "wide"])

        keymap_path = os.path.join(self.home.path, "keys.json")
        self.data("const d = window.__tovrinData.shortcuts; const p = d.loadProfiles().profiles[0]; "
                  "d.updateActiveBindings({...p.bindings, bold: ['Ctrl', 'Alt', 'B']});")
        self.answer_dialog(keymap_path)
        report = self.data("return await window.__tovrinData.exportKeymap();")
        self.assertEqual(report["params"]["path"], keymap_path)
        with open(keymap_path, encoding="utf-8") as handle:
            self.assertEqual(json.load(handle)["bindings"]["bold"], ["Ctrl", "Alt", "B"])
        self.answer_dialog(keymap_path)
        report = self.data("return await window.__tovrinData.importKeymap();")
        self.assertEqual(report, {"ok": True, "message": "keymapImported", "params": {"name": "Default (2)"}})
        active = self.data("const d = window.__tovrinData.shortcuts; const {profiles, activeId} = d.loadProfiles(); "
                           "return profiles.find(p => p.id === activeId);")
        self.assertEqual((active["name"], active["bindings"]["bold"]), ("Default (2)", ["Ctrl", "Alt", "B"]))


if __name__ == "__main__":
    unittest.main()
