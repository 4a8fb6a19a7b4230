"""Keyboard shortcut profiles made, renamed and deleted on the settings page, end to end in the real
application with real X keys and clicks, in English and in Arabic. settings.json in the notes folder
shows the profiles and the active one as the page stored them."""
import json

from selenium.webdriver.support.ui import Select

from support.ui_driver import RealKeysTest, set_look

PROFILES = "pemro.shortcut.profiles.v1"
ACTIVE = "pemro.shortcut.activeProfileId"


class ShortcutProfilesTest(RealKeysTest):
    def profiles(self):
        """(the profile names in order, the active profile's name) as settings.json holds them."""
        shortcuts = self.settings_file().get("shortcuts", {})
        if PROFILES not in shortcuts or ACTIVE not in shortcuts:
            return None
        profiles = json.loads(shortcuts[PROFILES])
        active = shortcuts[ACTIVE]
        names = {p["id"]: p["name"] for p in profiles}
        return [p["name"] for p in profiles], names.get(active)

    def wait_profiles(self, names, active):
        self.assertTrue(self.wait_until(lambda: self.profiles() == (names, active), 15),
                        f"settings.json holds {self.profiles()}")

    def open_settings(self):
        self.press("F4")
        self.wait_css('[data-action="new-profile"]')

    def name_field(self, name):
        """The profile name field, once it has the keyboard with `name` in it, all selected."""
        field = self.wait_css('[data-action="profile-name"]')
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
            "const e = arguments[0]; return document.activeElement === e && e.value === arguments[1]"
            " && e.selectionStart === 0 && e.selectionEnd === e.value.length", field, name)),
            f"the name field does not have {name!r} selected: {field.get_attribute('value')!r}")
        return field

    def shown_profile(self):
        return Select(self.wait_css('[data-action="profile"]')).first_selected_option.text

    def prompt_title(self):
        return self.text(self.wait_css(".dialog-backdrop .dialog .dialog-title"))

    def tab_to(self, action):
        """Presses Tab until the control `action` has the keyboard, as a person looks for it."""
        for _ in range(400):
            if self.focused(f"e.dataset.action === '{action}'"):
                return
            self.press("Tab")
        self.fail(f"Tab never reached {action}")

    def test_profiles_are_made_renamed_and_deleted_with_the_pointer(self):
        self.open_settings()
        self.wait_profiles(["Default"], "Default")

        # A new profile is active at once, its name open for editing.
        self.css('[data-action="new-profile"]').click()
        self.name_field("Custom Profile 1")
        self.type("writing")
        self.press("Return")
        self.wait_profiles(["Default", "writing"], "writing")
        self.assertEqual(self.shown_profile(), "writing")

        # A blank name keeps the old one.
        self.css('[data-action="rename-profile"]').click()
        self.name_field("writing")
        self.press("BackSpace", "Return")
        self.assertTrue(self.wait_until(lambda: self.shown_profile() == "writing"))

        # A name is kept too when the field is left for another control.
        self.css('[data-action="new-profile"]').click()
        field = self.name_field("Custom Profile 2")
        self.type("draft")
        # The click is the driver's, not the X server's, so it could overtake the last keys: a person
        # clicks once the name reads as typed.
        self.assertTrue(self.wait_until(lambda: field.get_attribute("value") == "draft"), field.get_attribute("value"))
        self.css('input[aria-label="Search shortcuts"]').click()
        self.wait_profiles(["Default", "writing", "draft"], "draft")

        # Deleting asks first; cancelled, every profile stays.
        self.css('[data-action="delete-profile"]').click()
        self.assertEqual(self.prompt_title(), "Delete the profile “draft”?")
        self.css(".dialog-backdrop .dialog button:not(.danger)").click()
        self.wait_gone(".dialog-backdrop")
        self.assertEqual(self.profiles(), (["Default", "writing", "draft"], "draft"))
        # Agreed to, deleting the active profile makes the first remaining one active.
        self.css('[data-action="delete-profile"]').click()
        self.assertEqual(self.prompt_title(), "Delete the profile “draft”?")
        self.css(".dialog-backdrop .dialog button.danger").click()
        self.wait_profiles(["Default", "writing"], "Default")
        self.assertEqual(self.shown_profile(), "Default")
        self.css('[data-action="delete-profile"]').click()
        self.css(".dialog-backdrop .dialog button.danger").click()
        self.wait_profiles(["writing"], "writing")
        # The last one stays.
        delete = self.css('[data-action="delete-profile"]')
        self.assertFalse(delete.is_enabled(), "the only profile can be deleted")
        self.assertEqual(delete.get_attribute("title"), "The only profile can’t be deleted.")

    def test_profiles_are_made_renamed_and_deleted_from_the_keyboard_in_arabic(self):
        set_look(self.driver, "ar", "light")
        self.open_settings()
        self.assertEqual([self.text(self.css(f'[data-action="{a}"]')) for a in ("new-profile", "rename-profile", "delete-profile")],
                         ["ملف جديد", "إعادة تسمية الملف", "حذف الملف"])
        self.tab_to("profile")
        self.tab_to("new-profile")
        self.press("Return")
        self.name_field("Custom Profile 1")
        self.type("travel")
        self.press("Return")
        self.wait_profiles(["Default", "travel"], "travel")
        # Enter gives the keyboard back to the profile list.
        self.assertTrue(self.wait_until(lambda: self.focused("e.dataset.action === 'profile'")))

        # Escape puts the old name back.
        self.tab_to("rename-profile")
        self.press("Return")
        field = self.name_field("travel")
        self.type("zzz")
        self.assertTrue(self.wait_until(lambda: field.get_attribute("value") == "zzz"))
        self.press("Escape")
        self.assertTrue(self.wait_until(lambda: self.focused("e.dataset.action === 'profile'")))
        self.assertEqual(self.shown_profile(), "travel")

        self.tab_to("rename-profile")
        self.press("Return")
        self.name_field("travel")
        self.type("trips")
        self.press("Return")
        self.wait_profiles(["Default", "trips"], "trips")

        self.tab_to("delete-profile")
        self.press("Return")
        self.assertEqual(self.prompt_title(), "أتحذف الملف «trips»؟")
        self.assertTrue(self.wait_until(lambda: self.focused("e.classList.contains('danger')")))
        self.press("Return")
        self.wait_profiles(["Default"], "Default")
        self.assertFalse(self.css('[data-action="delete-profile"]').is_enabled())
