"""Voice typing in the real application: the chat's voice button pressed with the real pointer, a
recording heard in place of the microphone (TOVRIN_VOICE_TYPING_RECORDING), its words typed into
the chat input as it plays, beside keys typed meanwhile, Escape with a real key to stop; words
corrected with real keys while a longer reading is still being heard; presses while the model still
loads; and the notice, in English and Arabic, when there is no microphone. One start per suite."""
import json
import os
import re
import unittest

from support import harness, real_keys
from support.ui_driver import UiTest

SHOTS = os.environ.get("TOVRIN_SHOTS", "")
# Words the engine is known to find in the recording ("he was not an ill disposed young man").
HEARD_FIRST = "he was"
HEARD_LAST = "young man"
# Typed while it listens: no word of the recording.
TYPED = " signed Margo"


class VoiceTypingSuite(harness.SharedAppTest, UiTest):
    @classmethod
    def setUpClass(cls):
        if not real_keys.have_xdotool():
            raise unittest.SkipTest("xdotool is not installed (scripts/install-deps installs it)")
        if not os.environ.get("TOVRIN_VOICE_TYPING_RECORDING"):
            raise unittest.SkipTest("no test recording was made (sox and pocketsphinx-testdata)")
        super().setUpClass()
        cls.manager = harness.start_window_manager(cls.home)

    @classmethod
    def tearDownClass(cls):
        harness.stop_window_manager(cls.manager)
        super().tearDownClass()

    def setUp(self):
        self.display = harness.start_display()

    def tearDown(self):
        pass

    def window(self):
        return real_keys.focus_window(self.display, "Tovrin")

    def press(self, chord):
        self.window()
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.hasFocus()")),
                        "the page never had the keyboard focus")
        real_keys.press(self.display, chord)

    def open_chat(self):
        if not self.all(".ai-panel"):
            self.press("ctrl+k")
        field = self.wait_css(".ai-panel .ai-input-text")
        self.driver.execute_script("arguments[0].focus()", field)
        return field

    def press_voice_button(self):
        origin = real_keys.page_origin(self.driver, self.display, self.window())
        real_keys.click_element(self.driver, self.display, origin, self.css('[data-action="voice-typing"]'))

    def voice_state(self):
        return self.css('[data-action="voice-typing"]').get_attribute("data-state")

    def wait_voice_state(self, state, timeout=30):
        self.assertTrue(self.wait_until(lambda: self.voice_state() == state, timeout),
                        f"the voice button never showed {state} (shows {self.voice_state()})")

    def input_text(self):
        return self.css(".ai-panel .ai-input-text").get_attribute("value")

    def notices(self):
        return [self.text(n) for n in self.all(".toasts .toast-text")]

    def stored_draft(self):
        text = self.driver.execute_script("return localStorage.getItem('vestimor-storage')")
        state = json.loads(text)["state"] if text else {}
        chat = self.driver.execute_script("return document.querySelector('.ai-panel')?.dataset.conversationId")
        return (state.get("chatDrafts") or {}).get(chat)

    def shot(self, name):
        if SHOTS:
            harness.run_async(self.driver, "await new Promise(r => requestAnimationFrame(() => r()))")
            os.system(f"DISPLAY={self.display} import -window root {os.path.join(SHOTS, name)}.png")


class DictationTest(VoiceTypingSuite):
    def test_a_recording_types_its_words_into_the_chat_input_and_ends_after_the_silence(self):
        field = self.open_chat()
        field.send_keys("Note:")
        self.press_voice_button()
        self.wait_voice_state("listening")
        self.assertTrue(self.driver.execute_script(
            "return document.activeElement && document.activeElement.matches('.ai-input-text')"),
            "the chat input lost the keyboard focus to the voice button")
        self.assertTrue(self.css(".ai-voice-mark").is_displayed(), "no listening mark shows")
        self.assertTrue(self.wait_until(lambda: HEARD_FIRST in self.input_text(), 30),
                        f"no words appeared in the input: {self.input_text()!r}")
        self.shot("voice-listening-en-dark")
        # The recording plays through: the final text, then the silence ends the listening.
        self.wait_voice_state("idle", 60)
        text = self.input_text()
        self.assertTrue(text.startswith("Note: he was not"), text)
        self.assertIn(HEARD_LAST, text)
        self.assertTrue(self.wait_until(lambda: self.stored_draft() == text), "the draft was not kept")

    def test_b_escape_stops_and_keeps_what_was_heard(self):
        self.open_chat()
        self.press("ctrl+a")
        self.press("BackSpace")
        self.assertTrue(self.wait_until(lambda: self.input_text() == ""), "the input was not emptied")
        self.press_voice_button()
        self.wait_voice_state("listening")
        self.assertTrue(self.wait_until(lambda: HEARD_FIRST in self.input_text(), 30),
                        f"no words appeared in the input: {self.input_text()!r}")
        self.driver.execute_script("""
            window.__ended = [];
            window.__TOVRIN__.listen('voice-typing-ended', payload => window.__ended.push(payload.reason));""")
        self.press("Escape")
        self.wait_voice_state("idle")
        self.assertTrue(self.all(".ai-panel"), "Escape closed the chat instead of stopping")
        # The button is idle at once; the last words heard before the stop may still replace the
        # partial ones, up to the end of the session.
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return window.__ended")),
                        "the listening never ended")
        self.assertEqual(self.driver.execute_script("return window.__ended"), ["stopped"])
        kept = self.input_text()
        self.assertTrue(kept.startswith(HEARD_FIRST), kept)
        # Stopped: the rest of the recording types nothing more.
        self.assertFalse(self.css('[data-action="voice-typing"]').get_attribute("aria-pressed") == "true")
        self.assertTrue(self.wait_until(lambda: self.stored_draft() == kept), "the draft was not kept")

    def test_c_keys_typed_while_it_listens_stay_whole_between_the_words_heard_before_and_after(self):
        self.open_chat()
        self.press("ctrl+a")
        self.press("BackSpace")
        self.assertTrue(self.wait_until(lambda: self.input_text() == ""), "the input was not emptied")
        self.driver.execute_script("""
            window.__finals = [];
            window.__TOVRIN__.listen('voice-typing-final', payload => window.__finals.push(payload.text));""")
        self.press_voice_button()
        self.wait_voice_state("listening")
        self.assertTrue(self.wait_until(lambda: HEARD_FIRST in self.input_text(), 30),
                        f"no words appeared in the input: {self.input_text()!r}")
        # Typed at the end of the words while the rest of the sentence is still being heard.
        self.window()
        real_keys.type_text(self.display, TYPED, 40)
        self.wait_voice_state("idle", 60)
        text = self.input_text()
        finals = self.driver.execute_script("return window.__finals")
        self.assertTrue(finals, "no final words came")
        self.assertEqual(text.count(TYPED), 1, text)
        # After the words heard before the keys, and before the words heard after them: without the
        # keys, each final text shows once.
        self.assertTrue(text.startswith(HEARD_FIRST), text)
        heard = text.replace(TYPED, "", 1)
        for words in finals:
            self.assertEqual(heard.count(words), 1, f"{words!r} in {text!r}")
        self.assertTrue(self.wait_until(lambda: self.stored_draft() == text), "the draft was not kept")


class CorrectionTest(VoiceTypingSuite):
    """A longer reading ("and mister john dashwood had then leisure to consider how much there might
    be prudently in his power to do for them"), corrected with real keys while it is heard."""

    def test_words_corrected_while_it_listens_stay_corrected_and_the_words_are_written_once(self):
        field = self.open_chat()
        self.press("ctrl+a")
        self.press("BackSpace")
        self.assertTrue(self.wait_until(lambda: self.input_text() == ""), "the input was not emptied")
        # What was heard, and every edit the keys made, in the order they came.
        self.driver.execute_script("""
            const log = window.__log = [];
            for (const kind of ['partial', 'final'])
              window.__TOVRIN__.listen('voice-typing-' + kind, p => log.push({kind, text: p.text}));
            arguments[0].addEventListener('input',
              e => log.push({kind: 'key', type: e.inputType, value: e.target.value}));""", field)
        self.press_voice_button()
        self.wait_voice_state("listening")
        # Backspace over the last word heard so far, once it is a long one and more is still to come.
        self.assertTrue(self.wait_until(lambda: re.search(r"\S+ \S{4,}$", self.input_text()), 30),
                        f"no words appeared in the input: {self.input_text()!r}")
        self.window()
        real_keys.xdotool(self.display, "key", "--clearmodifiers", "End", "BackSpace", "BackSpace")
        # Home (of the box: its words wrap), then typing before the words; then inside them, after the first.
        real_keys.press(self.display, "ctrl+Home")
        real_keys.type_text(self.display, "Hi: ", 40)
        self.assertTrue(self.wait_until(lambda: self.input_text().startswith("Hi: ")), self.input_text())
        first = self.input_text()[4:].split(" ")[0]
        real_keys.xdotool(self.display, "key", "--clearmodifiers", *["Right"] * len(first))
        real_keys.type_text(self.display, " truly", 40)
        self.wait_voice_state("idle", 60)
        text = self.input_text()
        log = self.driver.execute_script("return window.__log")
        keys = [n for n, entry in enumerate(log) if entry["kind"] == "key"]
        finals = [entry["text"] for entry in log if entry["kind"] == "final"]
        self.assertTrue(finals, "no final words came")
        self.assertTrue(any(entry["kind"] == "final" for entry in log[keys[-1]:]),
                        f"the reading ended before the keys were typed: {log}")
        # The person's text stays whole, where it was typed.
        self.assertTrue(text.startswith("Hi: "), text)
        self.assertEqual(text.count("Hi: "), 1, text)
        self.assertEqual(text.count(" truly"), 1, text)
        # The word cut short stays as it was left.
        cut = [entry["value"] for entry in log if entry.get("type") == "deleteContentBackward"][-1]
        stub = cut.split(" ")[-1]
        if stub:
            self.assertRegex(text, rf"(^|\s){re.escape(stub)}(\s|$)", f"{stub!r} (from {cut!r}) is gone")
        # Nothing was written twice: no word shows more often than the engine heard it.
        heard = " ".join(finals).split()
        checked = [word for word in set(heard) if len(word) >= 4 and word != stub]
        self.assertGreaterEqual(len(checked), 3, finals)
        for word in checked:
            self.assertLessEqual(text.split().count(word), heard.count(word), f"{word!r} twice in {text!r}")
        self.assertTrue(self.wait_until(lambda: self.stored_draft() == text), "the draft was not kept")


class SlowModelTest(VoiceTypingSuite):
    """The speech model loads only once the test lets it (TOVRIN_VOICE_TYPING_MODEL_GATE), as on a
    slow or busy machine."""

    @classmethod
    def prepare_home(cls, home):
        cls.gate = os.path.join(home.path, "model-may-load")
        os.environ["TOVRIN_VOICE_TYPING_MODEL_GATE"] = cls.gate

    @classmethod
    def tearDownClass(cls):
        # Sessions still waiting for their model end before the application does.
        cls.let_the_model_load()
        os.environ.pop("TOVRIN_VOICE_TYPING_MODEL_GATE", None)
        super().tearDownClass()

    @classmethod
    def let_the_model_load(cls):
        open(cls.gate, "a").close()

    def microphone_open(self):
        return harness.held_open(os.environ["TOVRIN_VOICE_TYPING_RECORDING"])

    def test_a_start_stopped_before_the_model_loaded_lets_go_of_the_microphone_at_once(self):
        self.open_chat()
        self.driver.execute_script("""
            window.__sessionEvents = [];
            for (const name of ['voice-typing-started', 'voice-typing-ended'])
              window.__TOVRIN__.listen(name, () => window.__sessionEvents.push(name));""")
        self.press_voice_button()
        self.wait_voice_state("listening")
        self.assertTrue(self.wait_until(self.microphone_open), "the microphone was never opened")
        self.press_voice_button()
        self.wait_voice_state("idle")
        self.assertTrue(self.wait_until(lambda: not self.microphone_open()), "the microphone stays open")
        # Let go of while the model is still held back: it never listened.
        self.assertNotIn("voice-typing-started", self.driver.execute_script("return window.__sessionEvents"))

    def test_b_start_stop_start_at_once_listens_and_shows_it(self):
        self.open_chat()
        self.press("ctrl+a")
        self.press("BackSpace")
        self.assertTrue(self.wait_until(lambda: self.input_text() == ""), "the input was not emptied")
        for _ in range(3):
            self.press_voice_button()
        self.wait_voice_state("listening")
        self.assertEqual(self.css('[data-action="voice-typing"]').get_attribute("aria-pressed"), "true")
        self.assertTrue(self.wait_until(self.microphone_open), "nothing listens")
        # The model loads for every session asked for: the one that was stopped says nothing more,
        # and the last hears the recording through to its end.
        self.let_the_model_load()
        self.assertTrue(self.wait_until(lambda: HEARD_LAST in self.input_text(), 60),
                        f"the words did not come: {self.input_text()!r}")
        self.wait_voice_state("idle", 60)
        text = self.input_text()
        self.assertEqual(text.count(HEARD_FIRST), 1, text)
        self.assertEqual(text.count(HEARD_LAST), 1, text)
        self.assertTrue(self.wait_until(lambda: not self.microphone_open()), "the microphone stays open")


class NoMicrophoneTest(VoiceTypingSuite):
    """The recording named does not exist: the source cannot open, as with no microphone."""

    def test_the_notice_says_so_in_english_and_in_arabic(self):
        self.open_chat()
        self.press_voice_button()
        notice = "No microphone was found. Connect one and try again."
        self.assertTrue(self.wait_until(lambda: notice in self.notices()), f"notices: {self.notices()}")
        self.assertEqual(self.voice_state(), "idle")
        self.shot("voice-no-microphone-en-dark")
        # The notice covers the input's row while it shows; it goes by itself.
        self.wait_gone(".toasts .toast-text", timeout=20)
        self.data_update({"language": "ar", "theme": "light"})
        field = self.open_chat()
        self.assertEqual(self.driver.execute_script("return getComputedStyle(arguments[0]).direction", field), "rtl")
        button = self.css('[data-action="voice-typing"]')
        self.assertEqual(button.get_attribute("aria-label"), "الكتابة الصوتية")
        # Right to left: the voice button sits to the left of the saved prompts, inside the input's row.
        boxes = self.driver.execute_script(
            "return ['[data-action=voice-typing]', '[data-action=saved-prompts]', '.ai-input']"
            ".map(s => document.querySelector(s).getBoundingClientRect().toJSON())")
        voice, prompts, row = boxes
        self.assertLess(voice["right"], prompts["left"] + 1)
        self.assertGreaterEqual(voice["left"], row["left"])
        self.press_voice_button()
        arabic = "لم يُعثر على ميكروفون. صِل ميكروفونًا ثم حاول مجددًا."
        self.assertTrue(self.wait_until(lambda: arabic in self.notices()), f"notices: {self.notices()}")
        self.shot("voice-no-microphone-ar-light")

    def data_update(self, values):
        answer = harness.run_async(self.driver, "await window.__tovrinDataReady; window.__tovrinData.update(args[0]);",
                                   values)
        self.assertNotIn("error", answer, answer.get("error"))
