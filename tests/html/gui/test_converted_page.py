"""A converted page opened in WebKitGTK (the engine of the application's web view): what the OneNote
file carried does not run. An attached page holding a script is a link that saves it, a script
link is plain text, and the page fetches nothing."""
import http.server
import os
import shutil
import subprocess
import tempfile
import threading
import unittest

from selenium import webdriver
from selenium.webdriver.common.by import By
from selenium.webdriver.webkitgtk.options import Options
from selenium.webdriver.webkitgtk.service import Service

from support import harness

SAMPLE = os.environ.get("TOVRIN_CONVERTED_PAGE_SAMPLE", "")
MINI_BROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


class Recorder(http.server.BaseHTTPRequestHandler):
    """Notes the path of every request that reaches the local server."""
    seen = []

    def do_GET(self):
        Recorder.seen.append(self.path)
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


class ConvertedPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(MINI_BROWSER):
            raise unittest.SkipTest("WebKitGTK's MiniBrowser is not installed")
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Recorder)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.home = harness.ScratchHome()
        cls.folder = tempfile.mkdtemp(prefix="tovrin-converted-")
        port = str(cls.server.server_address[1])
        written = subprocess.run([SAMPLE, cls.folder, port], check=True, capture_output=True, text=True)
        cls.page, cls.markers_page = written.stdout.strip().split("\n")
        options = Options()
        options.binary_location = MINI_BROWSER
        options.add_argument("--automation")
        options.set_capability("browserName", "MiniBrowser")
        cls.service = Service(executable_path="/usr/bin/WebKitWebDriver", env=cls.home.env())
        cls.service.start()
        cls.driver = webdriver.Remote(command_executor=cls.service.service_url, options=options)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.quit()
        finally:
            cls.service.stop()
            cls.server.shutdown()
            cls.server.server_close()
            shutil.rmtree(cls.folder, ignore_errors=True)
            cls.home.remove()

    def setUp(self):
        Recorder.seen.clear()

    def open(self, path):
        self.driver.get("file://" + path)
        self.assertTrue(harness.wait_until(lambda: self.driver.execute_script("return document.readyState") == "complete", 20))

    def test_the_check_sees_an_attachment_that_runs(self):
        # The same attachment loaded as the converter once wrote it: its script reaches the server,
        # so the check below would see it too.
        control = os.path.join(os.path.dirname(self.page), "control.html")
        with open(control, "w") as out:
            out.write('<!DOCTYPE html><embed src="x.html" />')
        self.open(control)
        self.assertTrue(harness.wait_until(lambda: "/attachment-ran" in Recorder.seen, 20), "the attachment never ran")

    def test_nothing_the_file_carries_runs(self):
        self.open(self.page)
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "embed, object, iframe"), [])
        attachment = self.driver.find_element(By.CSS_SELECTOR, "a.attachment")
        self.assertTrue(attachment.get_attribute("href").endswith("/x.html"))
        self.assertEqual(attachment.get_attribute("download"), "x.html")
        self.assertRegex(attachment.text, r"^x\.html \(\d+ B\)$")
        links = [a.get_attribute("href") for a in self.driver.find_elements(By.CSS_SELECTOR, "a:not(.attachment)")]
        self.assertEqual(links, ["https://example.org/"])
        body = self.driver.find_element(By.TAG_NAME, "body").text
        self.assertIn("Script link", body)
        self.assertIn("Sunday morning meeting", body)
        # The printout's document is a link too, not a picture the browser cannot show.
        self.assertEqual(self.driver.find_elements(By.TAG_NAME, "img"), [])
        self.assertEqual(self.driver.execute_script(
            "return Array.from(document.scripts).filter(s => s.src).length"), 0)
        # The script link's words are plain text: clicking them goes nowhere.
        self.driver.find_element(By.XPATH, "//*[contains(text(), 'Script link')]").click()
        self.assertTrue(self.driver.current_url.endswith("Hostile%20page.html"))
        self.assertEqual(Recorder.seen, [])

    def test_markers_of_an_outline_without_a_position_stay_on_the_page(self):
        self.open(self.markers_page)
        # Numbers and icons are drawn left of their lines: the page keeps a margin that holds them.
        lines = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('li')).map(li => li.getBoundingClientRect().left)")
        self.assertEqual(len(lines), 6)
        self.assertGreaterEqual(min(lines), 16)
        icons = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('.note-tag-icon svg')).map(s => s.getBoundingClientRect().left)")
        self.assertEqual(len(icons), 2)
        self.assertGreaterEqual(min(icons), 0)
        styles = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('li')).map(li => getComputedStyle(li).listStyleType)")
        # Three numbers; the checkbox line shows its box instead of a bullet; tagged lines show no disc.
        self.assertEqual(styles, ["decimal", "decimal", "decimal", "none", "none", "none"])


if __name__ == "__main__":
    unittest.main()
