#!/usr/bin/python3
"""The skin studio page in headless Chromium (Debian's chromium and
chromedriver, driven by python3-selenium).

    page_test.py PAGE.html DLL_DIR SKINTOOL SCREENSHOT.png

DLL_DIR holds the Windows build's brevane.dll and smileys.dll; SKINTOOL is
the native build's, whose output the page must match.
"""
import base64
import functools
import http.server
import json
import os
import subprocess
import struct
import sys
import tempfile
import threading
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

# The built-in skin's glyph area (skin.ini "glyph area").
GLYPH_AREA = (158, 15, 184, 27)

PAGE, DLL_DIR, SKINTOOL, SCREENSHOT = sys.argv[1:5] if len(sys.argv) >= 5 else (None,) * 4
DLL_DIR = os.path.abspath(DLL_DIR) if DLL_DIR else None
TEMPLATE = os.path.join(DLL_DIR or "", "brevane.dll")

# Compares the note canvas with a PNG, pixel for pixel, in the page: the
# browser's own PNG decoder reads skintool's file, without colour
# management or premultiplying.
COMPARE_SCRIPT = """
const [base64, done] = arguments;
const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
createImageBitmap(new Blob([bytes], {type: 'image/png'}),
                  {premultiplyAlpha: 'none', colorSpaceConversion: 'none'}).then((bitmap) => {
  const expected = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
  expected.drawImage(bitmap, 0, 0);
  const want = expected.getImageData(0, 0, bitmap.width, bitmap.height).data;
  const canvas = document.getElementById('note');
  const got = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let differ = 0;
  if (got.length === want.length)
    for (let i = 0; i < got.length; i += 4)
      if (got[i + 3] !== want[i + 3] || (want[i + 3] !== 0 &&
          (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]))) ++differ;
  done({canvas: [canvas.width, canvas.height], png: [bitmap.width, bitmap.height], differ});
}, (error) => done({error: String(error)}));
"""


def requested_urls(driver):
    urls = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            urls.append(message["params"]["request"]["url"])
    return urls


def skintool(*args):
    subprocess.run([SKINTOOL, *args], check=True, stdout=subprocess.DEVNULL)


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--disable-gpu", "--window-size=1200,800", "--allow-file-access-from-files"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    # The DevTools log of every request, file:// ones included, which the
    # page's own resource timing leaves out.
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    return webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver"), options=options)


class StudioPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(SKINTOOL):
            message = SKINTOOL + " is missing: build the native preset first"
            if os.environ.get("CI") == "true":
                raise RuntimeError(message)
            raise unittest.SkipTest("SKIPPED: " + message)
        cls.work = tempfile.TemporaryDirectory(prefix="studio-page-")
        cls.driver = start_browser()
        cls.driver.set_script_timeout(20)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.work.cleanup()

    def setUp(self):
        requested_urls(self.driver)  # what earlier tests asked for
        self.url = "file://" + os.path.abspath(PAGE)
        self.load(self.url)

    def load(self, url):
        self.driver.get(url)
        WebDriverWait(self.driver, 20).until(
            lambda d: d.execute_script("return document.body.dataset.ready") in ("true", "failed"))
        self.assertEqual(self.driver.execute_script("return document.body.dataset.ready"), "true",
                         self.text("message"))

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def path(self, name):
        return os.path.join(self.work.name, name)

    def open_dll(self, path):
        self.driver.find_element(By.ID, "open-dll").send_keys(path)
        WebDriverWait(self.driver, 10).until(
            lambda d: self.text("library-name") == os.path.basename(path) or self.text("message"))

    def assert_canvas_is(self, png_path):
        with open(png_path, "rb") as f:
            encoded = base64.b64encode(f.read()).decode("ascii")
        result = self.driver.execute_async_script(COMPARE_SCRIPT, encoded)
        self.assertNotIn("error", result)
        self.assertEqual(result["canvas"], result["png"])
        self.assertEqual(result["differ"], 0, "pixels differ from " + png_path)

    def test_opens_from_disk_without_a_request(self):
        self.assertEqual(self.driver.execute_script("return location.protocol"), "file:")
        resources = self.driver.execute_script(
            "return performance.getEntriesByType('resource').map((e) => e.name)")
        self.assertEqual(resources, [])
        self.assertEqual(requested_urls(self.driver), [self.url])
        self.assertEqual(self.text("library-name"), "brevane.dll")
        self.assertEqual(self.text("check-summary"), "Every check passed.")

    def test_works_when_served(self):
        handler = functools.partial(http.server.SimpleHTTPRequestHandler,
                                    directory=os.path.dirname(os.path.abspath(PAGE)))
        handler.log_message = lambda *args: None
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            url = "http://127.0.0.1:%d/%s" % (server.server_address[1], os.path.basename(PAGE))
            requested_urls(self.driver)
            self.load(url)
            self.assertEqual(requested_urls(self.driver), [url])
            self.assertEqual(self.text("check-summary"), "Every check passed.")
        finally:
            server.shutdown()
            server.server_close()

    def test_canvas_is_skintool_preview_of_the_built_in_skin(self):
        skintool("preview", TEMPLATE, "-o", self.path("builtin.png"))
        self.assert_canvas_is(self.path("builtin.png"))

    def test_canvas_is_skintool_preview_of_a_packed_skin_opened_as_a_dll(self):
        folder = self.path("moved")
        skintool("unpack", TEMPLATE, folder)
        ini = os.path.join(folder, "skin.ini")
        with open(ini, encoding="utf-8") as f:
            lines = f.read().split("\n")
        # The glyphs moved, still within every rule: a note of its own.
        lines = [("glyph area = 160, 16, 186, 28" if l.startswith("glyph area") else l) for l in lines]
        with open(ini, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        skintool("pack", folder, "-o", self.path("moved.dll"), "--template", TEMPLATE)
        skintool("preview", self.path("moved.dll"), "-o", self.path("moved.png"))
        skintool("preview", TEMPLATE, "-o", self.path("builtin.png"))
        with open(self.path("moved.png"), "rb") as moved, open(self.path("builtin.png"), "rb") as builtin:
            self.assertNotEqual(moved.read(), builtin.read())
        self.open_dll(self.path("moved.dll"))
        self.assertEqual(self.text("message"), "")
        self.assertEqual(self.text("library-name"), "moved.dll")
        self.assert_canvas_is(self.path("moved.png"))

    def test_bad_libraries_are_refused_and_the_skin_kept(self):
        with open(self.path("notes.dll"), "w") as f:
            f.write("not a library at all\n")
        with open(TEMPLATE, "rb") as f:
            wide = bytearray(f.read())
        pe = int.from_bytes(wide[0x3C:0x40], "little")
        wide[pe + 24:pe + 26] = (0x20B).to_bytes(2, "little")
        with open(self.path("wide.dll"), "wb") as f:
            f.write(wide)
        cases = [
            (self.path("notes.dll"), "notes.dll: not a library"),
            (os.path.join(DLL_DIR, "smileys.dll"), "smileys.dll: not a skin library (it holds emoticons)"),
            (self.path("wide.dll"), "wide.dll: not a skin library"),
        ]
        skintool("preview", TEMPLATE, "-o", self.path("builtin.png"))
        for path, message in cases:
            with self.subTest(path=os.path.basename(path)):
                self.open_dll(path)
                self.assertIn(message, self.text("message"))
                self.assertEqual(self.text("library-name"), "brevane.dll")
                self.assert_canvas_is(self.path("builtin.png"))

    def test_a_failed_check_is_listed_and_a_click_marks_its_rectangle(self):
        # The glyph area's record, widened past the paper's right edge, in
        # a copy of the built-in skin: the check names the record.
        with open(TEMPLATE, "rb") as f:
            broken = bytearray(f.read())
        record = struct.pack("<4i", *GLYPH_AREA)
        at = broken.find(record)
        self.assertGreater(at, 0)
        broken[at:at + 16] = struct.pack("<4i", GLYPH_AREA[0], GLYPH_AREA[1], 240, GLYPH_AREA[3])
        with open(self.path("wide-glyphs.dll"), "wb") as f:
            f.write(broken)
        self.open_dll(self.path("wide-glyphs.dll"))
        lines = self.driver.find_elements(By.CSS_SELECTOR, "#checks li")
        line = next(l for l in lines if l.text.startswith("DORV_DIM 25019") and "not inside the note image" in l.text)
        self.assertIn("problem", self.text("check-summary"))
        marker_pixel = (
            "const s = window.studio.state, p = s.preview, z = s.zoom;"
            "const x = (%d + p.originX) * z - 2, y = (%d + p.originY) * z + 4;"
            "return Array.from(document.getElementById('overlay').getContext('2d')"
            ".getImageData(x, y, 1, 1).data)" % (GLYPH_AREA[0], GLYPH_AREA[1]))
        self.assertNotEqual(self.driver.execute_script(marker_pixel), [255, 212, 0, 255])
        line.click()
        self.assertEqual(self.driver.execute_script(marker_pixel), [255, 212, 0, 255])

    def test_zoom_scales_the_note_crisply_and_writes_the_screenshot(self):
        zoom = self.driver.find_element(By.ID, "zoom")
        self.driver.execute_script(
            "arguments[0].value = 4; arguments[0].dispatchEvent(new Event('input'))", zoom)
        size = self.driver.execute_script(
            "const c = document.getElementById('note'), o = document.getElementById('overlay');"
            "return [c.width, c.getBoundingClientRect().width, o.width, "
            "getComputedStyle(c).imageRendering]")
        self.assertEqual(size[1], size[0] * 4)
        self.assertEqual(size[2], size[0] * 4)
        self.assertEqual(size[3], "pixelated")
        os.makedirs(os.path.dirname(os.path.abspath(SCREENSHOT)), exist_ok=True)
        self.driver.set_window_size(1400, 1100)
        self.assertTrue(self.driver.save_screenshot(SCREENSHOT))


if __name__ == "__main__":
    if PAGE is None:
        sys.exit(__doc__)
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:])
