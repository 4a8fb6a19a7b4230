"""The hub in the real application against a fake AI service on 127.0.0.1: the guided set-up makes a profile
notebook from the user's answers, the research flow has its outline approved and writes its notes into the
research notebook, and the goal plan keeps a goal note. Each flow is left in the middle, the application
restarted, and the flow goes on from its draft. Answers are typed with real keys; the notes are checked in
their files, where the AI's text arrives escaped."""
import glob
import json
import os

from selenium.webdriver.support.ui import Select

from support import harness
from support.ui_driver import save_x_screens
from test_feature_recaps import AssistantTest

# An empty paragraph as the note file holds it.
EMPTY_LINE = r"<p[^>]*>(<br>)?</p>"
OUTLINE = json.dumps({
    "brief": "## Plan\n\n- Costs\n- Builders",
    "experts": [{"name": "Ada", "role": "main", "focus": "costs"},
                {"name": "Bo", "role": "specialist", "focus": "builders"}],
})


class HubTest(AssistantTest):
    # ---- helpers ----
    def restart(self):
        harness.quit_app(self.driver)
        type(self).driver = harness.start_app(self.home)
        self.wait_css('.app[data-hydrated="true"]', 30)

    def local(self, key):
        text = self.driver.execute_script("return localStorage.getItem(arguments[0])", key)
        return json.loads(text) if text else None

    def type_into(self, field, text, replace=False):
        """Types `text` with real keys into the dialog's field `field`, once it has the focus."""
        element = self.wait_css(f'.hub-dialog [data-hub-field="{field}"]')
        element.click()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "return document.activeElement === arguments[0]", element)))
        if replace:
            self.press("ctrl+a")
        self.type_real(text)
        self.assertTrue(self.wait_until(lambda: text in element.get_attribute("value")))

    def step(self, flow, at):
        return self.wait_css(f'.hub-dialog[data-hub-flow="{flow}"][data-hub-step="{at}"]', 15)

    def next(self):
        self.css('.hub-dialog [data-action="hub-next"]').click()

    def open_group(self):
        if self.wait_css("[data-hub-heading]").get_attribute("aria-expanded") != "true":
            self.css("[data-hub-heading]").click()
        self.wait_css('[data-hub-heading][aria-expanded="true"]')

    def notebook(self, pick):
        return next((nb for nb in self.stored_state()["notebooks"] if pick(nb)), None)

    def notice_comes_and_goes(self, check):
        """Shows a notice of a toast's size at the window's foot, runs `check` once it is drawn and once it is gone."""
        self.driver.execute_script("""
            const notice = document.createElement('div');
            notice.className = 'toast info';
            notice.id = 'suite-notice';
            notice.textContent = 'A notice at the foot of the window';
            document.querySelector('.toasts').append(notice);""")
        self.next_frames()
        check()
        self.driver.execute_script("document.getElementById('suite-notice').remove()")
        self.next_frames()
        check()

    def file_holding(self, text):
        found = self.wait_until(lambda: [p for p in self.note_files() if text in self.read(p)], 15)
        self.assertTrue(found, f"no note file holds {text!r}")
        return self.read(found[0])

    # ---- cases ----
    def test_a_set_up_makes_a_profile_notebook_and_goes_on_after_a_restart(self):
        # Home offers the set-up; skipping it counts, and hides it for this run.
        self.css('[data-tab-note="__home__"]').click()
        self.wait_css("[data-hub-offer]")
        self.css('[data-action="hub-offer-skip"]').click()
        self.wait_gone("[data-hub-offer]")
        self.wait_stored(lambda s: s["pemroHub"]["skipCount"] == 1, "one skip of the set-up")
        self.assertIsNone(self.driver.execute_script("return localStorage.getItem('pemro.explorer.myPemroCollapsed')"))
        self.assertFalse(self.all("[data-hub-action]"), "the hub group is open before it was opened")
        self.open_group()
        self.assertEqual(self.driver.execute_script("return localStorage.getItem('pemro.explorer.myPemroCollapsed')"), "0")
        self.css('[data-hub-action="setup"]').click()
        self.step("setup", 0)
        self.type_into("profileName", "Teaching", replace=True)
        self.next()
        self.step("setup", 1)
        self.type_into("about.work", "I teach physics")
        self.next()
        self.step("setup", 2)
        self.type_into("about.goals", "Better labs")
        draft = self.wait_until(lambda: (lambda d: d if d and d["answers"].get("about.goals") == "Better labs" else None)(
            self.local("pemro.hub.setupDraft")))
        self.assertEqual((draft["version"], draft["step"], draft["profileName"], draft["open"]), (4, 2, "Teaching", True))
        save_x_screens(self.driver, "hub-setup")

        # After a restart the set-up opens again where it was left.
        self.restart()
        self.step("setup", 2)
        self.assertEqual(self.css('.hub-dialog [data-hub-field="about.goals"]').get_attribute("value"), "Better labs")
        self.next()
        self.step("setup", 3)
        self.type_into("style.answers", "Short answers")
        self.next()
        self.step("setup", 4)
        self.assertIn("I teach physics", self.text(self.css(".hub-review")))
        self.server.answer_when("You write a short profile", "## Who\n\n- A physics teacher <b>who likes labs</b>")
        self.css('[data-action="hub-make-profile"]').click()
        self.assertTrue(self.wait_until(lambda: not self.all(".hub-dialog"), 20),
                        "".join(self.text(d) for d in self.all(".hub-dialog")))

        # The notebook is stored as soon as it is made, its notes and the hub's choice of it after
        # the notes' files are written.
        notebook = self.wait_until(lambda: self.notebook(lambda nb: nb.get("kind") == "profile" and nb.get("profileNotes")))
        self.assertEqual(notebook["name"], "Teaching")
        self.wait_stored(lambda s: s["pemroHub"]["activeProfileId"] == notebook["id"], "the new profile made the active one")
        notes = {n["id"]: n["title"] for s in notebook["sections"] for n in s["notes"]}
        self.assertEqual(notes[notebook["profileNotes"]["about"]], "About me")
        self.assertEqual(notes[notebook["profileNotes"]["profile"]], "Profile")
        about = self.file_holding("I teach physics")
        self.assertIn("Short answers", about)
        profile = self.file_holding("A physics teacher")
        self.assertIn("&lt;b&gt;who likes labs&lt;/b&gt;", profile)
        self.assertNotIn("<b>", profile)
        sent = self.server.chats()[-1]["body"]["messages"][-1]["content"]
        self.assertIn("I teach physics", sent)
        self.assertIsNone(self.local("pemro.hub.setupDraft"))
        self.css('[data-tab-note="__home__"]').click()
        self.wait_css("[data-home-section]")
        self.assertFalse(self.all("[data-hub-offer]"), "the set-up is offered with a profile in the library")

        # Editing the profile writes its notes again, each kept as a version first.
        self.css('[data-hub-action="edit-profile"]').click()
        self.step("setup", 0)
        self.assertEqual(self.css('.hub-dialog [data-hub-field="profileName"]').get_attribute("value"), "Teaching")
        self.assertEqual(self.local("pemro.hub.setupDraft")["mode"], "edit")
        self.next()
        self.type_into("about.work", "I teach chemistry")
        for at in (2, 3, 4):
            self.next()
            self.step("setup", at)
        self.css('[data-action="hub-make-profile"]').click()
        self.wait_gone(".hub-dialog", 20)
        self.assertNotIn("physics", self.file_holding("I teach chemistry"))
        versions = glob.glob(os.path.join(self.notes_root(), ".backups", "**", "*"), recursive=True)
        self.assertTrue([v for v in versions if os.path.isfile(v) and "I teach physics" in open(v, encoding="utf-8").read()],
                        f"no version copy of the profile's first answers among {versions}")
        self.assertEqual(len([nb for nb in self.stored_state()["notebooks"] if nb.get("kind") == "profile"]), 1)
        # The profile notebook is listed in the hub group, not among the other notebooks.
        self.assertTrue([r for r in self.all(".hub-group .notebook-row .row-label") if self.text(r) == "Teaching"])

    def test_b_research_writes_its_notes_and_goes_on_writing_after_a_restart(self):
        self.open_group()
        self.css('[data-hub-action="research"]').click()
        self.step("research", 0)
        self.type_into("topic", "Solar ovens")
        self.next()
        self.type_into("goal", "Sell them at markets")
        self.next()
        self.step("research", 2)
        self.css('.hub-dialog [data-stage="building"]').click()
        self.next()
        self.type_into("people", "Maria Telkes")
        self.next()
        self.step("research", 4)
        self.css('.hub-dialog [data-option="recentOnly"]').click()
        self.next()
        self.step("research", 5)
        self.server.answer_when("You plan research notes", OUTLINE)
        self.css('[data-action="research-outline"]').click()
        self.wait_css('[data-research-phase="approve"]', 20)
        draft = self.local("pemro.hub.researchDraft")
        self.assertEqual((draft["phase"], draft["answers"]["stage"], draft["answers"]["recentOnly"]), ("approve", "building", True))
        self.assertEqual([e["name"] for e in draft["experts"]], ["Ada", "Bo"])
        self.assertRegex(draft["researchId"], r"^[0-9a-f-]{36}$")
        question = [r for r in self.server.chats() if "You plan research notes" in r["body"]["messages"][0]["content"]][-1]
        self.assertIn("Maria Telkes", question["body"]["messages"][-1]["content"])
        save_x_screens(self.driver, "hub-research-approve")

        # Bo is swapped for another expert, once of the two swaps a research has.
        self.server.answer_when("Propose one expert to replace", '{"name": "Cy", "role": "specialist", "focus": "builders"}')
        # Bo's own button, found by the expert it belongs to and pressed once it takes a press.
        swap = self.css('.hub-dialog .hub-experts [data-expert="1"] [data-action="research-swap"]')
        self.assertIn("Bo", self.text(self.css('.hub-dialog .hub-experts [data-expert="1"]')))
        self.assertTrue(self.wait_until(swap.is_enabled))
        # A notice coming and going at the window's foot (as the previous case's "profile made" does, by
        # its own clock) leaves the button where the pointer is about to press it.
        where = swap.rect
        self.notice_comes_and_goes(lambda: self.assertEqual(swap.rect, where))
        swap.click()
        self.assertTrue(self.wait_until(lambda: "Cy" in self.text(self.css(".hub-experts"))))
        draft = self.wait_until(lambda: (lambda d: d if d["swapsUsed"] == 1 else None)(self.local("pemro.hub.researchDraft")))
        self.assertEqual(([e["name"] for e in draft["experts"]], draft["excluded"]), (["Ada", "Cy"], ["Bo"]))

        # The first note is written; Cancel while the second waits stops its request and keeps the first.
        self.server.answer_when("You are Ada", "# Costs\n\nSteel and glass, see [Prices](https://example.org/prices).")
        self.server.stalled.clear()
        self.server.dropped.clear()
        self.server.answer_next(stall="headers")
        self.css('[data-action="research-approve"]').click()
        self.assertTrue(self.wait_until(self.server.stalled.is_set, 20), "the second note was never asked for")
        self.wait_css(".hub-dialog [data-research-writing]")
        save_x_screens(self.driver, "hub-research-writing")
        self.css('.hub-dialog [data-action="hub-cancel"]').click()
        self.wait_gone(".hub-dialog")
        self.assertTrue(self.wait_until(self.server.dropped.is_set, 15), "Cancel left the request running")
        draft = self.local("pemro.hub.researchDraft")
        self.assertEqual((draft["phase"], [w["index"] for w in draft["written"]]), ("writing", [0]))
        self.file_holding("Steel and glass")
        # Opened again, the writing goes on; the second note fails, and the application is restarted.
        self.server.answer_next(status=500)
        self.wait_css('[data-hub-action="research"]').click()
        self.wait_css(".hub-dialog .hub-failure", 20)
        draft = self.local("pemro.hub.researchDraft")
        self.assertEqual((draft["phase"], [w["index"] for w in draft["written"]]), ("writing", [0]))
        self.restart()
        self.server.answer_when("You are Cy", "# Builders\n\nLocal welders.")
        self.open_group()
        self.wait_css('[data-hub-action="research"]').click()
        self.wait_css('[data-research-phase="done"]', 20)
        save_x_screens(self.driver, "hub-research-done")

        def research_section():
            notebook = self.notebook(lambda nb: nb.get("kind") == "research")
            section = next((s for s in (notebook or {}).get("sections", []) if s["name"] == "Solar ovens"), None)
            return section if section and len(section["notes"]) == 2 else None
        section = self.wait_until(research_section)
        self.assertTrue(section, "the research section never held both notes")
        self.assertEqual(sorted(n["title"] for n in section["notes"]), ["Ada: Solar ovens", "Cy: Solar ovens"])
        # The AI's Markdown is read as Markdown: no empty line after each block, and its link a link.
        ada = self.file_holding("Steel and glass")
        self.assertIn('<a href="https://example.org/prices">Prices</a>', ada)
        self.assertNotIn("[Prices]", ada)
        self.assertNotRegex(ada, EMPTY_LINE)
        self.file_holding("Local welders.")
        ids = sorted(n["id"] for n in section["notes"])
        hub = self.wait_stored(lambda s: s["pemroHub"] if sorted(s["pemroHub"]["researchOnIds"]) == ids else None,
                               "both research notes in the hub")
        self.assertEqual(sorted(m["expertName"] for m in hub["researchMeta"].values()), ["Ada", "Cy"])
        self.assertEqual(next(m["sources"] for m in hub["researchMeta"].values() if m["expertName"] == "Ada"),
                         [{"title": "Prices", "url": "https://example.org/prices"}])
        # Ada's note was written once, before the restart.
        self.assertEqual(len([r for r in self.server.chats() if "You are Ada" in r["body"]["messages"][0]["content"]]), 1)
        self.css('.hub-dialog [data-action="hub-close"]').click()
        self.wait_gone(".hub-dialog")
        self.assertIsNone(self.local("pemro.hub.researchDraft"))

    def test_c_goal_plan_asks_once_and_keeps_a_goal_note(self):
        self.new_notebook("goals")
        self.new_note("inbox", "x")
        self.note_file("inbox", "x")
        self.open_group()
        # The profile notebook is the active one when the plan is asked for: no place for a goal note.
        [r for r in self.all(".hub-group .notebook-row .row-label") if self.text(r) == "Teaching"][0].click()
        profile = self.notebook(lambda nb: nb.get("kind") == "profile")
        self.assertTrue(self.wait_until(lambda: self.data("return d.state().activeNotebookId;") == profile["id"]),
                        "the profile notebook never became the active one")
        self.css('[data-hub-action="goal"]').click()
        self.wait_css('.hub-dialog[data-hub-flow="goal"]')
        self.type_into("request", "Run ten kilometres")
        self.type_into("timeframe", "By June")
        self.type_into("constraints", "Only evenings")
        self.server.answer_next(text='{"question": "How far can you run now?"}')
        self.css('[data-action="goal-plan"]').click()
        self.wait_css('[data-goal-phase="question"]', 20)
        self.assertEqual(self.local("pemro.goalPlan.v1")["question"], "How far can you run now?")

        # The question survives a restart with the rest of the draft.
        self.restart()
        self.open_group()
        self.wait_css('[data-hub-action="goal"]').click()
        self.wait_css('[data-goal-phase="question"]')
        self.assertEqual(self.css('.hub-dialog [data-hub-field="request"]').get_attribute("value"), "Run ten kilometres")
        self.type_into("answer", "Three kilometres")
        plan = {"title": "Ten kilometres by June", "outcome": "Run 10k", "doneLooksLike": "A 10k run",
                "timeframe": "June", "steps": ["Run 3k twice a week", "Add 1k each week"], "assumptions": ["No injury"]}
        self.server.answer_next(text=json.dumps({"plan": plan}))
        self.css('[data-action="goal-plan"]').click()
        self.wait_css('[data-goal-phase="plan"]', 20)
        sent = self.server.chats()[-1]["body"]["messages"][-1]["content"]
        self.assertIn("The user answered: Three kilometres", sent)
        # The dialog names where the note goes, among the user's own notebooks, and takes another.
        where = Select(self.wait_css('.hub-dialog [data-hub-field="notebook"]'))
        own = [o.text for o in where.options]
        self.assertIn("goals", own)
        self.assertNotIn("Teaching", own)
        where.select_by_visible_text("goals")
        self.assertTrue(self.wait_until(lambda: self.local("pemro.goalPlan.v1")["notebookId"]
                                        == self.notebook(lambda nb: nb["name"] == "goals")["id"]))
        save_x_screens(self.driver, "hub-goal-plan")
        self.css('[data-action="goal-keep"]').click()
        self.wait_gone(".hub-dialog", 15)

        state = self.wait_stored(lambda s: s["goalNoteIds"] or None, "a goal note")
        goal = state[-1]
        notebook = self.notebook(lambda nb: nb["name"] == "goals")
        self.assertIn(goal, [n["id"] for s in notebook["sections"] for n in s["notes"]])
        self.assertIn(goal, self.stored_state()["goalKeptAt"])
        text = self.file_holding("Run 3k twice a week")
        self.assertIn("Add 1k each week", text)
        self.assertIsNone(self.local("pemro.goalPlan.v1"))
