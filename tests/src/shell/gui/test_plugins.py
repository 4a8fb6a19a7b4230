"""The shell's plugin commands from the page: the permission check in front of them, the opener,
the dialogs with file access, the clipboard and the window, driven through WebDriver under Xvfb."""
import os
import shutil
import struct
import subprocess
import unittest
import urllib.parse
import zlib

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

from support import harness, real_clipboard, stand_in_opener  # noqa: E402
from selenium.common.exceptions import WebDriverException  # noqa: E402
from selenium.webdriver.support import expected_conditions  # noqa: E402
from support.harness import window_geometry  # noqa: E402
from support.harness import run_async  # noqa: E402

ACL = "Command {} not allowed by ACL"


opened = stand_in_opener.opened


class PermissionTest(harness.SharedAppTest):
    @classmethod
    def prepare_home(cls, home):
        cls.opener_log = stand_in_opener.install(home)

    def test_one_granted_and_one_refused_call_per_plugin(self):
        picked = os.path.join(self.home.path, "picked.txt")
        with open(picked, "w") as f:
            f.write("picked")
        self.assertEqual(self.invoke("automation_answer_dialog", {"answer": picked}), {"ok": None})
        granted = [
            ("plugin:app|version", {}, {"ok": "0.1.2"}),
            ("plugin:clipboard-manager|write_text", {"text": "x"}, {"ok": None}),
            # Text on the clipboard is no picture.
            ("plugin:clipboard-manager|read_image", {}, {"error": "The clipboard holds no image."}),
            ("plugin:dialog|open", {"title": "Pick"}, {"ok": picked}),
            ("plugin:event|emit", {"event": "probe", "payload": 1}, {"ok": None}),
            ("plugin:fs|read_text_file", {"path": picked}, {"ok": "picked"}),
            # Granted, but only below a folder dropped onto the window.
            ("plugin:fs|read_dir", {"path": self.home.path}, {"error": f"forbidden path: {self.home.path}"}),
            ("plugin:opener|open_url", {"url": "https://example.org/a?b=c"}, {"ok": None}),
            ("plugin:path|join", {"paths": ["/a", "b/", "../c"]}, {"ok": "/a/c"}),
            ("plugin:webview|get_all_webviews", {}, {"ok": [{"label": "main", "windowLabel": "main"}]}),
            ("plugin:window|is_visible", {"label": "main"}, {"ok": True}),
        ]
        for command, args, expected in granted:
            with self.subTest(command=command):
                self.assertEqual(self.invoke(command, args), expected)
        refused = ["plugin:window|set_title", "plugin:app|set_app_theme", "plugin:clipboard-manager|clear",
                   "plugin:dialog|message", "plugin:dialog|ask",
                   "plugin:event|nope", "plugin:fs|remove", "plugin:fs|read_dir_recursive", "plugin:image|to_png",
                   "plugin:menu|destroy", "plugin:opener|open_with", "plugin:path|home_dir",
                   "plugin:resources|open", "plugin:tray|destroy", "plugin:webview|create_webview",
                   "plugin:window|show", "plugin:window|create", "plugin:updater|check", "plugin:updater|download",
                   "plugin:no-such|thing", "plugin:", "plugin:window", "plugin:window|", "plugin:|minimize",
                   "plugin:window|minimize|x", "plugin:Window|minimize"]
        for command in refused:
            with self.subTest(command=command):
                self.assertEqual(self.invoke(command, {"label": "main"}), {"error": ACL.format(command)})

    def test_granted_commands_without_meaning_here_say_why(self):
        for command, reason in [
            ("plugin:tray|new", "the app keeps no tray icon"),
            ("plugin:menu|new", "the page draws its own menus"),
            ("plugin:image|from_bytes", "images for native menus"),
            ("plugin:resources|close", "the page holds no native resources"),
            ("plugin:window|set_overlay_icon", "no taskbar overlay icon"),
            ("plugin:webview|internal_toggle_devtools", "web inspector"),
            ("plugin:app|register_listener", "no app-level events"),
        ]:
            with self.subTest(command=command):
                answer = self.invoke(command, {"label": "main"})
                self.assertIn("error", answer)
                self.assertTrue(answer["error"].startswith(f"Command {command} is not supported on this desktop: "),
                                answer)
                self.assertIn(reason, answer["error"])

    def test_own_commands_go_to_the_dispatcher_unchecked(self):
        self.assertEqual(self.invoke("data_folder")["ok"]["outcome"], "ready")
        self.assertEqual(self.invoke("window|minimize"), {"error": "Command window|minimize not found"})

    def test_app_and_path_answers(self):
        home = self.home.path
        cases = [
            ("plugin:app|name", {}, {"ok": "Tovrin"}),
            ("plugin:app|identifier", {}, {"ok": "com.pemro.notes"}),
            ("plugin:path|resolve_directory", {"directory": "home"}, {"ok": home}),
            ("plugin:path|resolve_directory", {"directory": "download"}, {"ok": os.path.join(home, "Downloads")}),
            ("plugin:path|resolve_directory", {"directory": "appData", "path": "x"},
             {"ok": os.path.join(home, ".local/share/com.pemro.notes/x")}),
            ("plugin:path|resolve_directory", {"directory": "nowhere"}, {"error": "unknown path: no folder named nowhere"}),
            ("plugin:path|dirname", {"path": "/a/b/c.md"}, {"ok": "/a/b"}),
            ("plugin:path|dirname", {"path": "/"}, {"error": "Couldn't get the parent directory"}),
            ("plugin:path|basename", {"path": "/a/b/c.md", "ext": ".md"}, {"ok": "c"}),
            ("plugin:path|extname", {"path": "/a/b.tar.gz"}, {"ok": "gz"}),
            ("plugin:path|extname", {"path": "/a/b"}, {"error": "Couldn't get the extension of the file"}),
            ("plugin:path|normalize", {"path": "/a/./b/../c/"}, {"ok": "/a/c"}),
            ("plugin:path|is_absolute", {"path": "a/b"}, {"ok": False}),
        ]
        for command, args, expected in cases:
            with self.subTest(command=command, args=args):
                self.assertEqual(self.invoke(command, args), expected)

    def test_events_reach_page_listeners_until_unlistened(self):
        self.driver.execute_script("window.__events = [];")
        listened = run_async(self.driver, """
            const id = await window.__TOVRIN__.invoke('plugin:event|listen', {event: 'note-saved', target: {kind: 'Any'}});
            window.__stop = window.__TOVRIN__.listen('note-saved', p => window.__events.push(p));
            return id;""")
        self.assertIsInstance(listened.get("ok"), int, listened)
        self.assertEqual(self.invoke("plugin:event|emit", {"event": "note-saved", "payload": {"n": 1}}), {"ok": None})
        self.assertEqual(self.invoke("plugin:event|emit_to", {"target": {"kind": "WebviewWindow", "label": "main"},
                                                              "event": "note-saved", "payload": 2}), {"ok": None})
        self.assertEqual(self.invoke("plugin:event|emit_to", {"target": "other", "event": "note-saved",
                                                              "payload": 3}), {"ok": None})
        self.assertEqual(self.wait_until(lambda: len(self.driver.execute_script("return window.__events")) >= 2)
                         and self.driver.execute_script("return window.__events"), [{"n": 1}, 2])
        self.driver.execute_script("window.__stop()")
        self.assertEqual(self.invoke("plugin:event|unlisten", {"event": "note-saved", "eventId": listened["ok"]}),
                         {"ok": None})
        self.invoke("plugin:event|emit", {"event": "note-saved", "payload": 4})
        # An event still listened to, emitted after it, arrives after it would have.
        run_async(self.driver, """
            await window.__TOVRIN__.invoke('plugin:event|listen', {event: 'after', target: {kind: 'Any'}});
            window.__TOVRIN__.listen('after', p => window.__events.push(p));""")
        self.assertEqual(self.invoke("plugin:event|emit", {"event": "after", "payload": "after"}), {"ok": None})
        events = lambda: self.driver.execute_script("return window.__events")  # noqa: E731
        self.assertEqual(self.wait_until(lambda: "after" in events()) and events(), [{"n": 1}, 2, "after"])
        for name in ["", "bad name", "a.b", "\u00e9"]:
            with self.subTest(name=name):
                self.assertEqual(self.invoke("plugin:event|listen", {"event": name}), {"error": (
                    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.")})


class OpenerTest(harness.SharedAppTest):
    @classmethod
    def prepare_home(cls, home):
        cls.log = stand_in_opener.install(home)

    def setUp(self):
        if os.path.exists(self.log):
            os.remove(self.log)

    def test_urls_of_the_scope_reach_the_system_handler_and_others_are_refused(self):
        for url in ["https://example.org/p?q=1#f", "http://localhost:9/x", "mailto:a@example.org?subject=Hi"]:
            with self.subTest(url=url):
                self.assertEqual(self.invoke("plugin:opener|open_url", {"url": url}), {"ok": None})
        self.assertEqual(self.wait_until(lambda: len(opened(self.log)) == 3) and sorted(opened(self.log)),
                         sorted(["https://example.org/p?q=1#f", "http://localhost:9/x", "mailto:a@example.org?subject=Hi"]))
        for url in ["file:///etc/passwd", "javascript:alert(1)", "HTTPS://example.org/", " https://example.org",
                    "ftp://example.org/", "about:blank"]:
            with self.subTest(url=url):
                self.assertEqual(self.invoke("plugin:opener|open_url", {"url": url}),
                                 {"error": f"Not allowed to open url {url}"})
        self.assertEqual(self.invoke("plugin:opener|open_url", {"url": "https://example.org/", "with": "firefox"}),
                         {"error": "Not allowed to open url https://example.org/ with firefox"})
        # An address opened after the refused ones is the only one added: none of them was opened meanwhile.
        self.assertEqual(self.invoke("plugin:opener|open_url", {"url": "https://example.org/after"}), {"ok": None})
        self.assertTrue(self.wait_until(lambda: "https://example.org/after" in opened(self.log)), opened(self.log))
        self.assertEqual(len(opened(self.log)), 4, opened(self.log))

    def test_a_click_on_a_new_window_link_goes_to_the_system_handler(self):
        self.driver.execute_script("""
            const a = document.createElement('a'); a.id = 'ext'; a.href = 'https://example.org/linked';
            a.target = '_blank'; a.textContent = 'link'; document.body.append(a);""")
        self.driver.find_element(harness.By.ID, "ext").click()
        self.assertEqual(self.wait_until(lambda: opened(self.log)), ["https://example.org/linked"])
        self.assertEqual(self.driver.current_url, harness.APP_URL)

    def test_only_pictures_in_the_asset_folders_open_with_their_program(self):
        documents = os.path.join(self.home.path, "Documents")
        assets = os.path.join(documents, "Tovrin", ".assets")
        os.makedirs(assets, exist_ok=True)
        name = "0123456789abcdef0123456789abcdef"
        image = os.path.join(assets, name + ".PNG")
        with open(image, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
        outside = os.path.join(documents, "photo.png")
        shutil.copy(image, outside)
        os.symlink(outside, os.path.join(assets, "1" * 32 + ".png"))
        with open(os.path.join(assets, name + ".sh"), "w") as f:
            f.write("#!/bin/sh\n")
        os.makedirs(os.path.join(assets, "2" * 32 + ".png"))
        ref = f"asset://{name}.PNG"
        self.assertEqual(self.invoke("plugin:opener|open_image_asset", {"assetRef": ref}), {"ok": None})
        self.assertEqual(self.wait_until(lambda: opened(self.log)), [image])
        # A link out of the folder, a script, a folder, a missing file, a way up and out, a path
        # instead of a reference: none is opened.
        for refused in ["asset://" + "1" * 32 + ".png", f"asset://{name}.sh", "asset://" + "2" * 32 + ".png",
                        "asset://" + "3" * 32 + ".png", "asset://../../photo.png", f"asset://{name}.PNG/..",
                        image, "/etc/passwd", ""]:
            with self.subTest(ref=refused):
                self.assertEqual(self.invoke("plugin:opener|open_image_asset", {"assetRef": refused}),
                                 {"error": f"Not allowed to open picture {refused}"})
        self.assertEqual(self.invoke("plugin:opener|open_image_asset", {"assetRef": ref, "with": "gimp"}),
                         {"error": f"Not allowed to open picture {ref} with gimp"})
        # The page never names a file to open.
        self.assertEqual(self.invoke("plugin:opener|open_path", {"path": image}),
                         {"error": ACL.format("plugin:opener|open_path")})
        # A picture opened after the refused ones is the only one added: none of them was opened meanwhile.
        self.assertEqual(self.invoke("plugin:opener|open_image_asset", {"assetRef": ref}), {"ok": None})
        self.assertTrue(self.wait_until(lambda: len(opened(self.log)) >= 2), opened(self.log))
        self.assertEqual(opened(self.log), [image, image])

    def test_reveal_shows_the_folder_that_holds_the_file(self):
        notes = os.path.join(self.home.path, "Documents", "Tovrin")
        note = os.path.join(notes, "NB", "note one.md")
        os.makedirs(os.path.dirname(note), exist_ok=True)
        with open(note, "w") as f:
            f.write("x")
        self.assertEqual(self.invoke("plugin:opener|reveal_item_in_dir", {"paths": [note]}), {"ok": None})
        self.assertEqual(self.wait_until(lambda: opened(self.log)), [os.path.dirname(note)])
        missing = os.path.join(notes, "gone.md")
        self.assertEqual(self.invoke("plugin:opener|reveal_item_in_dir", {"paths": [missing]}),
                         {"error": f"Could not show {missing}: it does not exist"})
        for path in ["/etc/passwd", os.path.join(notes, "..", "..", ".bashrc")]:
            with self.subTest(path=path):
                self.assertEqual(self.invoke("plugin:opener|reveal_item_in_dir", {"paths": [path]}),
                                 {"error": f"Not allowed to show {path}"})
        self.assertEqual(opened(self.log), [os.path.dirname(note)])


class FileAccessTest(harness.SharedAppTest):
    def path(self, name):
        return os.path.join(self.home.path, name)

    def write_text(self, path, text):
        return run_async(self.driver, """
            return await window.__TOVRIN__.invoke('plugin:fs|write_text_file', new TextEncoder().encode(args[1]),
                {headers: {path: encodeURIComponent(args[0])}});""", path, text)

    def test_only_files_picked_in_a_dialog_are_read(self):
        path = self.path("import me.md")
        with open(path, "w", encoding="utf-8") as f:
            f.write("# caf\u00e9\n")
        self.assertEqual(self.invoke("plugin:fs|read_text_file", {"path": path}), {"error": f"forbidden path: {path}"})
        self.invoke("automation_answer_dialog", {"answer": [path]})
        filters = [{"name": "Markdown", "extensions": ["md", "markdown"]}]
        self.assertEqual(self.invoke("plugin:dialog|open", {"title": "Import", "filters": filters, "multiple": True}),
                         {"ok": [path]})
        asked = self.invoke("automation_dialogs")["ok"][-1]
        self.assertEqual(asked, {"kind": "open", "options": {"title": "Import", "filters": filters, "multiple": True}})
        self.assertEqual(self.invoke("plugin:fs|read_text_file", {"path": path}), {"ok": "# caf\u00e9\n"})
        # The same file under another spelling of its path, even where "x" is a link to a folder
        # holding a file of that name; a sibling; the folder; a link to it.
        os.makedirs(self.path("elsewhere/inner"))
        with open(self.path("elsewhere/import me.md"), "w") as f:
            f.write("not picked")
        os.symlink(self.path("elsewhere/inner"), self.path("x"))
        os.symlink(path, self.path("link.md"))
        for other in [self.path("./import me.md"), self.path("x/../import me.md")]:
            with self.subTest(path=other):
                self.assertEqual(self.invoke("plugin:fs|read_text_file", {"path": other}), {"ok": "# caf\u00e9\n"})
        for other in [self.path("import me.md.bak"), self.home.path, self.path("link.md"), "import me.md"]:
            with self.subTest(path=other):
                self.assertEqual(self.invoke("plugin:fs|read_text_file", {"path": other}),
                                 {"error": f"forbidden path: {other}"})
        self.assertEqual(self.write_text(self.path("link.md"), "x"), {"error": f"forbidden path: {self.path('link.md')}"})

    def test_binary_reads_and_the_asset_protocol_serve_a_picked_file(self):
        # The page reads any picked file whole, and the web view loads it never as a page: a picture
        # only when its bytes are one, anything else typed by its name alone.
        data = bytes(range(256)) * 3
        picture = b"\x89PNG\r\n\x1a\n" + data
        refused = list(b"asset is not an image")
        for name, data, served, body in [
                ("scan.png", picture, [200, "image/png"], list(picture)),
                ("fake.png", data, [403, "text/plain; charset=utf-8"], refused),
                ("scan.pdf", data, [200, "application/pdf"], list(data)),
                ("page.html", data, [200, "application/octet-stream"], list(data))]:
            with self.subTest(name=name):
                path = self.path(name)
                with open(path, "wb") as f:
                    f.write(data)
                self.invoke("automation_answer_dialog", {"answer": path})
                self.assertEqual(self.invoke("plugin:dialog|open", {}), {"ok": path})
                result = run_async(self.driver, """
                    const bytes = new Uint8Array(await window.__TOVRIN__.invoke('plugin:fs|read_file', {path: args[0]}));
                    const served = await fetch(window.__TOVRIN__.convertFileSrc(args[0]));
                    return [Array.from(bytes), served.status, served.headers.get('content-type'),
                            served.headers.get('x-content-type-options'), Array.from(new Uint8Array(await served.arrayBuffer()))];""", path)
                self.assertEqual(result, {"ok": [list(data), *served, "nosniff", body]})

    def test_a_picked_file_is_read_in_ranges(self):
        # A large file reaches the page in pieces under the same rule as a whole read: only once picked.
        data = bytes(range(256)) * 5
        path = self.path("pieces.html")
        with open(path, "wb") as f:
            f.write(data)
        read = """
            const bytes = await window.__TOVRIN__.invoke('plugin:fs|read_file_range',
                {path: args[0], offset: args[1], length: args[2]});
            return Array.from(new Uint8Array(bytes));"""
        self.assertEqual(run_async(self.driver, read, path, 0, 4), {"error": f"forbidden path: {path}"})
        self.invoke("automation_answer_dialog", {"answer": path})
        self.assertEqual(self.invoke("plugin:dialog|open", {}), {"ok": path})
        for offset, length, expected in [(0, 300, data[:300]), (1200, 300, data[1200:]), (1280, 10, b""),
                                         (5000, 10, b"")]:
            with self.subTest(offset=offset, length=length):
                self.assertEqual(run_async(self.driver, read, path, offset, length), {"ok": list(expected)})
        too_long = run_async(self.driver, read, path, 0, 64 << 20)
        self.assertTrue(too_long.get("error", "").startswith("read_file_range reads at most"), too_long)

    def test_a_file_named_in_the_save_dialog_is_written(self):
        target = self.path("Tovrin settings 2026-12-14.json")
        self.invoke("automation_answer_dialog", {"answer": target})
        self.assertEqual(self.invoke("plugin:dialog|save", {"defaultPath": "Tovrin settings 2026-12-14.json",
                                                            "filters": [{"name": "JSON", "extensions": ["json"]}]}),
                         {"ok": target})
        text = '{\n "format": "tovrin-settings",\n "name": "\u00e9\u2603"\n}'
        self.assertEqual(self.write_text(target, text), {"ok": None})
        with open(target, encoding="utf-8") as f:
            self.assertEqual(f.read(), text)
        self.assertEqual(self.write_text(target, "short"), {"ok": None})
        with open(target, encoding="utf-8") as f:
            self.assertEqual(f.read(), "short")
        self.assertEqual(self.invoke("plugin:fs|read_text_file", {"path": target}), {"ok": "short"})
        # A picked file whose folder is gone: the failure names the file and the system's reason.
        gone = self.path("gone/out.md")
        self.invoke("automation_answer_dialog", {"answer": gone})
        self.invoke("plugin:dialog|save", {})
        self.assertEqual(self.write_text(gone, "x"),
                         {"error": f"Could not write {gone}: No such file or directory (os error 2)"})

    def test_a_cancelled_dialog_answers_null_and_admits_nothing(self):
        self.invoke("automation_answer_dialog", {"answer": None})
        self.assertEqual(self.invoke("plugin:dialog|open", {"multiple": False}), {"ok": None})
        self.invoke("automation_answer_dialog", {"answer": None})
        self.assertEqual(self.invoke("plugin:dialog|save", {}), {"ok": None})

    def test_the_next_calls_of_a_command_can_be_made_to_fail(self):
        root = os.path.join(self.home.path, "Documents", "Tovrin")
        os.makedirs(root, exist_ok=True)
        note = os.path.join(root, "n.md")
        self.assertEqual(self.invoke("automation_fail_next", {"command": "save_note", "times": 2}), {"ok": None})
        for _ in range(2):
            self.assertEqual(self.invoke("save_note", {"path": note, "content": "a"}),
                             {"error": "Permission denied (os error 13)"})
        self.assertFalse(os.path.exists(note))
        self.assertEqual(self.invoke("save_note", {"path": note, "content": "b"}), {"ok": None})
        with open(note) as f:
            self.assertEqual(f.read(), "b")


class ClipboardTest(harness.SharedAppTest):
    def clipboard_contents(self, target):
        """What another program on the display gets from the clipboard in that format."""
        if not getattr(self, "display", None):
            type(self).display = Gdk.Display.open(harness.start_display())
        clipboard = Gtk.Clipboard.get_for_display(self.display, Gdk.SELECTION_CLIPBOARD)
        data = clipboard.wait_for_contents(Gdk.Atom.intern(target, False))
        return data.get_data().decode("utf-8") if data and data.get_length() >= 0 else None

    def test_text_and_html_round_trip(self):
        html = "<p>caf\u00e9 <b>bold</b> \u2603</p>"
        self.assertEqual(self.invoke("plugin:clipboard-manager|write_html", {"html": html, "altText": "caf\u00e9 bold \u2603"}),
                         {"ok": None})
        self.assertEqual(self.invoke("plugin:clipboard-manager|read_text"), {"ok": "caf\u00e9 bold \u2603"})
        self.assertEqual(self.clipboard_contents("text/html"), html)
        self.assertEqual(self.clipboard_contents("UTF8_STRING"), "caf\u00e9 bold \u2603")
        self.assertEqual(self.invoke("plugin:clipboard-manager|write_html", {"html": "<i>only</i>"}), {"ok": None})
        self.assertEqual(self.invoke("plugin:clipboard-manager|read_text"), {"ok": "<i>only</i>"})
        self.assertEqual(self.invoke("plugin:clipboard-manager|write_text", {"text": "plain \u00e9"}), {"ok": None})
        self.assertEqual(self.invoke("plugin:clipboard-manager|read_text"), {"ok": "plain \u00e9"})
        self.assertEqual(self.clipboard_contents("UTF8_STRING"), "plain \u00e9")
        self.assertEqual(self.invoke("plugin:clipboard-manager|write_text", {}), {"error": (
            "invalid args `text` for command `plugin:clipboard-manager|write_text`: "
            "command plugin:clipboard-manager|write_text missing required key text")})

    def copied(self, data):
        """A program that offers `data` as a PNG on the clipboard (xclip, as an image program's Copy
        does), until the test ends."""
        owner = real_clipboard.offer(self.home.env(), {"image/png": data})
        self.addCleanup(owner.close)

    def test_a_copied_picture_of_too_many_pixels_is_refused_before_it_is_decoded(self):
        if not shutil.which("xclip"):
            self.skipTest("xclip is not installed")

        def png(width, height, rows=b""):
            def chunk(kind, data):
                return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
            header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
            return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
                    + chunk(b"IEND", b""))

        # 20000 x 20000 declared in a file of a few hundred bytes: decoding it would take 1.6 GB.
        self.copied(png(20000, 20000, b"\0" * 1000))
        self.assertEqual(self.invoke("plugin:clipboard-manager|read_image"), {"error": (
            "This picture is too large: 20000 × 20000 pixels. Pictures of up to 100 megapixels can be added.")})
        self.copied(png(1, 1, b"\x00\xd6\x8c\x34\xff"))
        self.assertIn("ok", self.invoke("plugin:clipboard-manager|read_image"))

    def offered(self, target, announced, sent):
        """A program that announces `announced` bytes of `target` ("none": no length, as xclip
        announces a large copy) and then sends `sent` zero bytes, without holding them, until the
        test ends or `sent_bytes` is asked for."""
        helper = os.environ.get("TOVRIN_OFFER_SELECTION", "")
        if not helper:
            self.skipTest("TOVRIN_OFFER_SELECTION does not name the offering helper")
        owner = subprocess.Popen([helper, target, str(announced), str(sent)], env=self.home.env(),
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (owner.stdin.close(), owner.wait(10), owner.stdout.close()))
        self.assertEqual(owner.stdout.readline().strip(), "ready")
        return owner

    @staticmethod
    def sent_bytes(owner):
        """What an offering program sent before it was ended."""
        owner.stdin.close()
        return int(owner.stdout.readline().split()[1])

    def test_a_copy_larger_than_a_paste_takes_is_refused_by_its_size_before_its_bytes(self):
        picture = "The copied picture is too large to paste: pictures of up to 50 MB can be added."
        text = "The copied text is too large to paste: a note holds at most 256 MB of text."
        # (what, target, bytes announced, bytes sent, read command, answer, most bytes taken)
        piece = 256 << 10
        cases = [
            ("a picture announced at 3 GB", "image/png", 3 << 30, 0, "read_image", picture, 0),
            ("a picture announced small that goes on past 50 MB", "image/png", 1, 51 << 20, "read_image", picture,
             (50 << 20) + piece),
            # xclip announces no length for a copy past its piece size.
            ("a picture of 3 GB sent without a length", "image/png", "none", 3 << 30, "read_image", picture,
             (50 << 20) + piece),
            ("text announced at 3 GB", "UTF8_STRING", 3 << 30, 0, "read_text", text, 0),
            ("HTML announced at 3 GB", "text/html", 3 << 30, 0, "read_html", text, 0),
        ]
        for what, target, announced, sent, command, answer, most in cases:
            with self.subTest(what):
                owner = self.offered(target, announced, sent)
                self.assertEqual(self.invoke("plugin:clipboard-manager|" + command), {"error": answer})
                self.assertLessEqual(self.sent_bytes(owner), most)
        # The window lives on and reads what fits, with a length told or not.
        self.offered("UTF8_STRING", 3, 3)
        self.assertEqual(self.invoke("plugin:clipboard-manager|read_text"), {"ok": ""})
        owner = self.offered("UTF8_STRING", "none", 8 << 20)
        self.assertEqual(self.invoke("plugin:clipboard-manager|read_text"), {"ok": ""})
        self.assertEqual(self.sent_bytes(owner), 8 << 20)
        self.assertEqual(self.invoke("plugin:clipboard-manager|write_text", {"text": "after \u00e9"}), {"ok": None})
        self.assertEqual(self.invoke("plugin:clipboard-manager|read_text"), {"ok": "after \u00e9"})


class UnderWindowManager(harness.SharedAppTest):
    """Under a window manager (openbox), which carries out what the window asks for."""

    closed = False

    @classmethod
    def prepare_home(cls, home):
        cls.window_manager = harness.start_window_manager(home)

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        except WebDriverException:
            # The session ends with the window the last test closed.
            if not cls.closed:
                raise
        finally:
            harness.stop_window_manager(cls.window_manager)

    def window(self, command, **args):
        answer = self.invoke("plugin:window|" + command, dict(label="main", **args))
        self.assertIn("ok", answer, f"{command}: {answer}")
        return answer["ok"]

    def page_size(self):
        return self.driver.execute_script("return [window.innerWidth, window.innerHeight]")


class WindowTest(UnderWindowManager):
    def test_maximise_and_full_screen_change_the_window_state(self):
        self.assertEqual([self.window("is_maximized"), self.window("is_fullscreen")], [False, False])
        self.assertEqual(self.window("inner_size"), {"width": 1200, "height": 700})
        self.window("toggle_maximize")
        self.assertTrue(self.window("is_maximized"))
        # The page is laid out anew once its process hears of the new size.
        self.assertTrue(self.wait_until(lambda: self.page_size()[0] > 1200), self.page_size())
        self.window("toggle_maximize")
        self.assertFalse(self.window("is_maximized"))
        self.assertTrue(self.wait_until(lambda: self.page_size() == [1200, 700]), self.page_size())
        self.assertEqual(self.wait_until(lambda: self.page_size() == [1200, 700]) and self.page_size(), [1200, 700])

        self.window("set_fullscreen", value=True)
        self.assertTrue(self.window("is_fullscreen"))
        self.assertEqual(self.wait_until(lambda: self.page_size() == [1600, 1000]) and self.page_size(), [1600, 1000])
        self.window("set_fullscreen", value=True)
        self.assertTrue(self.window("is_fullscreen"))
        self.window("set_fullscreen", value=False)
        self.assertFalse(self.window("is_fullscreen"))
        self.assertEqual(self.wait_until(lambda: self.page_size() == [1200, 700]) and self.page_size(), [1200, 700])

    def test_read_only_queries_describe_the_window(self):
        self.assertEqual(self.window("title"), "Tovrin")
        self.assertEqual(self.window("get_all_windows"), ["main"])
        self.assertEqual(self.window("scale_factor"), 1)
        for query in ["is_visible", "is_decorated", "is_resizable", "is_maximizable", "is_minimizable", "is_closable",
                      "is_enabled"]:
            with self.subTest(query=query):
                self.assertIs(self.window(query), True)
        self.assertIs(self.window("is_always_on_top"), False)
        monitor = self.window("current_monitor")
        self.assertEqual((monitor["size"], monitor["position"], monitor["scaleFactor"]),
                         ({"width": 1600, "height": 1000}, {"x": 0, "y": 0}, 1))
        self.assertEqual(self.window("available_monitors"), [monitor])
        self.assertEqual(self.window("monitor_from_point", x=10, y=10), monitor)
        self.assertIsNone(self.window("monitor_from_point", x=5000, y=10))
        outer = self.window("outer_size")
        self.assertGreaterEqual(outer["width"], 1200)
        self.assertGreater(outer["height"], 700)
        inner = self.window("inner_position")
        outer_position = self.window("outer_position")
        # No system caption: the page starts at the window's top, inside its frame.
        self.assertGreaterEqual(inner["y"], outer_position["y"])
        self.assertEqual(self.invoke("plugin:window|minimize", {"label": "other"}), {"error": "window not found"})
        self.assertEqual(self.invoke("plugin:window|set_fullscreen", {"label": "main"}), {"error": (
            "invalid args `value` for command `plugin:window|set_fullscreen`: "
            "command plugin:window|set_fullscreen missing required key value")})

    def test_dragging_from_a_drag_region_moves_the_window(self):
        drag = os.environ.get("TOVRIN_DRAG_FILES", "")
        if not drag:
            self.skipTest("TOVRIN_DRAG_FILES does not name the drag helper")
        self.driver.execute_script("""
            const bar = document.createElement('div'); bar.id = 'titlebar';
            bar.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:40px;z-index:9';
            bar.addEventListener('mousedown', e => { if (e.button === 0) window.__TOVRIN__.invoke(
                'plugin:window|start_dragging', {label: 'main'}); });
            document.body.append(bar);""")
        before = self.window("outer_position")
        inner = self.window("inner_position")
        start_x, start_y = inner["x"] + 300, inner["y"] + 20
        result = subprocess.run([drag, str(start_x + 150), str(start_y + 100), "--from", str(start_x), str(start_y)],
                                env=self.home.env(), capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        positions = []

        def settled():
            positions.append(self.window("outer_position"))
            return len(positions) > 3 and positions[-1] != before and positions[-1] == positions[-3]

        self.assertTrue(self.wait_until(settled), f"the window did not move: {positions}")
        moved = positions[-1]
        self.assertLessEqual(abs(moved["x"] - before["x"] - 150), 3, (before, moved))
        self.assertLessEqual(abs(moved["y"] - before["y"] - 100), 3, (before, moved))

    def test_zoom_scales_the_page(self):
        self.invoke("plugin:webview|set_webview_zoom", {"value": 2})
        self.assertEqual(self.wait_until(lambda: self.page_size() == [600, 350]) and self.page_size(), [600, 350])
        self.invoke("plugin:webview|set_webview_zoom", {"value": 1})
        self.assertEqual(self.wait_until(lambda: self.page_size() == [1200, 700]) and self.page_size(), [1200, 700])
        self.assertEqual(self.invoke("plugin:webview|set_webview_zoom", {"value": 0}),
                         {"error": "zoom must be a positive number"})


class WindowCloseTest(UnderWindowManager):
    def test_close_ends_the_application_after_the_page_has_saved(self):
        # A class of its own: the window does not come back. (Minimising is tested with the
        # notification click, which brings the window back.)
        # The page writes what it holds when it is hidden: closing lets that write finish.
        root = os.path.join(self.home.path, "Documents", "Tovrin")
        os.makedirs(root, exist_ok=True)
        note = os.path.join(root, "last words.md")
        self.driver.execute_script("""
            document.addEventListener('visibilitychange', () => {
              if (document.visibilityState === 'hidden') {
                window.__TOVRIN__.invoke('automation_wait', {ms: 600}).then(() =>
                  window.__TOVRIN__.invoke('save_note', {path: arguments[0], content: 'saved on close'}));
              }
            });""", note)
        type(self).closed = True
        # Called once the script's answer is on its way, in the task after it: the session goes with
        # the window.
        self.driver.execute_async_script("""
            const answered = arguments[arguments.length - 1];
            answered(null);
            setTimeout(() => window.__TOVRIN__.invoke('plugin:window|close', {label: 'main'}));""")
        self.assertTrue(self.wait_until(window_gone), "the window did not close")
        with open(note) as f:
            self.assertEqual(f.read(), "saved on close")


def window_gone():
    tree = harness.window_tree("-tree")
    return '"Tovrin"' not in tree


class PageDialogsAndDropsTest(harness.SharedAppTest):
    """What the page gets from the web view itself: alert and confirm, and files dropped from
    another program as ordinary drag-and-drop."""

    def test_alert_and_confirm_show_and_are_dismissed(self):
        for script, action, answer in [
            ("alert('Choose a notebook first.')", "accept", None),
            ("confirm('Delete this section?')", "dismiss", False),
            ("confirm('Delete this section?')", "accept", True),
        ]:
            with self.subTest(script=script, action=action):
                self.driver.execute_script(f"window.__answer = 'pending'; setTimeout(() => {{ window.__answer = {script}; }}, 0);")
                alert = self.wait_until(lambda: expected_conditions.alert_is_present()(self.driver))
                self.assertTrue(alert, "no dialog showed")
                self.assertEqual(alert.text, script.split("'")[1])
                getattr(alert, action)()
                self.assertEqual(self.wait_until(lambda: self.driver.execute_script("return window.__answer") != "pending")
                                 and self.driver.execute_script("return window.__answer"), answer)

    def test_dropped_file_and_folder_reach_the_page_as_addresses(self):
        drag = os.environ.get("TOVRIN_DRAG_FILES", "")
        if not drag:
            self.skipTest("TOVRIN_DRAG_FILES does not name the drag helper")
        folder = os.path.join(self.home.path, "Dropped folder")
        os.makedirs(folder)
        image = os.path.join(self.home.path, "photo é.png")
        with open(image, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
        self.driver.execute_script("""
            window.__drops = [];
            document.body.style.minHeight = '100vh';
            // Listen in the capture phase: the interface's own drop targets (the editor, the
            // explorer) handle drops themselves and need not let them bubble to the document.
            for (const type of ['dragenter', 'dragover']) window.addEventListener(type, e => e.preventDefault(), true);
            window.addEventListener('drop', e => {
              window.__drops.push({types: Array.from(e.dataTransfer.types),
                                   uris: e.dataTransfer.getData('text/uri-list')});
              e.preventDefault();
              e.stopPropagation();
            }, true);""")
        geometry = window_geometry("Tovrin")
        self.assertIsNotNone(geometry)
        x, y, width, height = geometry
        env = dict(self.home.env())
        result = subprocess.run([drag, str(x + width // 2), str(y + height // 2), image, folder], env=env,
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        drops = self.wait_until(lambda: self.driver.execute_script("return window.__drops"))
        self.assertEqual(len(drops), 1, drops)
        self.assertIn("text/uri-list", drops[0]["types"])
        uris = [line for line in drops[0]["uris"].splitlines() if line and not line.startswith("#")]
        self.assertEqual([urllib.parse.unquote(u) for u in uris], ["file://" + image, "file://" + folder])
        # Nothing of the drop went to the shell: the page still shows itself.
        self.assertEqual(self.driver.current_url, harness.APP_URL)


class NotificationHookTest(harness.SharedAppTest):
    """The test-only click on a notification the app has shown, as other suites use it."""

    @classmethod
    def prepare_home(cls, home):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise unittest.SkipTest("no session bus: run under dbus-run-session (CTest does)")
        import dbusmock
        cls.daemon, _ = dbusmock.DBusTestCase.spawn_server_template(
            "notification_daemon", {"capabilities": "body actions"}, stdout=subprocess.DEVNULL)
        cls.window_manager = harness.start_window_manager(home)

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            harness.stop_window_manager(cls.window_manager)
            cls.daemon.terminate()
            cls.daemon.wait()

    def test_clicking_a_shown_notification_brings_the_window_back_and_tells_the_page(self):
        self.assertEqual(self.invoke("automation_click_notification"), {"error": "no notification to click"})
        self.driver.execute_script("""
            window.__clicks = [];
            window.__TOVRIN__.listen('task-timer-toast-clicked', p => window.__clicks.push(p));""")
        self.invoke("plugin:window|minimize", {"label": "main"})
        self.assertEqual(self.invoke("plugin:window|is_minimized", {"label": "main"}), {"ok": True})
        self.assertEqual(self.invoke("notify_task_timer", {"title": "Timer done", "body": "Focus block"}), {"ok": True})
        self.assertEqual(self.invoke("automation_click_notification", {"title": "Other"}),
                         {"error": "no notification to click"})
        self.assertEqual(self.invoke("automation_click_notification", {"title": "Timer done"}), {"ok": None})
        self.assertEqual(self.wait_until(lambda: self.driver.execute_script("return window.__clicks")), [None])
        self.assertTrue(self.wait_until(
            lambda: self.invoke("plugin:window|is_minimized", {"label": "main"}) == {"ok": False}))
        # Taken once: a second click finds nothing.
        self.assertEqual(self.invoke("automation_click_notification"), {"error": "no notification to click"})


if __name__ == "__main__":
    unittest.main()
