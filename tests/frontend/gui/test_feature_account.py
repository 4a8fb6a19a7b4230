"""The account, own AI key and update screens in the real application, against fake services on
127.0.0.1: sign-in through a test browser, the refresh before expiry, sign-out, the own key in the
desktop's secret store, and the update check, the prompt of a copy that is or is not an AppImage,
a failed install, and a signed Debian package handed to the package manager. One start per suite."""
import base64
import json
import os
import shutil
import subprocess
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from support import harness, real_keys
import fake_services
from support.ui_driver import UiTest, save_page_screenshot, save_x_screens, set_look

SHOTS = os.environ.get("TOVRIN_SHOTS", "")
# The application built with the tests' transport, which reaches the fake services.
harness.BINARY = os.environ.get("TOVRIN_TESTNET_BINARY", "")


class ServicesTest(harness.SharedAppTest, UiTest):
    """One run of the application for the whole suite, with the fake services and a keyring."""
    keyring = None
    # Secrets an earlier run left in the desktop's secret store.
    stored_before_start = {}

    @classmethod
    def setUpClass(cls):
        missing = fake_services.missing_tools()
        if missing:
            raise unittest.SkipTest(f"not installed: {', '.join(missing)}")
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise unittest.SkipTest("no private session bus (run under dbus-run-session)")
        cls.services = fake_services.Services()
        os.environ["TOVRIN_TEST_NET"] = cls.services.net_file
        os.environ["no_proxy"] = f"{fake_services.ACCOUNT_HOST},{fake_services.UPDATE_HOST}"
        try:
            super().setUpClass()
        except BaseException:
            cls.stop_services()
            raise

    @classmethod
    def prepare_home(cls, home):
        cls.keyring = fake_services.Keyring(home.path)
        fake_services.install_browser(home.path, cls.services.ca, cls.services.account.port)
        for target, secret in cls.stored_before_start.items():
            cls.keyring.store(target, secret)

    @classmethod
    def stop_services(cls):
        if cls.keyring:
            cls.keyring.stop()
        cls.services.stop()
        os.environ.pop("TOVRIN_TEST_NET", None)
        os.environ.pop("no_proxy", None)

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            cls.stop_services()

    # The application is shared: nothing to start or stop per case.
    def setUp(self):
        pass

    def tearDown(self):
        pass

    def open_settings_at(self, feature):
        self.wait_css('[data-nav="settings"]').click()
        panel = self.wait_css(f'[data-feature="{feature}"]')
        # Scrolls the settings column alone, so nothing around it moves sideways.
        self.driver.execute_script("""
            const body = arguments[0].closest('.settings-body');
            body.scrollTop += arguments[0].getBoundingClientRect().top - body.getBoundingClientRect().top;""", panel)
        return panel

    def set_pref(self, pref, value):
        self.css(f'[data-pref="{pref}"] [data-value="{value}"]').click()
        self.assertTrue(self.wait_until(lambda: self.css(f'[data-pref="{pref}"] [data-value="{value}"]').get_attribute("aria-checked") == "true"))

    def shot(self, name):
        if not SHOTS:
            return
        # The driver's clicks may have scrolled the frame sideways to reach an element; a user's view is not.
        self.driver.execute_script("""
            for (const el of [document.scrollingElement, ...document.querySelectorAll('*')]) {
              if (el && el.scrollLeft) el.scrollLeft = 0;
            }
            return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));""")
        save_page_screenshot(self.driver, os.path.join(SHOTS, name))


class AccountTest(ServicesTest):
    stored_before_start = {"Pemro/own-ai-key": "sk-from-an-earlier-run-wxyz"}

    def status(self):
        return self.css("[data-account-status]").get_attribute("data-account-status")

    def wait_status(self, status, timeout=20):
        self.assertTrue(self.wait_until(lambda: self.status() == status, timeout), f"account state {self.status()}, not {status}")

    def account_text(self):
        return self.text(self.css('[data-feature="account"] .account-state'))

    def setUp(self):
        # Each case starts signed out, with the sessions the service gives by default.
        self.services.account.next_sessions()
        self.open_settings_at("account")
        self.assertTrue(self.wait_until(lambda: self.status() in ("signedIn", "signedOut"), 20), self.status())
        if self.status() == "signedIn":
            self.css('[data-action="sign-out"]').click()
        self.wait_status("signedOut")

    def sign_in(self):
        self.css('[data-action="sign-in"]').click()
        self.wait_status("signedIn")

    def test_sign_in_through_the_browser_refreshes_before_expiry_and_keeps_no_token_in_a_file(self):
        account = self.services.account
        self.open_settings_at("account")
        self.set_pref("theme", "light")
        self.open_settings_at("account")
        self.wait_status("signedOut")
        self.assertIn("You’re not signed in.", self.account_text())
        self.shot("account-signed-out-light-en.png")

        # The session ends 70 s from now: the page refreshes it 10 s after sign-in.
        account.next_sessions(expires_in=70)
        earlier = len(account.snapshot()["grants"])
        self.sign_in()
        self.assertIn("Signed in as sam@example.com", self.account_text())
        self.assertIn(f"{fake_services.ACCOUNT_HOST}/auth/v1/authorize", fake_services.browser_visits(self.home.path))
        account.next_sessions()
        self.assertTrue(self.wait_until(lambda: account.snapshot()["grants"][earlier:] == ["pkce", "refresh_token"], 30),
                        f"grants: {account.snapshot()['grants'][earlier:]}")
        self.assertEqual(self.status(), "signedIn")
        seen = account.snapshot()
        self.assertEqual(seen["apikeys"], {fake_services.ACCOUNT_KEY})
        # Only the rotated refresh token is kept, and only in the secret store.
        self.assertEqual(self.keyring.lookup("Pemro/account-refresh-token"), seen["tokens"][-1])
        self.assertEqual(fake_services.files_holding(self.home.path, seen["tokens"]), [])
        self.assertNotIn("access-", self.driver.find_element(By.TAG_NAME, "body").get_attribute("textContent"))

        self.set_pref("theme", "dark")
        self.open_settings_at("account")
        self.shot("account-signed-in-dark-en.png")
        self.set_pref("language", "ar")
        self.open_settings_at("account")
        self.assertIn("sam@example.com", self.account_text())
        self.assertIn("تسجيل الخروج", self.text(self.css('[data-action="sign-out"]')))
        self.shot("account-signed-in-dark-ar.png")
        self.set_pref("language", "en")
        self.set_pref("theme", "light")
        self.open_settings_at("account")
        self.shot("account-signed-in-light-en.png")

    def test_sign_out_hands_back_the_access_token_and_deletes_the_stored_one(self):
        self.sign_in()
        access = [t for t in self.services.account.snapshot()["tokens"] if t.startswith("access-")][-1]
        self.css('[data-action="sign-out"]').click()
        self.wait_status("signedOut")
        self.assertEqual(self.services.account.snapshot()["logouts"][-1], f"Bearer {access}")
        self.assertIsNone(self.keyring.lookup("Pemro/account-refresh-token"))
        self.assertTrue(self.all('[data-action="sign-in"]'))

    def test_a_sign_in_cancelled_while_the_browser_waits_says_so(self):
        stay = os.path.join(self.home.path, "fake-browser.stay")
        open(stay, "w").close()
        try:
            self.open_settings_at("account")
            self.wait_status("signedOut")
            grants = len(self.services.account.snapshot()["grants"])
            self.css('[data-action="sign-in"]').click()
            self.wait_css('[data-action="cancel-sign-in"]').click()
            error = self.wait_css(".account-error", 15)
            self.assertEqual(self.text(error), "Sign-in was cancelled.")
            self.wait_status("signedOut")
            self.assertEqual(len(self.services.account.snapshot()["grants"]), grants)
        finally:
            os.remove(stay)

    def test_an_anonymous_session_shows_as_anonymous(self):
        self.services.account.next_sessions(user={"id": "user-2", "email": None, "is_anonymous": True})
        self.sign_in()
        self.assertIn("Signed in as anonymous", self.account_text())
        self.assertEqual(self.all(".account-error"), [])
        self.css('[data-action="sign-out"]').click()
        self.wait_status("signedOut")

    def test_the_makers_ai_service_takes_the_session_and_shows_the_allowance(self):
        ai = self.services.ai
        allowance = lambda: self.css("[data-allowance]")  # noqa: E731
        self.open_settings_at("ai")
        self.set_pref("aiConnectionMode", "pemro")
        self.assertEqual(self.all("[data-no-service]"), [], "the build's AI service address did not reach the page")
        self.assertEqual(allowance().get_attribute("data-allowance"), "none")
        self.assertIn("Sign in to your Tovrin account", self.text(allowance()))

        self.open_settings_at("account")
        self.sign_in()
        access = [t for t in self.services.account.snapshot()["tokens"] if t.startswith("access-")][-1]
        self.open_settings_at("ai")
        self.assertTrue(self.wait_until(lambda: allowance().get_attribute("data-allowance") == "known", 20),
                        self.text(allowance()))
        self.assertEqual(self.text(allowance()), "3 of 50 requests used")
        self.assertEqual(ai.received("/allowance")[-1]["headers"].get("Authorization"), f"Bearer {access}")
        self.shot("ai-makers-service-light-en.png")

        # A chat goes to the same service with the session's token, the model and the thinking chosen.
        self.set_pref("pemroThinking", "medium")
        ai.allowance = {"used": 4, "limit": 50}
        self.chord(Keys.CONTROL, "k")
        field = self.wait_css(".ai-panel .ai-input-text")
        field.send_keys("hello from my account")
        self.wait_until(lambda: field.get_attribute("value") == "hello from my account")
        field.send_keys(Keys.ENTER)
        self.assertTrue(self.wait_until(lambda: "Echo: hello from my account" in self.text(self.css(".ai-panel")), 20),
                        self.text(self.css(".ai-panel")))
        sent = ai.chats()[-1]
        self.assertEqual(sent["headers"].get("Authorization"), f"Bearer {access}")
        self.assertEqual((sent["body"]["model"], sent["body"]["reasoning_effort"]), ("openai/gpt-4o-mini", "medium"))
        # The answer counted: the allowance is asked again.
        self.assertTrue(self.wait_until(lambda: self.text(allowance()) == "4 of 50 requests used", 20),
                        self.text(allowance()))
        self.chord(Keys.CONTROL, "k")
        self.wait_gone(".ai-panel")

        # Signing out forgets the allowance.
        self.open_settings_at("account")
        self.css('[data-action="sign-out"]').click()
        self.wait_status("signedOut")
        self.open_settings_at("ai")
        self.assertTrue(self.wait_until(lambda: allowance().get_attribute("data-allowance") == "none"))
        self.assertNotIn("requests used", self.text(self.css('[data-feature="ai"]')))

    def test_the_own_key_is_set_replaced_and_removed_in_the_secret_store_only(self):
        self.set_pref("theme", "light")
        self.open_settings_at("own-ai-key")
        state = lambda: self.css("[data-own-key]").get_attribute("data-own-key")  # noqa: E731
        # The key stored before this run was read at start.
        self.assertEqual(state(), "saved")
        self.assertEqual(self.text(self.css("[data-own-key]")), "A key is saved.")
        self.assertNotIn("wxyz", self.driver.find_element(By.TAG_NAME, "body").get_attribute("textContent"))
        field = self.css('input[name="own-ai-key"]')
        self.assertEqual(field.get_attribute("type"), "password")
        for typed, stored in [("sk-test-0123456789abcdef", "sk-test-0123456789abcdef"),
                              ("  sk-second-key-abcdefgh99  ", "sk-second-key-abcdefgh99")]:
            field.send_keys(typed)
            self.css('[data-action="save-own-key"]').click()
            self.assertTrue(self.wait_until(lambda: self.keyring.lookup("Pemro/own-ai-key") == stored), "the key is not in the secret store")
            self.assertTrue(self.wait_until(lambda: state() == "saved"))
            # Nothing of the key shows once it is saved, not even its last characters.
            page = self.driver.find_element(By.TAG_NAME, "body").get_attribute("textContent")
            self.assertNotIn(stored[-4:], page)
            self.assertEqual(self.text(self.css("[data-own-key]")), "A key is saved.")
            self.assertTrue(self.wait_until(lambda: field.get_attribute("value") == ""), "the typed key stays in the field")
        settings = os.path.join(self.home.path, "Documents", "Tovrin", "settings.json")
        self.assertTrue(self.wait_until(lambda: os.path.exists(settings), 15), "settings.json was not written")
        self.assertEqual(fake_services.files_holding(self.home.path, ["sk-from-an-earlier-run", "sk-test-0123456789abcdef",
                                                                      "sk-second-key-abcdefgh99"]), [])
        self.shot("own-key-saved-light-en.png")

        # Removing asks first: cancelled, the key stays where it is.
        self.css('[data-action="remove-own-key"]').click()
        question = self.wait_css('.dialog[role="dialog"]')
        self.assertIn("Remove your OpenAI key?", self.text(question))
        self.shot("own-key-remove-asked-light-en.png")
        question.find_element(By.CSS_SELECTOR, ".dialog-actions .button:not(.primary)").click()
        self.wait_gone('.dialog[role="dialog"]')
        self.assertEqual(state(), "saved")
        self.assertEqual(self.keyring.lookup("Pemro/own-ai-key"), "sk-second-key-abcdefgh99")
        self.css('[data-action="remove-own-key"]').click()
        self.wait_css('.dialog[role="dialog"] .dialog-actions .primary').click()
        self.assertTrue(self.wait_until(lambda: state() == "none"))
        self.assertTrue(self.wait_until(lambda: self.keyring.lookup("Pemro/own-ai-key") is None), "the key is still stored")


class UpdatesAtStartTest(ServicesTest):
    """What the first start after an earlier install does on its own."""

    @classmethod
    def prepare_home(cls, home):
        super().prepare_home(home)
        # An earlier install left settings.json with the own-key connection, and no key is stored.
        notes = os.path.join(home.path, "Documents", "Tovrin")
        os.makedirs(notes, exist_ok=True)
        with open(os.path.join(notes, "settings.json"), "w", encoding="utf-8") as f:
            json.dump({"format": "pemro-settings", "version": 1, "app": {"aiConnectionMode": "openai", "theme": "light"},
                       "savedAt": "2026-05-01T09:00:00.000Z"}, f)

    def test_without_a_stored_key_the_own_key_connection_falls_back_to_the_account(self):
        settings = os.path.join(self.home.path, "Documents", "Tovrin", "settings.json")

        def saved_app():
            try:
                with open(settings, encoding="utf-8") as f:
                    return json.load(f)["app"]
            except (OSError, ValueError, KeyError):
                return {}
        # The file was read back at this first start (the theme came with it), and written again.
        self.assertTrue(self.wait_until(lambda: saved_app().get("aiConnectionMode") == "pemro", 20), saved_app())
        self.assertEqual(saved_app().get("theme"), "light")

    def test_the_check_after_start_fails_quietly(self):
        releases = self.services.releases
        self.open_settings_at("updates")
        self.assertTrue(self.wait_until(lambda: "/latest.json" in releases.paths(), 30), "no check after start")
        self.assertTrue(self.wait_until(lambda: self.all('[data-feature="updates"] [data-update-status="failed"]')))
        self.assertIn("Couldn't check for updates", self.text(self.css('[data-feature="updates"]')))
        self.assertEqual(self.all('[data-feature="update-prompt"]'), [])
        self.assertEqual(releases.paths().count("/latest.json"), 1)


class UpdatePromptTest(ServicesTest):
    """What the update suites share: reading and closing the update prompt."""

    def setUp(self):
        # The check after start has asked (and found nothing), so a release a case publishes
        # opens no prompt of its own over the page the case clicks.
        self.assertTrue(self.wait_until(lambda: "/latest.json" in self.services.releases.paths(), 30),
                        "no check after start")

    def prompt(self):
        return self.wait_css('[data-feature="update-prompt"]', 20)

    def prompt_state(self, status):
        self.assertTrue(self.wait_until(lambda: self.all(f'[data-feature="update-prompt"][data-update-status="{status}"]'), 20),
                        f"the prompt does not show {status}")
        return self.css('[data-feature="update-prompt"]')

    def close_prompt(self, action):
        self.css(f'[data-feature="update-prompt"] [data-action="{action}"]').click()
        self.wait_gone('[data-feature="update-prompt"]')

    def actions(self):
        return [b.get_attribute("data-action") for b in self.all('[data-feature="update-prompt"] .dialog-actions .button')]

    def check_for_update(self):
        """Asks for updates from the settings; the prompt that offers one."""
        self.open_settings_at("updates")
        self.css('[data-action="check-updates"]').click()
        return self.prompt_state("available")

    def check_offers_update(self):
        """check_for_update, where this copy is offered the install itself."""
        prompt = self.check_for_update()
        self.assertIn("You have version 0.1.2. Tovrin restarts once the update is installed.", self.text(prompt))
        self.assertEqual(self.actions(), ["update-later", "install-update"])
        return prompt


class UpdatesTest(UpdatePromptTest):
    """The check the user asks for, and the update it offers to a copy that is not an AppImage."""

    def test_check_for_updates_says_when_tovrin_is_up_to_date(self):
        self.services.releases.release("0.1.2", notes="- Nothing new")
        self.open_settings_at("updates")
        self.css('[data-action="check-updates"]').click()
        prompt = self.prompt_state("upToDate")
        self.assertEqual(self.text(prompt.find_element(By.CSS_SELECTOR, ".dialog-title")), "Tovrin is up to date")
        self.assertIn("You have the latest version, 0.1.2.", self.text(prompt))
        self.close_prompt("update-close")
        # The About box's check reports on its line and opens no prompt.
        self.open_settings_at("updates")
        self.css('[data-action="about"]').click()
        self.wait_css('[data-action="about-check-updates"]').click()
        self.assertTrue(self.wait_until(lambda: self.all('[data-feature="about-update"] [data-update-status="upToDate"]')))
        self.assertEqual(self.all('[data-feature="update-prompt"]'), [])
        self.css(".dialog.about .dialog-actions .button").click()
        self.wait_gone(".dialog.about")

    def test_an_update_is_offered_with_its_notes_and_comes_through_the_package_manager(self):
        # Not an AppImage: the running copy cannot replace itself, so no Install button is offered.
        releases = self.services.releases
        releases.release("0.2.0", notes="• Faster start\n\n- Quieter sync ", notes_ar="• بدء أسرع\n- مزامنة أهدأ")
        self.open_settings_at("updates")
        self.set_pref("theme", "light")
        prompt = self.check_for_update()
        self.assertEqual(self.text(prompt.find_element(By.CSS_SELECTOR, ".dialog-title")), "Tovrin 0.2.0 is available")
        self.assertIn("You have version 0.1.2. Install the update with your system’s package manager, or download it "
                      "from tovrin.app.", self.text(prompt))
        self.assertEqual([self.text(li) for li in prompt.find_elements(By.CSS_SELECTOR, ".update-notes li")], ["Faster start", "Quieter sync"])
        self.assertEqual(self.actions(), ["update-close"])
        self.shot("update-prompt-light-en.png")
        self.close_prompt("update-close")
        self.assertNotIn("/Tovrin-0.2.0.AppImage", releases.paths())

        self.set_pref("theme", "dark")
        self.set_pref("language", "ar")
        prompt = self.check_for_update()
        self.assertEqual(self.text(prompt.find_element(By.CSS_SELECTOR, ".dialog-title")), "الإصدار 0.2.0 من Tovrin متاح")
        self.assertEqual([self.text(li) for li in prompt.find_elements(By.CSS_SELECTOR, ".update-notes li")], ["بدء أسرع", "مزامنة أهدأ"])
        self.assertIn("ثبّت التحديث بمدير الحزم في نظامك", self.text(prompt))
        self.assertEqual(self.actions(), ["update-close"])
        self.shot("update-prompt-dark-ar.png")
        self.close_prompt("update-close")
        self.set_pref("language", "en")
        self.set_pref("theme", "light")


class AppImageUpdatesTest(UpdatePromptTest):
    """Tovrin run as an AppImage in a folder it can write: the prompt offers the install."""

    @classmethod
    def prepare_home(cls, home):
        super().prepare_home(home)
        cls.appimage = os.path.join(home.path, "Applications", "Tovrin.AppImage")
        os.makedirs(os.path.dirname(cls.appimage))
        with open(cls.appimage, "w") as f:
            f.write("#!/bin/sh\n")
        os.environ["APPIMAGE"] = cls.appimage

    @classmethod
    def stop_services(cls):
        os.environ.pop("APPIMAGE", None)
        super().stop_services()

    def test_the_install_is_offered_and_a_failed_one_says_so_and_changes_nothing(self):
        releases = self.services.releases
        releases.release("0.2.0", notes="• Faster start")
        self.open_settings_at("updates")
        self.set_pref("theme", "light")
        self.check_offers_update()

        # The release server has no artifact: the download fails.
        self.css('[data-action="install-update"]').click()
        failed = self.wait_css('[data-feature="update-prompt"] .update-failed', 30)
        self.assertEqual(self.text(failed), "The update could not be installed. Check your connection and try again.")
        self.assertEqual(self.text(self.css('[data-action="install-update"]')), "Try again")
        self.assertIn("/Tovrin-0.2.0.AppImage", releases.paths())
        self.shot("update-install-failed-light-en.png")
        self.close_prompt("update-later")
        with open(self.appimage) as f:
            self.assertEqual(f.read(), "#!/bin/sh\n")
        self.assertEqual(os.listdir(os.path.dirname(self.appimage)), ["Tovrin.AppImage"])


class PackageUpdatesTest(UpdatePromptTest):
    """An update published as a Debian package, signed with a key the test makes: the prompt offers
    the install only to the copy the package installed (here the program under test, once a fake
    dpkg-query lists it as the package's), and the verified package goes to the package manager
    through pkexec, which here records what it is given and answers as when the password is not
    given."""

    @classmethod
    def prepare_home(cls, home):
        super().prepare_home(home)
        if not shutil.which("minisign"):
            raise unittest.SkipTest("minisign is not installed")
        keys = os.path.join(home.path, "release-keys")
        os.makedirs(keys)
        cls.secret = os.path.join(keys, "release.key")
        public = os.path.join(keys, "release.pub")
        subprocess.run(["minisign", "-G", "-W", "-f", "-p", public, "-s", cls.secret], check=True, capture_output=True)
        with open(public, "rb") as f:
            pubkey = base64.b64encode(f.read()).decode()
        with open(cls.services.net_file) as f:
            net = json.load(f)
        net["update_pubkey"] = pubkey
        net["update_package_program"] = os.path.realpath(harness.BINARY)
        with open(cls.services.net_file, "w") as f:
            json.dump(net, f)
        # pkexec, as the application finds it on its PATH.
        cls.bin = os.path.join(home.path, "fake-bin")
        os.makedirs(cls.bin)
        cls.handed = os.path.join(home.path, "handed-to-pkexec")
        with open(os.path.join(cls.bin, "pkexec"), "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" > '{cls.handed}.args'\n/bin/cp \"$5\" '{cls.handed}.deb'\nexit 126\n")
        os.chmod(os.path.join(cls.bin, "pkexec"), 0o755)
        # dpkg's list of the package's files: absent while the package is not installed.
        cls.package_files = os.path.join(home.path, "package-files")
        with open(os.path.join(cls.bin, "dpkg-query"), "w") as f:
            f.write(f"#!/bin/sh\n[ \"$*\" = '--listfiles tovrin' ] || exit 64\nexec /bin/cat '{cls.package_files}'\n")
        os.chmod(os.path.join(cls.bin, "dpkg-query"), 0o755)
        cls.saved_path = os.environ["PATH"]
        os.environ["PATH"] = cls.bin + os.pathsep + cls.saved_path

    @classmethod
    def stop_services(cls):
        if getattr(cls, "saved_path", None):
            os.environ["PATH"] = cls.saved_path
        super().stop_services()

    def sign(self, name, data):
        path = os.path.join(self.home.path, name)
        with open(path, "wb") as f:
            f.write(data)
        subprocess.run(["minisign", "-S", "-s", self.secret, "-m", path, "-x", path + ".minisig", "-t", "test release"],
                       check=True, capture_output=True)
        with open(path + ".minisig") as f:
            return f.read()

    def test_a_package_update_is_verified_and_handed_to_the_package_manager(self):
        package = b"!<arch>\ndebian-binary   tovrin 0.2.0 for the test\n"
        releases = self.services.releases
        releases.release("0.2.0", notes="• Faster start",
                         artifact=("tovrin_0.2.0_amd64.deb", package, self.sign("signed.deb", package)))
        # A copy the package did not install (the build folder's, a `make install` one) is told
        # where to get the update, and nothing is downloaded.
        prompt = self.check_for_update()
        self.assertIn("Install the update with your system’s package manager, or download it from tovrin.app.",
                      self.text(prompt))
        self.assertEqual(self.actions(), ["update-close"])
        self.close_prompt("update-close")
        self.assertNotIn("/tovrin_0.2.0_amd64.deb", releases.paths())

        with open(self.package_files, "w") as f:
            f.write(f"/usr/bin\n{os.path.realpath(harness.BINARY)}\n/usr/share/doc/tovrin\n")
        self.check_offers_update()
        save_x_screens(self.driver, "update-prompt-package")

        # The user cancels the system's password prompt (pkexec answers 126): the prompt says so,
        # not that the connection failed.
        display = harness.start_display()
        origin = real_keys.page_origin(self.driver, display, real_keys.focus_window(display, "Tovrin"))
        real_keys.click_element(self.driver, display, origin, self.css('[data-action="install-update"]'))
        failed = self.wait_css('[data-feature="update-prompt"] .update-failed', 60)
        self.assertEqual(self.text(failed), "The update was not installed: the password was not given, or the system "
                                            "did not allow the install.")
        save_x_screens(self.driver, "update-prompt-package-failed")
        dark = self.driver.execute_script("return document.documentElement.classList.contains('dark')")
        set_look(self.driver, "ar", "light")
        self.assertEqual(self.text(self.css('[data-feature="update-prompt"] .update-failed')),
                         "لم يُثبَّت التحديث: لم تُدخل كلمة المرور، أو لم يسمح النظام بالتثبيت.")
        set_look(self.driver, "en", "dark" if dark else "light")
        self.assertIn("/tovrin_0.2.0_amd64.deb", releases.paths())
        with open(self.handed + ".args") as f:
            args = f.read().splitlines()
        self.assertEqual(os.path.basename(args[0]), "apt-get")
        self.assertEqual(args[1:4], ["install", "--yes", "--no-remove"])
        self.assertTrue(args[4].endswith(".deb") and os.path.isabs(args[4]), args)
        with open(self.handed + ".deb", "rb") as f:
            self.assertEqual(f.read(), package, "the package manager is given the verified bytes")
        self.assertFalse(os.path.exists(os.path.dirname(args[4])), "the package is removed once handed over")
        self.close_prompt("update-later")

        # A package changed after it was signed never reaches the package manager.
        os.remove(self.handed + ".args")
        releases.release("0.3.0", artifact=("tovrin_0.3.0_amd64.deb", package + b"x", self.sign("other.deb", package)))
        self.check_for_update()
        self.css('[data-action="install-update"]').click()
        failed = self.wait_css('[data-feature="update-prompt"] .update-failed', 60)
        # Said as what it is, not as a connection to check.
        self.assertEqual(self.text(failed), "The download failed its signature check, so nothing was installed.")
        set_look(self.driver, "ar", "light")
        self.assertEqual(self.text(self.css('[data-feature="update-prompt"] .update-failed')),
                         "لم يجتز التنزيل فحص التوقيع، لذا لم يُثبَّت شيء.")
        set_look(self.driver, "en", "dark" if dark else "light")
        self.assertIn("/tovrin_0.3.0_amd64.deb", releases.paths())
        self.assertFalse(os.path.exists(self.handed + ".args"))
        # The same file would fail again: no second try of it is offered, only the way out.
        self.assertEqual(self.all('[data-feature="update-prompt"] [data-action="install-update"]'), [])
        self.close_prompt("update-close")


if __name__ == "__main__":
    unittest.main()
