"""The application shell from the outside: the real program in a real web view, driven through
WebDriver under Xvfb."""
import glob
import hashlib
import http.server
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import threading
import unittest
import urllib.parse
import zlib

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

from support import harness  # noqa: E402
from support.harness import By, run_async  # noqa: E402
from selenium.common.exceptions import WebDriverException  # noqa: E402

SEND_KEYS = os.environ.get("TOVRIN_SEND_KEYS", "")


def pixel(x, y):
    display = Gdk.Display.open(harness.start_display())
    root = display.get_default_screen().get_root_window()
    shot = Gdk.pixbuf_get_from_window(root, x, y, 1, 1)
    data = shot.get_pixels()
    rgb = (data[0], data[1], data[2])
    display.close()
    return rgb


def make_png():
    """A 1 x 1 opaque PNG."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\x00\xd6\x8c\x34\xff"))
            + chunk(b"IEND", b""))


class EntryPageTest(harness.AppTest):
    def test_policy_header_blocks_inline_script_and_admits_the_hashed_theme_script(self):
        result = run_async(self.driver, """
            const violation = new Promise(resolve => document.addEventListener(
                'securitypolicyviolation', e => resolve([e.violatedDirective, e.originalPolicy]), {once: true}));
            const script = document.createElement('script');
            script.textContent = 'window.__inlineRan = true';
            document.head.append(script);
            return [window.__inlineRan === true, await violation];""")
        self.assertIn("ok", result, result)
        inline_ran, (directive, policy) = result["ok"]
        self.assertFalse(inline_ran)
        self.assertTrue(directive.startswith("script-src"), directive)
        directives = dict(part.strip().split(" ", 1) for part in policy.split(";"))
        theme_hash = harness.script_hash(os.path.join(harness.SOURCE_DIR, "frontend/public/startup-theme.js"))
        script_sources = directives["script-src"].split()
        self.assertEqual(script_sources[:2], ["'self'", "'wasm-unsafe-eval'"])
        self.assertIn(theme_hash, script_sources)
        # The hash is over the LF text; the stored file has CR LF line ends.
        raw = open(os.path.join(harness.SOURCE_DIR, "frontend/public/startup-theme.js"), "rb").read()
        self.assertIn(b"\r\n", raw)
        self.assertEqual(directives["style-src"], "'self' 'unsafe-inline'")
        self.assertEqual(directives["connect-src"].split()[:2], ["'self'", "ipc:"])

    def test_startup_theme_script_follows_saved_choice(self):
        cases = [
            ({"pemro.startup-theme": "light"}, False),
            ({"vestimor-storage": '{"state":{"theme":"light"}}'}, False),
            ({"vestimor-storage": "{not json"}, True),
            ({"pemro.startup-theme": "dark", "vestimor-storage": '{"state":{"theme":"light"}}'}, True),
            ({}, True),
        ]
        for storage, dark in cases:
            with self.subTest(storage=storage):
                # Written from a page that runs none of ours (the script file shown as text), so no
                # page writes its own theme back after it.
                self.driver.get(harness.APP_URL + "startup-theme.js")
                self.driver.execute_script("localStorage.clear(); for (const [k, v] of Object.entries(arguments[0])) "
                                           "localStorage.setItem(k, v);", storage)
                # The editor sandbox page runs the start-up script without the application, which
                # would take over with its own theme once it has loaded.
                self.driver.get(harness.SANDBOX_URL)
                # The driver hands the page back once it is parsed, before its deferred scripts
                # (the start-up script among them) have run; it holds back rendering until then.
                self.assertTrue(self.wait_until(lambda: self.driver.execute_script(
                    "return document.readyState") == "complete"))
                self.assertEqual(self.driver.execute_script(
                    "return document.documentElement.classList.contains('dark')"), dark)

    def test_paths_fall_back_to_the_entry_page(self):
        result = run_async(self.driver, """
            const out = {};
            for (const path of ['/', '/index', '/assets/', '/no/such/file.css', '/startup-theme.js', '/favicon.ico']) {
              const r = await fetch(path);
              const text = await r.text();
              out[path] = [r.status, r.headers.get('content-type'), text.startsWith('<!doctype html>')];
            }
            return out;""")
        self.assertIn("ok", result, result)
        answers = result["ok"]
        for path in ["/", "/index", "/assets/", "/no/such/file.css"]:
            self.assertEqual(answers[path], [200, "text/html", True], path)
        self.assertEqual(answers["/startup-theme.js"][:2], [200, "text/javascript"])
        self.assertEqual(answers["/favicon.ico"][:2], [200, "image/vnd.microsoft.icon"])

    def test_webassembly_compiles_while_streaming_under_the_policy(self):
        # The block engine is the page's WebAssembly module; a new document holds one block.
        # Each build tree builds the page into its own dist/, beside the program.
        modules = glob.glob(os.path.join(os.path.dirname(harness.BINARY), "dist/assets/blockeditor_engine_bg-*.wasm"))
        self.assertEqual(len(modules), 1, modules)
        result = run_async(self.driver, """
            const response = await fetch(args[0]);
            const type = response.headers.get('content-type');
            const module = await WebAssembly.instantiateStreaming(response);
            const engine = module.instance.exports;
            engine._initialize();
            return [type, engine.block_count(engine.doc_new())];""", "/assets/" + os.path.basename(modules[0]))
        self.assertEqual(result, {"ok": ["application/wasm", 1]})

    def test_window_is_titled_and_sized(self):
        self.assertEqual(self.driver.execute_script("return [window.innerWidth, window.innerHeight]"), [1200, 700])
        geometry = harness.window_geometry("Tovrin")
        self.assertIsNotNone(geometry, "no X window titled Tovrin")
        x, y, width, height = geometry
        # Centred on the 1600 x 1000 screen.
        self.assertLessEqual(abs((x + width / 2) - 800), 2)
        self.assertLessEqual(abs((y + height / 2) - 500), 2)

    def test_window_cannot_shrink_below_the_minimum(self):
        inner = lambda: self.driver.execute_script("return [window.innerWidth, window.innerHeight]")  # noqa: E731
        self.driver.set_window_rect(width=200, height=150)
        self.assertEqual(self.wait_until(lambda: inner() == [400, 300]) and inner(), [400, 300])
        self.driver.set_window_rect(width=1500, height=900)
        self.assertTrue(self.wait_until(lambda: inner()[0] > 1200), inner())


class CommandChannelTest(harness.AppTest):
    def test_data_folder_answers(self):
        self.assertEqual(self.invoke("data_folder"), {"ok": {
            "path": os.path.join(self.home.path, "Documents", "Tovrin"), "outcome": "ready"}})
        self.driver.find_element(By.CSS_SELECTOR, '[data-nav="settings"]').click()
        shown = self.driver.find_element(By.ID, "notes-folder").text
        self.assertEqual(shown, os.path.join(self.home.path, "Documents", "Tovrin"))

    def test_unknown_and_misspelled_commands_are_not_found(self):
        for name in ["x", "Read_note", "data_folder_", ""]:
            with self.subTest(name=name):
                self.assertEqual(self.invoke(name), {"error": f"Command {name} not found"})

    def test_command_errors_reach_the_page_and_the_channel_goes_on(self):
        self.assertEqual(self.invoke("set_titlebar_theme", {"theme": "Dark"}), {"error": "unsupported titlebar theme"})
        self.assertEqual(self.invoke("set_titlebar_theme", {}), {"error": (
            "invalid args `theme` for command `set_titlebar_theme`: "
            "command set_titlebar_theme missing required key theme")})
        self.assertEqual(self.invoke("set_titlebar_theme", {"theme": "light"}), {"ok": None})

    def test_raw_body_arrives_with_its_header(self):
        result = run_async(self.driver, """
            const bytes = new Uint8Array(3 * 1024 * 1024 + 7);
            for (let i = 0; i < bytes.length; i++) bytes[i] = i % 251;
            let sum = 0; for (const b of bytes) sum += b;
            const answer = await window.__TOVRIN__.invoke('automation_echo', bytes,
                {headers: {'x-file-name': 'Notebook \u00e9.one'}});
            return [answer, sum];""")
        self.assertIn("ok", result, result)
        answer, expected_sum = result["ok"]
        self.assertEqual(answer["bytes"], 3 * 1024 * 1024 + 7)
        self.assertEqual(answer["byteSum"], expected_sum)
        self.assertEqual(answer["headers"]["x-file-name"], "Notebook \u00e9.one")

    def test_raw_body_to_a_command_that_reads_arguments_is_refused(self):
        result = run_async(self.driver, """
            return await window.__TOVRIN__.invoke('set_titlebar_theme', new Uint8Array([1, 2]));""")
        self.assertEqual(result, {"error": (
            "invalid args `theme` for command `set_titlebar_theme`: command set_titlebar_theme expected a value "
            "for key theme but the IPC call used a bytes payload")})

    def test_core_event_reaches_listeners(self):
        self.driver.execute_script("""
            window.__events = [];
            window.__TOVRIN__.listen('reminder-toast-clicked', p => window.__events.push(['a', p]));
            const stop = window.__TOVRIN__.listen('reminder-toast-clicked', p => window.__events.push(['b', p]));
            stop();""")
        payload = {"text": "\u00fcn\u00ef \u2603 \u2028", "n": 3}
        self.assertEqual(self.invoke("automation_emit", {"event": "reminder-toast-clicked", "payload": payload}),
                         {"ok": None})
        self.assertEqual(self.invoke("automation_emit", {"event": "other-event", "payload": None}), {"ok": None})
        events = self.wait_until(lambda: self.driver.execute_script("return window.__events"))
        self.assertEqual(events, [["a", payload]])

    def test_frames_of_other_origins_cannot_call_commands(self):
        self.driver.execute_script("""
            window.__events = [];
            window.__TOVRIN__.listen('probe', p => window.__events.push(p));
            const frame = document.createElement('iframe');
            frame.id = 'sandboxed'; frame.sandbox = 'allow-scripts'; frame.srcdoc = '<p>x</p>';
            frame.onload = () => { window.__frameLoaded = true; };
            document.body.append(frame);""")
        self.assertTrue(self.wait_until(lambda: self.driver.execute_script("return window.__frameLoaded === true")),
                        "the frame did not load")
        frame = self.driver.find_element(By.ID, "sandboxed")
        self.driver.switch_to.frame(frame)
        try:
            result = run_async(self.driver, """
                const r = await fetch('ipc://localhost/automation_emit', {method: 'POST',
                    headers: {'Content-Type': 'application/json'}, body: JSON.stringify({event: 'probe', payload: 1})});
                return [r.status, await r.text()];""")
            has_bridge = self.driver.execute_script("return typeof window.__TOVRIN__")
        finally:
            self.driver.switch_to.default_content()
        self.assertNotIn("ok", result, "the frame's request must not be answered")
        self.assertEqual(has_bridge, "undefined")
        self.assertEqual(self.invoke("automation_emit", {"event": "probe", "payload": 2}), {"ok": None})
        self.assertEqual(self.wait_until(lambda: self.driver.execute_script("return window.__events")), [2])

    def test_pool_answers_arrive_in_finishing_order_while_the_page_stays_live(self):
        result = run_async(self.driver, """
            const order = [];
            const slow = window.__TOVRIN__.invoke('automation_wait', {ms: 800}).then(v => order.push(v));
            const fast = window.__TOVRIN__.invoke('automation_wait', {ms: 50}).then(v => order.push(v));
            // An immediate command answers while both pool tasks still run.
            const folder = await window.__TOVRIN__.invoke('data_folder');
            order.push(folder.outcome);
            await Promise.all([slow, fast]);
            return order;""")
        self.assertEqual(result, {"ok": ["ready", 50, 800]})

    def test_notes_and_images_round_trip_through_pool_commands(self):
        root = os.path.join(self.home.path, "Documents", "Tovrin")
        os.makedirs(root, exist_ok=True)
        note = os.path.join(root, "Work", "2026-01-02", "first.md")
        content = "<p>caf\u00e9 \u2603</p>"
        self.assertEqual(self.invoke("save_note", {"path": note, "content": content}), {"ok": None})
        self.assertEqual(self.invoke("read_note", {"path": note}), {"ok": content})
        with open(note, encoding="utf-8") as f:
            self.assertEqual(f.read(), content)
        png = list(make_png())
        name = hashlib.sha256(bytes(png)).hexdigest()[:32] + ".png"
        saved = self.invoke("save_image_asset", {"fileName": name, "bytes": png})
        self.assertIn("ok", saved, saved)
        self.assertEqual(saved["ok"]["fileSize"], len(png))
        shown = run_async(self.driver, """
            const img = new Image();
            img.src = window.__TOVRIN__.convertFileSrc(args[0]);
            await img.decode();
            return [img.naturalWidth, img.naturalHeight];""", saved["ok"]["path"])
        self.assertEqual(shown, {"ok": [1, 1]})

    def test_a_picture_sent_as_bytes_is_stored_whole_under_the_same_checks(self):
        png = make_png()
        name = hashlib.sha256(png).hexdigest()[:32] + ".png"
        send = """
            const [bytes, headers] = args;
            const response = await fetch('ipc://localhost/save_image_asset', {method: 'POST',
                body: Uint8Array.from(bytes), headers: Object.assign({'Content-Type': 'application/octet-stream'}, headers)});
            return [response.status, await response.text()];"""

        def post(args, length=None):
            headers = {"X-Tovrin-Args": urllib.parse.quote(json.dumps(args)),
                       "X-Tovrin-Body-Length": str(len(png) if length is None else length)}
            return run_async(self.driver, send, list(png), headers)["ok"]
        status, text = post({"fileName": name})
        self.assertEqual(status, 200, text)
        path = os.path.join(self.home.path, "Documents", "Tovrin", ".assets", name)
        self.assertEqual(json.loads(text), {"ref": f"asset://{name}", "path": path, "fileSize": len(png)})
        with open(path, "rb") as f:
            self.assertEqual(f.read(), png)
        # The page's own way gives the same answer.
        saved = run_async(self.driver, "return await window.__TOVRIN__.invoke('save_image_asset', "
                                       "Uint8Array.from(args[0]), {args: {fileName: args[1]}});", list(png), name)
        self.assertEqual(saved, {"ok": json.loads(text)})
        refused = "invalid args `fileName` for command `save_image_asset`: "
        for args, length, error in [
            ({"fileName": "../outside.png"}, None, "Invalid asset file name"),
            ({"fileName": 7}, None, refused + "invalid type: integer `7`, expected a string"),
            ({}, None, refused + "command save_image_asset expected a value for key fileName but the IPC call used a bytes payload"),
            ({"fileName": "0123456789abcdef0123456789abcdef.png"}, len(png) + 1, f"The request's body was cut short: {len(png)} of {len(png) + 1} bytes arrived."),
        ]:
            with self.subTest(args=args, length=length):
                self.assertEqual(post(args, length), [400, error])
        self.assertEqual(sorted(os.listdir(os.path.dirname(path))), [name])

    def test_opener_refuses_addresses_outside_its_scope(self):
        for url in ["file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/", "HTTPS://example.org/"]:
            with self.subTest(url=url):
                self.assertEqual(self.invoke("plugin:opener|open_url", {"url": url}),
                                 {"error": f"Not allowed to open url {url}"})

    def test_commands_are_posted(self):
        status = run_async(self.driver, "return (await fetch('ipc://localhost/data_folder')).status;")
        self.assertEqual(status, {"ok": 405})


def large_text(megabytes):
    """About `megabytes` MB of markup with characters of two, three and four bytes and every kind
    the answer's JSON escapes (quotes, backslashes, control characters), U+2028 among them."""
    line = '<p class="q">caf\u00e9 \u2603 \u0643\u062a\u0627\u0628 \U0001F600 "quoted" back\\slash\ttab\x01\x1f\u2028</p>\n'
    count = megabytes * 1048576 // len(line.encode()) + 1
    return "".join(f"{i}{line}" for i in range(count))


def cabinet(entries):
    """A cabinet of (name, bytes) entries in one uncompressed folder, as a OneNote package is."""
    data = b"".join(body for _, body in entries)
    blocks = max(1, -(-len(data) // 32768))
    files = b"".join(struct.pack("<IIHHHH", len(body), sum(len(b) for _, b in entries[:i]), 0, 0x5A21, 0x6000, 0x20)
                     + name.encode() + b"\0" for i, (name, body) in enumerate(entries))
    first_block = 36 + 8 + len(files)
    head = struct.pack("<4sIIIIIBBHHHHH", b"MSCF", 0, 0, 0, 36 + 8, 0, 3, 1, 1, len(entries), 0, 0, 0)
    folder = struct.pack("<IHH", first_block, blocks, 0)
    body = b"".join(struct.pack("<IHH", 0, len(chunk), len(chunk)) + chunk
                    for chunk in (data[at:at + 32768] for at in range(0, max(len(data), 1), 32768)))
    out = bytearray(head + folder + files + body)
    out[8:12] = struct.pack("<I", len(out))
    return bytes(out)


def onenote_package(path, copies):
    """A package of `copies` copies of the picture sample's section, "Section 1" onwards."""
    sample = os.path.join(harness.SOURCE_DIR, "..", "shared", "fixtures", "onenote", "libmson-sample-picture")
    if not os.path.isdir(sample):
        raise unittest.SkipTest(f"fixtures folder absent: {sample}")
    with open(os.path.join(sample, "Notizbuch \u00f6ffnen.onetoc2"), "rb") as f:
        toc = f.read()
    with open(os.path.join(sample, "Section 1.one"), "rb") as f:
        section = f.read()
    entries = [("Open Notebook.onetoc2", toc)] + [(f"Section {i}.one", section) for i in range(1, copies + 1)]
    with open(path, "wb") as f:
        f.write(cabinet(entries))


def sections_digest(sections):
    """Each section's name, and each page's title, level and the SHA-256 of its markup."""
    return [[s["name"], s.get("unreadable"),
             [[p["title"], p["level"], hashlib.sha256(p["html"].encode()).hexdigest()] for p in s["pages"]]]
            for s in sections]


SHA256 = """
const sha256 = async (bytes) => Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)),
    (b) => b.toString(16).padStart(2, '0')).join('');
"""


class LargeAnswerTest(harness.AppTest):
    """Answers of more than 4 MB are handed over in parts that the page fetches side by side."""

    def write_note(self, text):
        path = os.path.join(self.home.path, "Documents", "Tovrin", "Work", "2026-01-02", "large.md")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def held(self):
        return self.invoke("automation_answers_held")["ok"]

    def test_a_large_answer_arrives_byte_for_byte(self):
        text = large_text(40)
        path = self.write_note(text)
        read = run_async(self.driver, SHA256 + """
            const text = await window.__TOVRIN__.invoke('read_note', {path: args[0]});
            return [text.length, await sha256(new TextEncoder().encode(text))];""", path)
        self.assertEqual(read, {"ok": [len(text.encode("utf-16-le")) // 2, hashlib.sha256(text.encode()).hexdigest()]})
        # Bytes too, read from a file picked in the dialog.
        picked = os.path.join(self.home.path, "picked.bin")
        data = os.urandom(12 * 1048576)
        with open(picked, "wb") as f:
            f.write(data)
        self.invoke("automation_answer_dialog", {"answer": [picked]})
        self.assertEqual(self.invoke("plugin:dialog|open", {"multiple": True}), {"ok": [picked]})
        read = run_async(self.driver, SHA256 + """
            const bytes = await window.__TOVRIN__.invoke('plugin:fs|read_file', {path: args[0]});
            return [bytes.byteLength, await sha256(bytes)];""", picked)
        self.assertEqual(read, {"ok": [len(data), hashlib.sha256(data).hexdigest()]})
        self.assertEqual(self.held(), 0)

    def test_a_failed_part_or_command_fails_the_call(self):
        path = self.write_note(large_text(8))
        for command, error in [(".answer/", "The part was lost."), ("read_note", "Permission denied (os error 13)")]:
            with self.subTest(command=command):
                self.assertEqual(self.invoke("automation_fail_next", {"command": command, "error": error}),
                                 {"ok": None})
                self.assertEqual(self.invoke("read_note", {"path": path}), {"error": error})
                # The parts not lost were still fetched: nothing stays held.
                self.assertEqual(self.wait_until(lambda: self.held() == 0, timeout=30), True)
        self.assertIn("ok", self.invoke("read_note", {"path": path}))

    def test_a_page_that_goes_mid_answer_leaves_nothing_held(self):
        text = large_text(8)
        path = self.write_note(text)
        # Parts of a megabyte or more, sixteen at most.
        parts = min(16, -(-len(json.dumps(text, ensure_ascii=False).encode()) // 1048576))
        started = run_async(self.driver, """
            const call = (name) => fetch('ipc://localhost/' + name, {method: 'POST'});
            const first = await fetch('ipc://localhost/read_note', {method: 'POST',
                headers: {'Content-Type': 'application/json'}, body: JSON.stringify({path: args[0]})});
            const [token, count] = first.headers.get('X-Tovrin-Answer-Parts').split(' ');
            const part = await call('.answer/' + token + '/1');
            const again = await call('.answer/' + token + '/1');
            const past = await call('.answer/' + token + '/' + count);
            window.__token = token;
            return [token.length, Number(count), part.status, again.status, await again.text(), past.status];""", path)
        self.assertEqual(started, {"ok": [36, parts, 200, 410, "The answer is no longer held. Try again.", 410]})
        self.assertEqual(self.held(), 1)
        token = self.driver.execute_script("return window.__token")
        self.driver.refresh()
        harness.wait_for_mount(self.driver)
        self.assertEqual(self.wait_until(lambda: self.held() == 0, timeout=30), True)
        status = run_async(self.driver, "return (await fetch('ipc://localhost/.answer/' + args[0] + '/2', "
                                        "{method: 'POST'})).status;", token)
        self.assertEqual(status, {"ok": 410})
        self.assertIn("ok", self.invoke("read_note", {"path": path}))


class StreamedAnswerTest(harness.AppTest):
    """A OneNote import whose answer is larger than 4 MB is handed over section by section while the
    conversion runs: what arrives is the answer the converter gives whole, and a failure or a page
    that goes mid-answer never ends as an empty success."""

    DIGEST = SHA256 + """
        const sections = await window.__TOVRIN__.invoke('convert_onenote', {inputPath: args[0]});
        const digest = [];
        for (const s of sections) {
          const pages = [];
          for (const p of s.pages) pages.push([p.title, p.level, await sha256(new TextEncoder().encode(p.html))]);
          digest.push([s.name, s.unreadable === undefined ? null : s.unreadable, pages]);
        }
        return digest;"""

    def setUp(self):
        super().setUp()
        self.package = os.path.join(self.home.path, "Streamed.onepkg")
        onenote_package(self.package, 240)
        self.invoke("automation_answer_dialog", {"answer": [self.package]})
        self.assertEqual(self.invoke("plugin:dialog|open", {"multiple": True}), {"ok": [self.package]})

    def held(self):
        return self.invoke("automation_answers_held")["ok"]

    def whole_answer(self):
        """The same conversion through tovrin-invoke, which takes the answer whole."""
        invoke = os.path.join(os.path.dirname(harness.BINARY), "tovrin-invoke")
        env = dict(os.environ, HOME=self.home.path, TOVRIN_INVOKE_CHOSEN=self.package, XDG_DATA_HOME="",
                   XDG_CONFIG_HOME="")
        done = subprocess.run([invoke, "convert_onenote", json.dumps({"inputPath": self.package})], env=env,
                              capture_output=True, check=True)
        return json.loads(done.stdout)

    def test_a_streamed_answer_is_the_whole_answer_in_its_order(self):
        expected = sections_digest(self.whole_answer())
        self.assertEqual(len(expected), 241)
        # Handed over in pieces: the call's answer names a stream.
        header = run_async(self.driver, """
            const response = await fetch('ipc://localhost/convert_onenote', {method: 'POST',
                headers: {'Content-Type': 'application/json'}, body: JSON.stringify({inputPath: args[0]})});
            return response.headers.get('X-Tovrin-Answer-Stream');""", self.package)
        self.assertEqual(len(header["ok"]), 36)
        self.driver.refresh()
        harness.wait_for_mount(self.driver)
        self.assertEqual(run_async(self.driver, self.DIGEST, self.package), {"ok": expected})
        self.assertEqual(self.wait_until(lambda: self.held() == 0, timeout=30), True)

    def test_a_failed_piece_fails_the_call(self):
        self.assertEqual(self.invoke("automation_fail_next", {"command": ".answer/", "error": "The piece was lost."}),
                         {"ok": None})
        self.assertEqual(run_async(self.driver, self.DIGEST, self.package), {"error": "The piece was lost."})
        # The pieces not lost were still fetched: nothing stays held.
        self.assertEqual(self.wait_until(lambda: self.held() == 0, timeout=60), True)

    def test_a_page_that_goes_mid_answer_leaves_nothing_held(self):
        started = run_async(self.driver, """
            const response = await fetch('ipc://localhost/convert_onenote', {method: 'POST',
                headers: {'Content-Type': 'application/json'}, body: JSON.stringify({inputPath: args[0]})});
            const token = response.headers.get('X-Tovrin-Answer-Stream');
            const piece = await fetch('ipc://localhost/.answer/' + token + '/0', {method: 'POST'});
            return [piece.status, (await piece.text()).startsWith('[{"name":')];""", self.package)
        self.assertEqual(started, {"ok": [200, True]})
        self.assertEqual(self.held(), 1)
        self.driver.refresh()
        harness.wait_for_mount(self.driver)
        self.assertEqual(self.wait_until(lambda: self.held() == 0, timeout=30), True)


# The longest a check that the entry page stays follows the application past its own time.
STAYS_MOST_S = 30


class NavigationTest(harness.AppTest):
    def page_left(self):
        """Whether the window shows another address or another document than the marked entry page
        (a question the driver cannot answer while a load is under way counts as not yet)."""
        try:
            return (self.driver.current_url != harness.APP_URL
                    or self.driver.execute_script("return window.__marker") != "still here")
        except WebDriverException:
            return False

    def assert_stays(self, seconds):
        """The entry page stays: given the time a navigation takes, it is still shown, with its marker.
        A refused navigation ends in nothing the page can see, so the wait has no state to end on:
        past its time it follows the application's work for STAYS_MOST_S at most, as on a machine
        loaded by other programs even a page at rest seems to work."""
        harness.wait_until(self.page_left, seconds, most=STAYS_MOST_S)
        self.assertEqual(self.driver.current_url, harness.APP_URL)
        self.assertEqual(self.driver.execute_script("return window.__marker"), "still here")

    def test_other_addresses_are_refused_silently(self):
        for target in ["https://example.org", "http://localhost:1/", "file:///etc/hostname", "about:blank#x",
                       "data:text/html,hi", "ipc://localhost/data_folder", "asset://localhost/%2Fetc%2Fhostname",
                       "tovrin://evil.example/", "tovrin://localhost:8080/"]:
            with self.subTest(target=target):
                self.driver.execute_script("window.__marker = 'still here'; window.location = arguments[0]", target)
                self.assert_stays(1.0)

    def test_web_pages_that_answer_are_refused_too(self):
        # Offline, a web address fails on its own; a page that answers must be kept out by the guard.
        requested = []

        class Page(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requested.append(self.path)
                body = b"<!doctype html><title>outside</title><p>outside</p>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            url = f"http://127.0.0.1:{server.server_port}/page"
            reached = run_async(self.driver, "return (await (await fetch(args[0])).text()).length;", url + "?fetch")
            self.assertIn("ok", reached, "the web view must reach the local page at all")
            for target in [url, url + "?b", f"http://localhost:{server.server_port}/"]:
                with self.subTest(target=target):
                    self.driver.execute_script(
                        "window.__marker = 'still here'; window.location = arguments[0]", target)
                    self.assert_stays(1.5)
            # Refused before the request: the server saw the page's own fetch and nothing else.
            self.assertEqual(requested, ["/page?fetch"])
        finally:
            server.shutdown()
            server.server_close()

    def test_own_pages_are_shown(self):
        self.driver.execute_script("window.location = 'tovrin://localhost/index.html?x=1'")
        self.wait_until(lambda: self.driver.current_url == "tovrin://localhost/index.html?x=1")
        self.assertEqual(self.driver.current_url, "tovrin://localhost/index.html?x=1")

    def test_the_main_frame_never_leaves_for_an_inline_document(self):
        # Each way the page can send the window to an inline document, which the policy step lets
        # through for frames: the navigation is cancelled (a state the page sees), and the page
        # stays with what it holds. A page script listening first cannot keep the guard away.
        # (A form cannot: the page's policy allows no form action.)
        attempts = {
            "srcdoc": "location.href = 'about:srcdoc'",
            "blank": "location.href = 'about:blank'",
            "replace": "location.replace('about:srcdoc')",
            "upper case": "location.assign('ABOUT:BLANK')",
            "link": "const a = document.createElement('a'); a.href = 'about:srcdoc'; document.body.append(a); a.click()",
            "open in place": "window.open('about:srcdoc', '_self')",
            "after a listener of the page's":
                "navigation.addEventListener('navigate', (e) => e.stopImmediatePropagation(), true);"
                " location.href = 'about:srcdoc'",
        }
        for label, attempt in attempts.items():
            with self.subTest(label):
                result = run_async(self.driver, """
                    window.__marker = 'still here';
                    const cancelled = new Promise((resolve) =>
                        navigation.addEventListener('navigateerror', () => resolve(true), {once: true}));
                    %s;
                    await cancelled;
                    return [location.href, window.__marker];""" % attempt)
                self.assertEqual(result, {"ok": [harness.APP_URL, "still here"]})
                self.assertEqual(self.driver.current_url, harness.APP_URL)

    def test_embedded_frame_documents_still_load(self):
        result = run_async(self.driver, """
            const load = (set) => {
              const frame = document.createElement('iframe');
              set(frame);
              // Set before the frame goes in: an empty document may load as it does.
              const loaded = new Promise(r => frame.onload = () => r(frame));
              document.body.append(frame);
              return loaded;
            };
            const inline = await load((f) => f.srcdoc = '<p id=inner>inside</p>');
            const blank = await load((f) => f.src = 'about:blank');
            // A frame sent on to an inline document goes there: only the main frame is kept.
            const moved = new Promise(r => inline.onload = r);
            inline.contentWindow.location.href = 'about:blank';
            await moved;
            return [blank.contentDocument.URL, inline.contentDocument.URL];""")
        self.assertEqual(result, {"ok": ["about:blank", "about:blank"]})


class AssetProtocolTest(harness.AppTest):
    PNG = make_png()

    def write(self, relative, data):
        path = os.path.join(self.home.path, "Documents", relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def fetch_asset(self, path, header="content-type"):
        return run_async(self.driver, """
            const r = await fetch(window.__TOVRIN__.convertFileSrc(args[0]));
            return [r.status, r.headers.get(args[1]), (await r.arrayBuffer()).byteLength];""", path, header)

    def test_files_inside_the_scope_load(self):
        for folder in ["Tovrin", "Pemro", "Vestimor"]:
            with self.subTest(folder=folder):
                path = self.write(f"{folder}/.assets/sub/img.png", self.PNG)
                self.assertEqual(self.fetch_asset(path), {"ok": [200, "image/png", len(self.PNG)]})

    def test_assets_are_admitted_by_name_and_served_by_what_they_are(self):
        page = b"<!doctype html><script>document.title='ran'</script>"
        for name, body, answer in [("page.html", page, [403, "text/plain; charset=utf-8", 21]),
                                   ("run.desktop", b"[Desktop Entry]", [403, "text/plain; charset=utf-8", 21]),
                                   ("looks.png", page, [403, "text/plain; charset=utf-8", 21]),
                                   ("drawn.SVG", b"<svg xmlns='http://www.w3.org/2000/svg'/>", [200, "image/svg+xml", 41])]:
            with self.subTest(name=name):
                path = self.write(f"Tovrin/.assets/{name}", body)
                self.assertEqual(self.fetch_asset(path), {"ok": answer})
        path = self.write("Tovrin/.assets/sniffed.png", self.PNG)
        self.assertEqual(self.fetch_asset(path, "x-content-type-options"), {"ok": [200, "nosniff", len(self.PNG)]})

    def test_files_outside_the_scope_are_refused(self):
        outside = self.write("secret.png", self.PNG)
        self.write("Tovrin/.assets/keep.png", self.PNG)
        os.symlink(outside, os.path.join(self.home.path, "Documents/Tovrin/.assets/link.png"))
        self.write("Other/.assets/img.png", self.PNG)
        documents = os.path.join(self.home.path, "Documents")
        for path in [outside, f"{documents}/Tovrin/.assets/../../secret.png", f"{documents}/Tovrin/.assets/link.png",
                     f"{documents}/Other/.assets/img.png", f"{documents}/Tovrin/.assets", "/etc/hostname"]:
            with self.subTest(path=path):
                self.assertEqual(self.fetch_asset(path)["ok"][0], 403)

    def test_assets_larger_than_an_image_are_refused(self):
        path = self.write("Tovrin/.assets/huge.png", self.PNG)
        os.truncate(path, 52_428_801)  # sparse
        self.assertEqual(self.fetch_asset(path)["ok"][0], 413)

    def test_image_element_shows_a_scoped_file(self):
        path = self.write("Tovrin/.assets/shown.png", self.PNG)
        result = run_async(self.driver, """
            const img = new Image();
            img.src = window.__TOVRIN__.convertFileSrc(args[0]);
            await img.decode();
            return [img.naturalWidth, img.naturalHeight];""", path)
        self.assertEqual(result, {"ok": [1, 1]})


class PlainStartTest(unittest.TestCase):
    """The display only: each test starts the program itself, as a user does, or as its test asks."""

    @classmethod
    def setUpClass(cls):
        harness.AppTest.setUpClass.__func__(cls)

    @classmethod
    def tearDownClass(cls):
        harness.stop_display()


class NormalStartTest(PlainStartTest):
    """The program as a user starts it: no automation, its own window showing the entry page."""

    def test_window_opens_centred_and_shows_the_page(self):
        home = harness.ScratchHome()
        app = subprocess.Popen([harness.BINARY], env=home.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            def painted(geometry):
                # The page's heading: light text in the middle of the dark page.
                x, y, width, height = geometry
                display = Gdk.Display.open(harness.start_display())
                shot = Gdk.pixbuf_get_from_window(display.get_default_screen().get_root_window(),
                                                  x + width // 2 - 150, y + height // 2 - 60, 300, 80)
                data, stride = shot.get_pixels(), shot.get_rowstride()
                display.close()
                return any(min(data[row * stride + col * 3:row * stride + col * 3 + 3]) > 200
                           for row in range(80) for col in range(300))

            # The X window exists before it is placed and painted: wait for the page to show.
            self.assertTrue(harness.wait_until(lambda: (g := harness.window_geometry("Tovrin")) and painted(g), 20),
                            f"no painted window titled Tovrin: {harness.window_geometry('Tovrin')}")
            geometry = harness.window_geometry("Tovrin")
            x, y, width, height = geometry
            self.assertLessEqual(abs((x + width / 2) - 800), 2)
            self.assertLessEqual(abs((y + height / 2) - 500), 2)
            # The frame, if any, is a few pixels; the content is 1200 by 700 with no system caption
            # above it (the page draws the one title bar).
            self.assertIn(width - 1200, range(0, 21))
            self.assertIn(height - 700, range(0, 21))
            self.assertEqual(pixel(x + 2, y + height // 2), (26, 25, 23))
        finally:
            app.terminate()
            app.wait(10)
            home.remove()

    def test_each_file_of_the_page_is_served_once_at_start(self):
        home = harness.ScratchHome()
        env = home.env()
        trace = os.path.join(home.path, "startup-trace")
        env["TOVRIN_STARTUP_TRACE"] = trace
        app = subprocess.Popen([harness.BINARY], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def steps():
            try:
                with open(trace) as f:
                    return [line.rstrip("\n").split(" ", 1)[1] for line in f]
            except OSError:
                return []

        try:
            # The page has asked for its notes folder and, once its splash is painted, for the application:
            # everything it loads to start has been asked for.
            def started():
                done = steps()
                return "ipc /data_folder" in done and any(step.startswith("served /assets/App-") for step in done)
            self.assertTrue(harness.wait_until(started, 20), steps())
            served = [step[len("served "):] for step in steps() if step.startswith("served ")]
            # The theme script is written into the entry page: the page fetches nothing for its theme.
            self.assertNotIn("/startup-theme.js", served)
            self.assertEqual(sorted({path for path in served if served.count(path) > 1}), [])
        finally:
            app.terminate()
            app.wait(10)
            home.remove()


class StartThemeTest(PlainStartTest):
    """A plain start is drawn in the theme the notes folder's settings name from its first frame: the
    window's frame and the view before the page paints, the splash, and the interface, with no frame
    of the other theme between them, in either language."""

    LIGHT, DARK = (250, 248, 243), (26, 25, 23)

    def first_frames(self, theme, language):
        """The frame's and the middle's colours from the window's first showing until the interface
        has started, each once, in the order seen; the X screen's black before a window paints left out."""
        home = harness.ScratchHome()
        self.addCleanup(home.remove)
        notes = os.path.join(home.path, "Documents", "Tovrin")
        os.makedirs(notes)
        with open(os.path.join(notes, "settings.json"), "w") as f:
            json.dump({"format": "pemro-settings", "version": 1, "app": {"theme": theme, "language": language}}, f)
        env = home.env()
        trace = os.path.join(home.path, "trace")
        env["TOVRIN_STARTUP_TRACE"] = trace
        app = subprocess.Popen([harness.BINARY], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        frames, middles, shots = [], [], os.environ.get("TOVRIN_X_SHOTS")
        display = Gdk.Display.open(harness.start_display())
        try:
            def started():
                # The main layout has shown: it asks for the reminders as it starts.
                try:
                    with open(trace) as f:
                        return "ipc /load_reminders" in f.read()
                except FileNotFoundError:
                    return False
            root = display.get_default_screen().get_root_window()

            def sampled_until_started():
                nonlocal shots
                geometry = harness.window_geometry("Tovrin")
                shot = geometry and Gdk.pixbuf_get_from_window(root, *geometry)
                if shot:
                    x, y, width, height = geometry
                    data, stride = shot.get_pixels(), shot.get_rowstride()

                    def at(px, py):
                        return tuple(data[py * stride + px * 3:py * stride + px * 3 + 3])
                    for seen, colour in ((frames, at(2, height // 2)), (middles, at(width // 2, height // 2))):
                        if colour != (0, 0, 0) and (not seen or seen[-1] != colour):
                            seen.append(colour)
                    if shots and len(middles) == 2:
                        # The splash's first frame, for a person to look at.
                        shot.savev(os.path.join(shots, f"first-frame-{theme}-{language}.png"), "png", [], [])
                        shots = None
                return started()
            # Sampled as often as it can be: each frame the window shows counts.
            self.assertTrue(harness.wait_until(sampled_until_started, 60, 0), "the interface did not start")
        finally:
            display.close()
            app.terminate()
            app.wait(10)
        return frames, middles

    def test_the_first_frames_are_in_the_saved_theme(self):
        for theme, language in (("light", "en"), ("light", "ar"), ("dark", "en"), ("dark", "ar")):
            with self.subTest(theme=theme, language=language):
                own, other = (self.LIGHT, self.DARK) if theme == "light" else (self.DARK, self.LIGHT)
                frames, middles = self.first_frames(theme, language)
                self.assertEqual(frames, [own], frames)
                # The view's colour before the page paints, then the splash mark on the page's own.
                self.assertEqual(middles[0], own, middles)
                self.assertGreater(len(middles), 1, "the splash mark never showed")
                self.assertNotIn(other, middles)


class SingleInstanceTest(PlainStartTest):
    """One writer per notes folder: a second start on a folder that is open shows the first window
    where it can reach it (the same session bus, or the same home), and otherwise says the folder is
    open and ends without loading the page; whatever the buses and homes of the two starts."""

    def windows(self):
        tree = harness.window_tree("-children")
        return [line for line in tree.splitlines() if '"Tovrin": (' in line]

    def start_bus(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--print-address", "--nofork"], stdout=subprocess.PIPE,
                               text=True)
        self.addCleanup(lambda: (bus.terminate(), bus.wait(10), bus.stdout.close()))
        return bus.stdout.readline().strip()

    def no_bus(self, home):
        # An address where no bus answers; it exists, as the web process's sandbox wants to bind it.
        path = os.path.join(home.path, "no-bus")
        open(path, "w").close()
        return "unix:path=" + path

    def start(self, home, bus, trace):
        env = dict(home.env(), DBUS_SESSION_BUS_ADDRESS=bus, TOVRIN_STARTUP_TRACE=trace)
        log = open(trace + ".stderr", "w")
        try:
            return subprocess.Popen([harness.BINARY], env=env, stdout=subprocess.DEVNULL, stderr=log)
        finally:
            log.close()

    # (arrangement, first start's bus, second start's bus, the second in a home of its own that
    # shares the first's Documents folder, whether the second can reach the first, the language
    # chosen in the app)
    ARRANGEMENTS = [
        ("one home, one bus", "a", "a", False, True, None),
        ("one home, no bus", None, None, False, True, None),
        ("one home, the first on a bus, the second on none", "a", None, False, True, None),
        ("one home, the first on no bus, the second on one", None, "a", False, True, None),
        ("one home, two buses", "a", "b", False, True, None),
        ("two homes sharing Documents, one bus", "a", "a", True, True, None),
        ("two homes sharing Documents, no bus", None, None, True, False, None),
        ("two homes sharing Documents, no bus, Arabic chosen", None, None, True, False, "ar"),
    ]

    def test_a_second_start_never_opens_a_second_window_on_the_folder(self):
        buses = {"a": self.start_bus(), "b": self.start_bus()}
        for label, first_bus, second_bus, other_home, reachable, language in self.ARRANGEMENTS:
            with self.subTest(label):
                home = harness.ScratchHome()
                self.addCleanup(home.remove)
                if language:
                    # The language the user chose, in the notes folder's settings file, where the page
                    # takes it from at its first start.
                    notes = os.path.join(home.path, "Documents", "Tovrin")
                    os.makedirs(notes, exist_ok=True)
                    with open(os.path.join(notes, "settings.json"), "w") as f:
                        json.dump({"format": "pemro-settings", "version": 1, "app": {"language": language}}, f)
                second_home = home
                if other_home:
                    second_home = harness.ScratchHome()
                    self.addCleanup(second_home.remove)
                    os.rmdir(os.path.join(second_home.path, "Documents"))
                    os.symlink(os.path.join(home.path, "Documents"), os.path.join(second_home.path, "Documents"))
                first = self.start(home, buses.get(first_bus) or self.no_bus(home), os.path.join(home.path, "first"))
                try:
                    self.assertTrue(harness.wait_until(lambda: self.windows(), timeout=60), "no first window")
                    trace = os.path.join(second_home.path, "second")
                    second = self.start(second_home, buses.get(second_bus) or self.no_bus(second_home), trace)
                    try:
                        if not reachable:
                            def said():
                                with open(trace + ".stderr") as f:
                                    return "Tovrin is already open on this notes folder" in f.read()
                            self.assertTrue(harness.wait_until(said, timeout=60), "the second start did not say why")

                            # The message is on screen once its window is mapped, however long a
                            # loaded machine takes to make it.
                            def steps():
                                with open(trace) as f:
                                    return [line.rstrip("\n").split(" ", 1)[1] for line in f]
                            self.assertTrue(harness.wait_until(lambda: "message shown" in steps(), timeout=120),
                                            steps())
                            # The user closes the message, with the keyboard.
                            dialog = harness.wait_until(lambda: subprocess.run(
                                ["xdotool", "search", "--onlyvisible", "--pid", str(second.pid)],
                                env=second_home.env(), capture_output=True, text=True).stdout.split(), timeout=60)
                            self.assertTrue(dialog, "no message window")

                            # In the language the user chose, else the system's (English here).
                            def said_in(shown):
                                with open(trace) as f:
                                    return f"said already open in {shown}" in f.read()
                            self.assertTrue(harness.wait_until(lambda: said_in(language or "en"), timeout=30))
                            if os.environ.get("TOVRIN_X_SHOTS"):
                                subprocess.run(["import", "-window", "root", os.path.join(
                                    os.environ["TOVRIN_X_SHOTS"], f"already-open-{language or 'en'}.png")],
                                               env=second_home.env(), check=True, timeout=60)
                            subprocess.run(["xdotool", "windowfocus", "--sync", dialog[0], "key", "Return"],
                                           env=second_home.env(), check=True, timeout=30)
                        self.assertEqual(harness.exit_code(second), 0 if reachable else 1)
                    finally:
                        if second.poll() is None:
                            second.kill()
                            second.wait(10)
                    with open(trace) as f:
                        steps = [line.rstrip("\n").split(" ", 1)[1] for line in f]
                    # The second never loaded the page, so it never ran a command that writes.
                    self.assertEqual([s for s in steps if s.startswith(("served ", "ipc "))], [], steps)
                    self.assertIsNone(first.poll(), "the first window must stay")
                    self.assertEqual(len(self.windows()), 1, self.windows())
                    self.assertTrue(os.path.exists(os.path.join(home.path, "Documents", "Tovrin", ".instance.lock")))
                finally:
                    first.terminate()
                    first.wait(10)
                self.assertTrue(harness.wait_until(lambda: not self.windows(), timeout=10))

    # Holds a notes folder's name on the bus as a GtkApplication, as earlier versions registered it,
    # without a lock on the folder, and says when it is asked for its window.
    GTK_OWNER = r"""
import sys, gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gio, GLib, Gtk
app = Gtk.Application(application_id=sys.argv[1], flags=Gio.ApplicationFlags.DEFAULT_FLAGS)
said = open(sys.argv[2], "a", buffering=1)
app.connect("activate", lambda _: said.write("asked for its window\n"))
app.register(None)
said.write("registered\n")
GLib.MainLoop().run()
"""

    def test_an_owner_of_the_earlier_kind_is_asked_for_its_window(self):
        bus = self.start_bus()
        home = harness.ScratchHome()
        self.addCleanup(home.remove)
        notes = os.path.realpath(os.path.join(home.path, "Documents", "Tovrin"))
        os.makedirs(notes)
        name = "com.pemro.notes.n" + hashlib.sha256(notes.encode()).hexdigest()[:16]
        said = os.path.join(home.path, "owner-said")
        owner = subprocess.Popen([sys.executable, "-c", self.GTK_OWNER, name, said],
                                 env=dict(home.env(), DBUS_SESSION_BUS_ADDRESS=bus))
        self.addCleanup(lambda: (owner.kill(), owner.wait(10)))

        def owner_said():
            try:
                with open(said) as f:
                    return f.read().splitlines()
            except FileNotFoundError:
                return []
        self.assertTrue(harness.wait_until(lambda: owner_said() == ["registered"], timeout=60), owner_said())
        trace = os.path.join(home.path, "trace")
        start = self.start(home, bus, trace)
        try:
            self.assertEqual(harness.exit_code(start), 0)
        finally:
            if start.poll() is None:
                start.kill()
                start.wait(10)
        self.assertTrue(harness.wait_until(lambda: owner_said() == ["registered", "asked for its window"], timeout=30),
                        owner_said())
        with open(trace) as f:
            steps = [line.rstrip("\n").split(" ", 1)[1] for line in f]
        self.assertEqual([s for s in steps if s.startswith(("served ", "ipc ", "load requested"))], [], steps)
        self.assertEqual(self.windows(), [])

    def test_another_notes_folder_gets_its_own_window(self):
        bus = self.start_bus()
        homes = [harness.ScratchHome(), harness.ScratchHome()]
        apps = []
        try:
            for home in homes:
                apps.append(self.start(home, bus, os.path.join(home.path, "trace")))
            self.assertTrue(harness.wait_until(lambda: len(self.windows()) == 2, timeout=60), self.windows())
        finally:
            for app in apps:
                app.terminate()
                app.wait(10)
            for home in homes:
                home.remove()
        self.assertTrue(harness.wait_until(lambda: not self.windows(), timeout=10))


def flock_holders(path):
    """The processes holding a flock on the file at `path`, read from /proc/locks so that looking
    takes no lock of its own."""
    st = os.stat(path)
    holders = set()
    with open("/proc/locks") as f:
        for line in f:
            fields = line.split()
            if "->" in fields:
                continue
            if fields[1] == "FLOCK" and fields[5].split(":")[2] == str(st.st_ino):
                holders.add(int(fields[4]))
    return holders


class NotesFolderMadeAgainTest(SingleInstanceTest):
    """The folder at the notes path after the first was renamed or removed under a running window:
    the window locks the one it writes back before a later start can, and a window whose path
    another process took first stops writing there and says so."""

    def notes(self, home):
        return os.path.join(home.path, "Documents", "Tovrin")

    def settings_language(self, home):
        try:
            with open(os.path.join(self.notes(home), "settings.json")) as f:
                return json.load(f).get("app", {}).get("language")
        except (FileNotFoundError, ValueError):
            return None

    def first_start(self, home, bus):
        # The language the user chose, which the page writes back with the rest.
        os.makedirs(self.notes(home), exist_ok=True)
        with open(os.path.join(self.notes(home), "settings.json"), "w") as f:
            json.dump({"format": "pemro-settings", "version": 1, "app": {"language": "ar"}}, f)
        first = self.start(home, bus, os.path.join(home.path, "first"))
        self.addCleanup(lambda: (first.terminate(), first.wait(10)))
        self.assertTrue(harness.wait_until(lambda: self.windows(), timeout=60), "no first window")
        library = os.path.join(self.notes(home), "library.json")
        self.assertTrue(harness.wait_until(lambda: os.path.exists(library), timeout=60), "the page wrote no library")
        return first

    def other_home(self, home):
        other = harness.ScratchHome()
        self.addCleanup(other.remove)
        os.rmdir(os.path.join(other.path, "Documents"))
        os.symlink(os.path.join(home.path, "Documents"), os.path.join(other.path, "Documents"))
        return other

    def test_a_folder_written_back_is_locked_before_a_later_start(self):
        buses = {"a": self.start_bus(), "b": self.start_bus()}

        def remove(notes):
            # Gone from its path at once; the window may still be writing below it meanwhile.
            os.rename(notes, notes + " (removed)")
            shutil.rmtree(notes + " (removed)", ignore_errors=True)
        for label, take_away in [("renamed", lambda notes: os.rename(notes, notes + " (old)")), ("removed", remove)]:
            with self.subTest(label):
                home = harness.ScratchHome()
                self.addCleanup(home.remove)
                first = self.first_start(home, buses["a"])
                take_away(self.notes(home))
                self.assertTrue(harness.wait_until(lambda: self.settings_language(home) == "ar", timeout=60),
                                "nothing was written back")
                lock = os.path.join(self.notes(home), ".instance.lock")
                self.assertTrue(harness.wait_until(lambda: os.path.exists(lock) and flock_holders(lock) == {first.pid},
                                                   timeout=30), "the folder written back is not locked")
                # The same home on another bus finds the window and shows it.
                second = self.start(home, buses["b"], os.path.join(home.path, "second"))
                self.addCleanup(lambda: second.poll() is None and (second.kill(), second.wait(10)))
                self.assertEqual(harness.exit_code(second), 0)
                # Another home sharing Documents, on no bus, cannot reach it and says so.
                other = self.other_home(home)
                trace = os.path.join(other.path, "third")
                third = self.start(other, self.no_bus(other), trace)
                self.addCleanup(lambda: third.poll() is None and (third.kill(), third.wait(10)))

                def said():
                    with open(trace + ".stderr") as f:
                        return "Tovrin is already open on this notes folder" in f.read()
                self.assertTrue(harness.wait_until(said, timeout=60), "the third start did not say why")
                dialog = harness.wait_until(lambda: subprocess.run(
                    ["xdotool", "search", "--onlyvisible", "--pid", str(third.pid)],
                    env=other.env(), capture_output=True, text=True).stdout.split(), timeout=60)
                self.assertTrue(dialog, "no message window")
                subprocess.run(["xdotool", "windowfocus", "--sync", dialog[0], "key", "Return"],
                               env=other.env(), check=True, timeout=30)
                self.assertEqual(harness.exit_code(third), 1)
                self.assertIsNone(first.poll())
                self.assertEqual(len(self.windows()), 1, self.windows())
                first.terminate()
                first.wait(10)
                self.assertTrue(harness.wait_until(lambda: not self.windows(), timeout=10))

    def test_a_start_sweeps_what_a_killed_write_left_and_nothing_of_the_users(self):
        home = harness.ScratchHome()
        self.addCleanup(home.remove)
        ended = subprocess.Popen(["true"])
        ended.wait()
        folder = os.path.join(self.notes(home), "Work", "Inbox", "2026-01-31")
        os.makedirs(folder)
        left = os.path.join(folder, f".Plan.md.{ended.pid}-0-1765700000000000000.save.tmp")
        users = os.path.join(folder, "Scan.2024061512.tmp")
        for path in [left, users]:
            with open(path, "w") as f:
                f.write("x")
            os.utime(path, (1765700000, 1765700000))
        self.first_start(home, self.no_bus(home))
        self.assertTrue(harness.wait_until(lambda: not os.path.exists(left), timeout=60), "the temporary stayed")
        self.assertTrue(os.path.exists(users))

    def test_a_window_whose_path_another_start_took_first_stops_writing_and_says_so(self):
        home = harness.ScratchHome()
        self.addCleanup(home.remove)
        first = self.first_start(home, self.no_bus(home))
        # Held still while its folder goes and another home's start takes the path, so that it
        # cannot write the folder back first.
        first.send_signal(signal.SIGSTOP)
        self.addCleanup(lambda: first.send_signal(signal.SIGCONT))
        os.rename(self.notes(home), self.notes(home) + " (old)")
        other = self.other_home(home)
        second = self.start(other, self.no_bus(other), os.path.join(other.path, "second"))
        self.addCleanup(lambda: (second.terminate(), second.wait(10)))
        lock = os.path.join(self.notes(home), ".instance.lock")
        self.assertTrue(harness.wait_until(lambda: os.path.exists(lock) and flock_holders(lock) == {second.pid},
                                           timeout=60), "the second start did not take the folder")
        first.send_signal(signal.SIGCONT)

        def first_said():
            with open(os.path.join(home.path, "first.stderr")) as f:
                return "writing stopped" in f.read()
        self.assertTrue(harness.wait_until(first_said, timeout=60), "the first window went on writing")
        shown = harness.wait_until(lambda: len(subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(first.pid)],
            env=home.env(), capture_output=True, text=True).stdout.split()) >= 2, timeout=60)
        self.assertTrue(shown, "the first window did not say it stopped writing")

        def said_in_arabic():
            with open(os.path.join(home.path, "first")) as f:
                return "said writing stopped in ar" in f.read()
        # In the language the user chose there, which the folder at the path no longer holds.
        self.assertTrue(said_in_arabic(), "the message is not in the language the user chose")
        if os.environ.get("TOVRIN_X_SHOTS"):
            subprocess.run(["import", "-window", "root", os.path.join(os.environ["TOVRIN_X_SHOTS"], "writing-stopped.png")],
                           env=home.env(), check=True, timeout=60)
        # What the first window holds (its language among it) never reached the folder the second writes.
        self.assertNotEqual(self.settings_language(home), "ar")
        self.assertIsNone(first.poll(), "the first window stays, with what it holds")
        self.assertEqual(flock_holders(lock), {second.pid})


class PersistenceTest(PlainStartTest):
    def test_local_storage_and_indexeddb_survive_a_restart(self):
        home = harness.ScratchHome()
        try:
            driver = harness.start_app(home)
            try:
                result = run_async(driver, """
                    localStorage.setItem('tovrin.test', 'kept \u00e9');
                    const db = await new Promise((resolve, reject) => {
                      const open = indexedDB.open('tovrin-test', 1);
                      open.onupgradeneeded = () => open.result.createObjectStore('s');
                      open.onsuccess = () => resolve(open.result);
                      open.onerror = () => reject(open.error);
                    });
                    await new Promise((resolve, reject) => {
                      const tx = db.transaction('s', 'readwrite');
                      tx.objectStore('s').put({n: 7}, 'k');
                      tx.oncomplete = resolve; tx.onerror = () => reject(tx.error);
                    });
                    return true;""")
                self.assertEqual(result, {"ok": True})
            finally:
                harness.quit_app(driver)
            self.assertTrue(os.path.isdir(os.path.join(home.path, ".local/share/com.pemro.notes")))
            driver = harness.start_app(home)
            try:
                result = run_async(driver, """
                    const db = await new Promise((resolve, reject) => {
                      const open = indexedDB.open('tovrin-test', 1);
                      open.onsuccess = () => resolve(open.result);
                      open.onerror = () => reject(open.error);
                    });
                    const value = await new Promise((resolve, reject) => {
                      const get = db.transaction('s').objectStore('s').get('k');
                      get.onsuccess = () => resolve(get.result); get.onerror = () => reject(get.error);
                    });
                    return [localStorage.getItem('tovrin.test'), value];""")
                self.assertEqual(result, {"ok": ["kept \u00e9", {"n": 7}]})
            finally:
                harness.quit_app(driver)
        finally:
            home.remove()


class WindowChromeTest(harness.AppTest):
    def frame_colour(self):
        x, y, _, height = harness.window_geometry("Tovrin")
        # The window's own frame, at its leading edge halfway down: there is no system caption to colour.
        return pixel(x + 2, y + height // 2)

    def test_the_window_frame_follows_set_titlebar_theme(self):
        self.assertEqual(self.wait_until(lambda: self.frame_colour() == (26, 25, 23)) and self.frame_colour(), (26, 25, 23))
        self.assertEqual(self.invoke("set_titlebar_theme", {"theme": "light"}), {"ok": None})
        self.assertEqual(self.wait_until(lambda: self.frame_colour() == (250, 248, 243)) and self.frame_colour(),
                         (250, 248, 243))
        self.assertEqual(self.invoke("set_titlebar_theme", {"theme": "Light"}), {"error": "unsupported titlebar theme"})
        self.assertFalse(self.wait_until(lambda: self.frame_colour() != (250, 248, 243), 0.5), self.frame_colour())
        self.assertEqual(self.invoke("set_titlebar_theme", {"theme": "dark"}), {"ok": None})
        self.assertEqual(self.wait_until(lambda: self.frame_colour() == (26, 25, 23)) and self.frame_colour(), (26, 25, 23))

    def test_the_page_is_the_whole_window_below_its_frame(self):
        # No system caption above the page: the web view starts right below the window's top frame,
        # so the page's own title bar is the only one.
        self.driver.execute_script(
            "document.body.style.margin = '0';"
            "const bar = document.createElement('div'); bar.id = 'probe';"
            "bar.style.cssText = 'position:fixed;inset:0 0 auto 0;height:40px;background:rgb(200,30,60);z-index:2147483647';"
            "document.body.append(bar);")
        x, y, width, _ = harness.window_geometry("Tovrin")
        top = self.wait_until(lambda: next((dy for dy in range(0, 12) if pixel(x + width // 2, y + dy) == (200, 30, 60)), None))
        self.assertIsNotNone(top, "the page does not reach the window's top")
        self.assertLessEqual(top, 10, "something stands between the window's top and the page")

    def test_background_is_dark_before_the_page_paints(self):
        self.driver.get("about:blank")
        x, y, width, height = harness.window_geometry("Tovrin")
        self.assertEqual(self.wait_until(lambda: pixel(x + width // 2, y + height // 2) == (26, 25, 23))
                         and pixel(x + width // 2, y + height // 2), (26, 25, 23))

    def send_keys(self, chord):
        """Presses `chord` in the window, then a plain z: once the z has reached the page, so has all
        the chord brought."""
        x, y, width, height = harness.window_geometry("Tovrin")
        for keys in (chord, "z"):
            subprocess.run([SEND_KEYS, harness.start_display(), str(x + width // 2), str(y + height // 2), keys],
                           check=True)
        self.assertTrue(self.wait_until(lambda: any(k[1] == "KeyZ" for k in self.driver.execute_script("return window.__keys"))),
                        "the keys did not reach the page")

    def test_ctrl_shift_a_reaches_the_page_as_one_synthetic_key_down(self):
        if not SEND_KEYS:
            self.skipTest("TOVRIN_SEND_KEYS does not name the key sender")
        self.driver.execute_script("""
            window.__keys = [];
            const input = document.createElement('input'); input.id = 'field'; document.body.append(input); input.focus();
            document.addEventListener('keydown', e => window.__keys.push(
                [e.key, e.code, e.ctrlKey, e.shiftKey, e.altKey, e.bubbles, e.cancelable, e.isTrusted, e.target.id]));""")
        self.send_keys("Control_L+Shift_L+a")
        keys = self.driver.execute_script("return window.__keys")
        a_keys = [k for k in keys if k[1] == "KeyA"]
        self.assertEqual(a_keys, [["A", "KeyA", True, True, False, True, True, False, "field"]])

        for chord, key in [("Control_L+a", "a"), ("Control_L+Alt_L+Shift_L+a", None), ("Shift_L+a", "A")]:
            with self.subTest(chord=chord):
                self.driver.execute_script("window.__keys = []")
                self.send_keys(chord)
                a_keys = [k for k in self.driver.execute_script("return window.__keys") if k[1] == "KeyA"]
                self.assertEqual(len(a_keys), 1, a_keys)
                self.assertTrue(a_keys[0][7], "the real key event, not the synthetic one")
                if key:
                    self.assertEqual(a_keys[0][0], key)


if __name__ == "__main__":
    unittest.main()
