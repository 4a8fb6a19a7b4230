"""The Debian package as a user gets it. CPack builds it from this build tree; the test lists it,
has lintian, desktop-file-validate and appstreamcli check it, unpacks it into a scratch root that
stands for the system (its usr/share/hunspell is the system's, where Debian's hunspell packages put
their files), and starts the program from there under Xvfb: the window shows under the desktop
entry's window class, spelling finds the dictionaries through the package's links, notifications
go out under the installed menu entry, and `tovrin --version` answers the project's version."""
import hashlib
import io
import json
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest
import xml.etree.ElementTree as ET

import dbusmock
import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

from support import harness  # noqa: E402
from support.ui_driver import SharedUiTest  # noqa: E402

BUILD_DIR = os.environ.get("TOVRIN_BUILD_DIR", "")
CPACK = os.environ.get("TOVRIN_CPACK", "")
VERSION = os.environ.get("TOVRIN_VERSION", "")
APP_ID = "com.pemro.notes"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]
TOOLS = ["dpkg-deb", "lintian", "desktop-file-validate", "appstreamcli", "xprop", "xwininfo"]
MANIFEST = os.path.join(harness.SOURCE_DIR, "src", "spellcheck", "dictionaries.json")
SCREENSHOTS = os.path.join(harness.SOURCE_DIR, "docs", "screenshots")


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=600, **kwargs)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class PackageTest(SharedUiTest):
    @classmethod
    def setUpClass(cls):
        missing = [t for t in TOOLS if not shutil.which(t)] + ([] if CPACK else ["cpack"])
        if missing:
            raise unittest.SkipTest(f"not installed: {', '.join(missing)}")
        cls.work = tempfile.mkdtemp(prefix="tovrin-package-")
        try:
            built = run(CPACK, "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", cls.work)
            if built.returncode != 0:
                raise AssertionError(f"cpack failed:\n{built.stdout}\n{built.stderr}")
            arch = run("dpkg", "--print-architecture").stdout.strip()
            cls.deb = os.path.join(cls.work, f"tovrin_{VERSION}_{arch}.deb")
            if not os.path.isfile(cls.deb):
                raise AssertionError(f"no {os.path.basename(cls.deb)} in {os.listdir(cls.work)}")
            cls.root = os.path.join(cls.work, "root")
            subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)
            os.symlink("/usr/share/hunspell", os.path.join(cls.root, "usr/share/hunspell"))
            harness.BINARY = os.path.join(cls.root, "usr/bin/tovrin")
            # The desktop finds the package's icons where the system's are.
            cls.saved_data_dirs = os.environ.get("XDG_DATA_DIRS")
            os.environ["XDG_DATA_DIRS"] = os.pathsep.join(
                [os.path.join(cls.root, "usr/share"), cls.saved_data_dirs or "/usr/local/share:/usr/share"])
            super().setUpClass()
        except BaseException:
            shutil.rmtree(cls.work, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            if cls.saved_data_dirs is None:
                os.environ.pop("XDG_DATA_DIRS", None)
            else:
                os.environ["XDG_DATA_DIRS"] = cls.saved_data_dirs
            shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        pass

    def tearDown(self):
        pass

    def members(self):
        listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", self.deb], capture_output=True, check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(listing)) as tar:
            return {m.name.removeprefix("./"): m for m in tar.getmembers() if not m.isdir()}

    def test_package_holds_the_program_its_desktop_files_and_links_to_the_dictionaries(self):
        members = self.members()
        files = {name for name, m in members.items() if m.isfile()}
        expected = {
            "usr/bin/tovrin",
            f"usr/share/applications/{APP_ID}.desktop",
            f"usr/share/metainfo/{APP_ID}.metainfo.xml",
            f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
            "usr/share/doc/tovrin/copyright",
            "usr/share/doc/tovrin/changelog.gz",
            "usr/share/man/man1/tovrin.1.gz",
        } | {f"usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES}
        self.assertEqual(files, expected)
        self.assertTrue(all(m.uid == 0 and m.gid == 0 for m in members.values()), "a file not owned by root")
        self.assertEqual(members["usr/bin/tovrin"].mode, 0o755)
        for size in ICON_SIZES:
            with open(os.path.join(self.root, f"usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png"), "rb") as f:
                header = f.read(24)
            self.assertEqual((int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")), (size, size))

        # Each language's two files are relative links into the system's hunspell folder that
        # lead to the very files the manifest names.
        with open(MANIFEST, encoding="utf-8") as f:
            languages = json.load(f)["languages"]
        links = {name: m.linkname for name, m in members.items() if m.issym()}
        folder = "usr/share/tovrin/dictionaries/"
        self.assertEqual(set(links), {f"{folder}{code}.{ext}" for code in languages for ext in ("aff", "dic")})
        targets = []
        for name, target in sorted(links.items()):
            self.assertRegex(target, r"^\.\./\.\./hunspell/[^/]+$", name)
            code, ext = os.path.basename(name).rsplit(".", 1)
            resolved = os.path.join(self.root, os.path.dirname(name), target)
            self.assertEqual(sha256(resolved), languages[code][ext]["sha256"], name)
            targets.append(os.path.normpath(os.path.join("/", os.path.dirname(name), target)))

        control = {field: run("dpkg-deb", "-f", self.deb, field).stdout.strip()
                   for field in ["Package", "Version", "Depends", "Recommends", "Maintainer"]}
        self.assertEqual(control["Package"], "tovrin")
        self.assertEqual(control["Version"], VERSION)
        depends = {re.split(r"[ (]", d.strip())[0] for d in control["Depends"].split(",")}
        self.assertLessEqual({"libwebkit2gtk-4.1-0", "libgtk-3-0", "libc6"}, depends, control["Depends"])
        # Recommended: exactly the packages that bring the files the links lead to, and voice typing's
        # speech model and GStreamer plugins.
        owners = run("dpkg", "-S", *targets).stdout.splitlines()
        self.assertEqual(len(owners), len(targets), owners)
        voice_typing = {"pocketsphinx-en-us", "gstreamer1.0-plugins-base", "gstreamer1.0-plugins-good"}
        self.assertEqual({r.strip() for r in control["Recommends"].split(",")},
                         {o.split(":")[0] for o in owners} | voice_typing)

    def test_lintian_finds_no_error(self):
        checked = run("lintian", "--fail-on", "error", "--no-tag-display-limit", self.deb)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertNotRegex(checked.stdout, r"(?m)^E: ", checked.stdout)

    def test_desktop_entry_and_metainfo_validate_and_agree_with_the_package(self):
        entry = os.path.join(self.root, f"usr/share/applications/{APP_ID}.desktop")
        checked = run("desktop-file-validate", entry)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertNotIn("error:", checked.stdout)
        metainfo = os.path.join(self.root, f"usr/share/metainfo/{APP_ID}.metainfo.xml")
        checked = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

        component = ET.parse(metainfo).getroot()
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("launchable"), f"{APP_ID}.desktop")
        self.assertEqual(component.find("releases/release").get("version"), VERSION, "the newest release is not this version")
        shots = [os.path.basename(i.text) for i in component.iter("image")]
        self.assertTrue(shots)
        for shot in shots:
            self.assertTrue(os.path.isfile(os.path.join(SCREENSHOTS, shot)), f"{shot} is not in docs/screenshots")

        with open(entry, encoding="utf-8") as f:
            keys = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line and "[" not in line.split("=")[0])
        self.assertEqual(keys["Exec"].split()[0], "tovrin")
        self.assertEqual(keys["Icon"], APP_ID)
        self.assertEqual(keys["Categories"], "Office;", "one main category, so menus list it once")
        # The README names the menus the entry is in.
        menus = {"Office": "Office", "Utility": "Utilities", "AudioVideo": "Sound & Video", "Development": "Programming"}
        listed = " and ".join(menus[c] for c in keys["Categories"].split(";") if c)
        with open(os.path.join(harness.SOURCE_DIR, "README.md"), encoding="utf-8") as f:
            self.assertIn(f"in the desktop's menu ({listed})", f.read())
        # The desktop matches the running window to its entry by the window's class.
        window = harness.wait_until(self.main_window_id, 10)
        self.assertIsNotNone(window, "no window titled Tovrin")
        wm_class = run("xprop", "-id", hex(window), "-display", harness.start_display(), "WM_CLASS").stdout
        self.assertEqual(re.findall(r'"([^"]*)"', wm_class)[-1], keys["StartupWMClass"], wm_class)

    def test_the_window_shows_the_installed_icon_at_its_own_sizes(self):
        # The theme's drawings at the sizes the toolkit picks, rather than the embedded 32-pixel
        # picture and its copy scaled to 128.
        window = harness.wait_until(self.main_window_id, 10)
        self.assertIsNotNone(window, "no window titled Tovrin")
        icons = run("xprop", "-id", hex(window), "-display", harness.start_display(), "-notype", "_NET_WM_ICON").stdout
        sizes = {int(w) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", icons) if w == h}
        self.assertTrue(sizes, icons[:200])
        self.assertTrue(sizes & (set(ICON_SIZES) - {32, 128}), f"only the embedded icon's sizes: {sorted(sizes)}")

    def test_installed_program_answers_its_version(self):
        answered = run(harness.BINARY, "--version")
        self.assertEqual((answered.returncode, answered.stdout.strip()), (0, f"tovrin {VERSION}"))

    def test_spelling_finds_the_dictionaries_through_the_package(self):
        self.new_note("spelling", "teh cat met a zorbl")
        misspelt = lambda: sorted(self.text(e) for e in self.all(".note-document .be-misspelled"))  # noqa: E731
        self.assertTrue(self.wait_until(lambda: misspelt() == ["teh", "zorbl"], 15), misspelt())
        self.wait_file(lambda path, text: "teh cat met a zorbl" in text)
        # The dictionaries came from the installed folder, not from the build tree the program was
        # compiled in: with one link taken away, that folder is the one named as lacking it.
        installed = os.path.join(self.root, "usr/share/tovrin/dictionaries")
        link = os.path.join(installed, "vi.aff")
        target = os.readlink(link)
        os.remove(link)
        try:
            answer = self.invoke("spellcheck_ensure", {"lang": "vi"})
        finally:
            os.symlink(target, link)
        self.assertIn(f"vi is listed in the manifest but its files are missing from {installed}", answer.get("error", ""))

    def test_notifications_go_out_under_the_installed_menu_entry(self):
        daemon, mock = dbusmock.DBusTestCase.spawn_server_template(
            "notification_daemon", {"capabilities": "body actions"}, stdout=subprocess.DEVNULL)
        display = Gdk.Display.open(harness.start_display())
        other = None
        try:
            # Another window takes the focus: only then is a notification shown.
            attributes = Gdk.WindowAttr()
            attributes.window_type, attributes.wclass = Gdk.WindowType.TOPLEVEL, Gdk.WindowWindowClass.INPUT_OUTPUT
            attributes.width, attributes.height = 200, 100
            other = Gdk.Window.new(display.get_default_screen().get_root_window(), attributes, 0)
            other.show()
            other.focus(0)
            display.sync()
            self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return document.hasFocus()") is False))
            self.assertEqual(self.invoke("notify_due_reminders", {"title": "Stand-up", "body": "Room 2"}), {"ok": True})
            calls = mock.GetMethodCalls("Notify", dbus_interface=dbusmock.MOCK_IFACE)
            self.assertEqual(len(calls), 1)
            args = calls[0][1]
            self.assertEqual(str(args[6].get("desktop-entry")), APP_ID)
            self.assertEqual(str(args[2]), os.path.join(self.root, f"usr/share/icons/hicolor/128x128/apps/{APP_ID}.png"))
            # Nothing of its own is written where the desktop keeps entries.
            self.assertFalse(os.path.exists(os.path.join(self.home.path, ".local/share/applications")))
        finally:
            if other:
                other.destroy()
            display.close()
            daemon.terminate()
            daemon.wait()

    @staticmethod
    def main_window_id():
        tree = harness.window_tree("-children")
        for line in tree.splitlines():
            if '"Tovrin": (' in line:
                return int(line.split()[0], 16)
        return None


if __name__ == "__main__":
    unittest.main()
