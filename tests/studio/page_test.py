#!/usr/bin/python3
"""The skin studio page in headless Chromium (Debian's chromium and
chromedriver, driven by python3-selenium).

    page_test.py PAGE.html DLL_DIR SKINTOOL SCREENSHOT.png

DLL_DIR holds the Windows build's brevane.dll, smileys.dll and
skintool.exe; SKINTOOL is the native build's, whose output the page must
match.
"""
import base64
import functools
import http.server
import json
import math
import os
import re
import shutil
import subprocess
import struct
import sys
import tempfile
import threading
import unittest
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

# The built-in skin's glyph area (skin.ini "glyph area").
GLYPH_AREA = (158, 15, 184, 27)

PAGE, DLL_DIR, SKINTOOL, SCREENSHOT = sys.argv[1:5] if len(sys.argv) >= 5 else (None,) * 4
DLL_DIR = os.path.abspath(DLL_DIR) if DLL_DIR else None
TEMPLATE = os.path.join(DLL_DIR or "", "brevane.dll")
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FIXTURES = os.path.join(SOURCE, "tests", "fixtures")
# Seven round icons on the key colour, 112 x 16, 4-bit palette, Adam7.
PALETTE_ICONS = os.path.join(FIXTURES, "icons_palette4_adam7.png")

# Drops files on an element as a person's drag from the desktop would:
# a drop event whose DataTransfer holds them.
DROP_SCRIPT = """
const [selector, files] = arguments;
const transfer = new DataTransfer();
for (const [name, base64] of files)
  transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
document.querySelector(selector).dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
"""

# Compares a canvas with a PNG, pixel for pixel, in the page: the
# browser's own PNG decoder reads skintool's file, without colour
# management or premultiplying. The note canvas shows a margin round what
# skintool composes: its part from the composed canvas's top-left is
# compared, and the margin must be clear.
COMPARE_SCRIPT = """
const [base64, selector, done] = arguments;
const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
createImageBitmap(new Blob([bytes], {type: 'image/png'}),
                  {premultiplyAlpha: 'none', colorSpaceConversion: 'none'}).then((bitmap) => {
  const expected = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
  expected.drawImage(bitmap, 0, 0);
  const want = expected.getImageData(0, 0, bitmap.width, bitmap.height).data;
  const canvas = document.querySelector(selector), s = window.studio.state;
  const [x, y] = selector === '#note' ? [-s.skin.originX - s.view.left, -s.skin.originY - s.view.top] : [0, 0];
  const [width, height] = selector === '#note' ? [s.skin.width, s.skin.height] : [canvas.width, canvas.height];
  const context = canvas.getContext('2d');
  const got = context.getImageData(x, y, width, height).data;
  let differ = 0, margin = 0;
  if (got.length === want.length)
    for (let i = 0; i < got.length; i += 4)
      if (got[i + 3] !== want[i + 3] || (want[i + 3] !== 0 &&
          (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]))) ++differ;
  const all = context.getImageData(0, 0, canvas.width, canvas.height).data;
  for (let i = 3; i < all.length; i += 4) if (all[i] !== 0) ++margin;
  for (let i = 3; i < got.length; i += 4) if (got[i] !== 0) --margin;
  done({canvas: [width, height], png: [bitmap.width, bitmap.height], differ, margin});
}, (error) => done({error: String(error)}));
"""

# Where the note image lies in the viewport, found from the note canvas's
# pixels alone: the top-left of all it shows that is not see-through (the
# pin reaches row 0 of the image, and the key colour keeps nothing else
# above or left of the paper).
NOTE_ON_SCREEN_SCRIPT = """
const canvas = document.getElementById('note'), box = canvas.getBoundingClientRect();
const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
let left = canvas.width, top = canvas.height;
for (let y = 0; y < canvas.height; ++y)
  for (let x = 0; x < canvas.width; ++x)
    if (data[(y * canvas.width + x) * 4 + 3] !== 0) {
      left = Math.min(left, x);
      top = Math.min(top, y);
    }
return [box.left + left * box.width / canvas.width, box.top + top * box.height / canvas.height];
"""


def requested_urls(driver):
    """Every URL the page asked for but the blob: URLs it made of its own
    bytes (its workers), which never leave the page."""
    urls = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            urls.append(message["params"]["request"]["url"])
    return [url for url in urls if not url.startswith("blob:")]


def skintool(*args):
    subprocess.run([SKINTOOL, *args], check=True, stdout=subprocess.DEVNULL)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def rgb_png(width, height, pixel, declared=None):
    """An 8-bit RGB PNG from pixel(x, y) -> (r, g, b); `declared` the size
    its IHDR states, when that is to lie."""
    w, h = declared or (width, height)
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def as_pe32_plus(library):
    """The library laid out as a PE32+ one: the 64-bit image base and stack
    and heap sizes, and 14 data directories, so that the optional header
    keeps its size and every table its place."""
    data = bytearray(library)
    optional = int.from_bytes(data[0x3C:0x40], "little") + 24
    directories = data[optional + 96:optional + 96 + 14 * 8]
    image_base, = struct.unpack_from("<I", data, optional + 28)
    sizes = struct.unpack_from("<4I", data, optional + 72)
    struct.pack_into("<H", data, optional, 0x20B)
    struct.pack_into("<Q", data, optional + 24, image_base)
    struct.pack_into("<4QII", data, optional + 72, *sizes, 0, 14)
    data[optional + 112:optional + 112 + 14 * 8] = directories
    return bytes(data)


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--disable-gpu", "--window-size=1400,1100", "--allow-file-access-from-files"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    # The DevTools log of every request, file:// ones included, which the
    # page's own resource timing leaves out.
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    driver = webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver"), options=options)
    return driver


class StudioPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(SKINTOOL):
            message = SKINTOOL + " is missing: build the native preset first"
            if os.environ.get("CI") == "true":
                raise RuntimeError(message)
            raise unittest.SkipTest("SKIPPED: " + message)
        cls.work = tempfile.TemporaryDirectory(prefix="studio-page-")
        cls.downloads = os.path.join(cls.work.name, "downloads")
        os.makedirs(cls.downloads)
        cls.driver = start_browser()
        cls.driver.set_script_timeout(20)
        cls.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": cls.downloads})
        skintool("preview", TEMPLATE, "-o", os.path.join(cls.work.name, "builtin.png"))
        skintool("unpack", TEMPLATE, os.path.join(cls.work.name, "builtin"))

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

    def click(self, element_id):
        self.driver.find_element(By.ID, element_id).click()
        self.settle()

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def path(self, name):
        return os.path.join(self.work.name, name)

    def folder(self, name, ini_lines=None, images=None):
        """The built-in skin's folder, copied, with skin.ini lines and
        images replaced."""
        folder = self.path(name)
        shutil.copytree(self.path("builtin"), folder)
        ini = os.path.join(folder, "skin.ini")
        with open(ini, encoding="utf-8") as f:
            lines = f.read().split("\n")
        for key, line in (ini_lines or {}).items():
            lines = [line if l.startswith(key + " ") else l for l in lines]
        with open(ini, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        for file, data in (images or {}).items():
            write(os.path.join(folder, file), data)
        return folder

    def pick(self, input_id, paths):
        self.driver.find_element(By.ID, input_id).send_keys("\n".join(paths))

    def settle(self):
        """Waits until the page's workers are idle and their results drawn."""
        self.driver.execute_async_script("window.studio.idle().then(arguments[0])")

    def open_dll(self, path):
        self.pick("open-dll", [path])
        self.settle()

    def drop(self, selector, files):
        encoded = [[name, base64.b64encode(data).decode("ascii")] for name, data in files]
        self.driver.execute_script(DROP_SCRIPT, selector, encoded)
        self.settle()

    def type_into(self, label, text):
        field = self.driver.find_element(By.CSS_SELECTOR, '[aria-label="%s"]' % label)
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(text, Keys.TAB)
        self.settle()

    def wait_text(self, element_id, part):
        """Once the page says it is idle, what it shows."""
        self.settle()
        self.assertIn(part, self.text(element_id))

    def rect(self, name):
        return self.driver.execute_script(
            "const r = StudioState.rectOf(window.studio.state, arguments[0]);"
            "return r && [r.left, r.top, r.right, r.bottom]", name)

    def fields(self, name):
        row = self.driver.find_element(By.CSS_SELECTOR, '#layout-fields tr[data-name="%s"]' % name)
        return [int(i.get_attribute("value")) for i in row.find_elements(By.TAG_NAME, "input")]

    def skin_ini(self):
        return self.driver.execute_script(
            "const t = window.studio.state.files['skin.ini'];"
            "return typeof t === 'string' ? t : new TextDecoder().decode(t)")

    def canvas_point(self, name, corner=False):
        """The viewport point at the middle of a layout rectangle, or at its
        bottom-right corner."""
        return self.driver.execute_script(
            "const s = window.studio.state, r = StudioState.rectOf(s, arguments[0]);"
            "const box = document.getElementById('note-frame').getBoundingClientRect();"
            "const x = arguments[1] ? r.right : (r.left + r.right) / 2;"
            "const y = arguments[1] ? r.bottom : (r.top + r.bottom) / 2;"
            "return [Math.round(box.left + (x - s.view.left) * s.zoom),"
            "        Math.round(box.top + (y - s.view.top) * s.zoom)]", name, corner)

    def drag(self, name, dx, dy, corner=False):
        """Real pointer events: press on the rectangle (its bottom-right
        handle with `corner`), move in steps, release; dx, dy in screen
        pixels."""
        self.driver.execute_script("window.scrollTo(0, 0)")
        x, y = self.canvas_point(name, corner)
        actions = ActionChains(self.driver)
        pointer = actions.w3c_actions.pointer_action
        pointer.move_to_location(x, y)
        pointer.pointer_down()
        for step in range(1, 5):
            pointer.move_to_location(x + dx * step // 4, y + dy * step // 4)
        pointer.pointer_up()
        actions.perform()
        self.settle()

    def downloaded(self, button_id, name):
        self.settle()
        target = os.path.join(self.downloads, name)
        if os.path.exists(target):
            os.remove(target)
        self.driver.find_element(By.ID, button_id).click()
        WebDriverWait(self.driver, 10).until(
            lambda d: os.path.exists(target) and not os.path.exists(target + ".crdownload"))
        self.settle()  # what the download saved is marked so
        return read(target)

    def assert_canvas_is(self, png_path, canvas_selector="#note"):
        encoded = base64.b64encode(read(png_path)).decode("ascii")
        result = self.driver.execute_async_script(COMPARE_SCRIPT, encoded, canvas_selector)
        self.assertNotIn("error", result)
        self.assertEqual(result["canvas"], result["png"])
        self.assertEqual(result["differ"], 0, "pixels differ from " + png_path)
        self.assertEqual(result["margin"], 0, "pixels drawn round " + png_path)

    def assert_builtin_kept(self):
        self.assertEqual(self.text("library-name"), "brevane.dll")
        self.assertEqual(self.text("check-summary"), "Every check passed.")
        self.assert_canvas_is(self.path("builtin.png"))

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

    def press_and_move(self, point, moves):
        """A press at `point` (viewport pixels), moves by each (dx, dy) from
        it, and a release."""
        actions = ActionChains(self.driver)
        pointer = actions.w3c_actions.pointer_action
        pointer.move_to_location(*point)
        pointer.pointer_down()
        for dx, dy in moves:
            pointer.move_to_location(point[0] + dx, point[1] + dy)
        pointer.pointer_up()
        actions.perform()
        self.settle()

    def zoom_to(self, zoom):
        self.driver.execute_script(
            "const z = document.getElementById('zoom'); z.value = arguments[0];"
            "z.dispatchEvent(new Event('input'))", zoom)

    def tab_to(self, selector):
        """Presses Tab from the top of the page until `selector` has the
        focus: the keyboard reaches it."""
        self.driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
        body = self.driver.find_element(By.TAG_NAME, "body")
        body.send_keys(Keys.TAB)
        for _ in range(400):
            if self.driver.execute_script("return document.activeElement.matches(arguments[0])", selector):
                return self.driver.switch_to.active_element
            self.driver.switch_to.active_element.send_keys(Keys.TAB)
        self.fail("Tab never reaches " + selector)

    def focused_is(self, selector):
        return self.driver.execute_script("return document.activeElement.matches(arguments[0])", selector)

    def drop_from_desktop(self, paths, selector="#stage"):
        """A drag from the file manager, through DevTools: folders stay folders."""
        box = self.driver.execute_script("const e = document.querySelector(arguments[0]); e.scrollIntoView();"
                                         "const b = e.getBoundingClientRect();"
                                         "return [b.left + 40, b.top + 40]", selector)
        data = {"items": [], "files": paths, "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.driver.execute_cdp_cmd("Input.dispatchDragEvent",
                                        {"type": kind, "x": box[0], "y": box[1], "data": data})

    def test_a_skin_folder_dropped_whole(self):
        # The skin's files are taken, the rest of the folder left alone.
        folder = self.folder("dropped", images={"icons.png": read(PALETTE_ICONS)})
        write(os.path.join(folder, "sketch.txt"), b"ideas for the next one\n")
        self.drop_from_desktop([folder])
        self.wait_text("notice", "icons.png: converted from palette")
        self.assertEqual(self.text("library-name"), "dropped")
        self.assertEqual(self.text("message"), "")
        os.makedirs(self.path("empty"))
        self.drop_from_desktop([self.path("empty")])
        self.wait_text("message", "The folder dropped holds none of note.png")
        self.assertEqual(self.text("library-name"), "dropped")
        # The download is named after the folder.
        self.assertEqual(len(self.downloaded("download-dll", "dropped.dll")) > 0, True)

    def test_canvas_is_skintool_preview_of_the_built_in_skin(self):
        self.assert_canvas_is(self.path("builtin.png"))

    def test_canvas_is_skintool_preview_of_a_packed_skin_opened_as_a_dll_or_as_files(self):
        # The glyphs moved, still within every rule: a note of its own.
        folder = self.folder("moved", {"glyph area": "glyph area = 160, 16, 186, 28"})
        skintool("pack", folder, "-o", self.path("moved.dll"), "--template", TEMPLATE)
        skintool("preview", self.path("moved.dll"), "-o", self.path("moved.png"))
        self.assertNotEqual(read(self.path("moved.png")), read(self.path("builtin.png")))
        self.open_dll(self.path("moved.dll"))
        self.assertEqual(self.text("message"), "")
        self.assertEqual(self.text("library-name"), "moved.dll")
        self.assert_canvas_is(self.path("moved.png"))

        self.load(self.url)
        self.pick("open-folder", [os.path.join(folder, f) for f in sorted(os.listdir(folder))])
        self.settle()
        self.wait_text("library-name", "skin")
        self.assertEqual(self.rect("glyph area"), [160, 16, 186, 28])
        self.assert_canvas_is(self.path("moved.png"))
        # The DLL is named as the skin is, whatever it was opened from.
        self.assertEqual(self.driver.execute_script("return window.studio.dllName()"), "skin.dll")
        self.pick("open-folder", [os.path.join(folder, "icons.png")])
        self.settle()
        self.assertEqual(self.driver.execute_script("return window.studio.dllName()"), "skin.dll")
        self.open_dll(self.path("moved.dll"))
        self.pick("open-folder", [os.path.join(folder, "icons.png")])
        self.settle()
        self.assertEqual(self.driver.execute_script("return window.studio.dllName()"), "moved.dll")

    def test_a_palette_adam7_png_dropped_on_the_icons_is_converted_and_shown(self):
        self.drop('.image-panel[data-file="icons.png"]', [("round.png", read(PALETTE_ICONS))])
        self.wait_text("notice", "icons.png: converted from palette, 4-bit, Adam7 to 8-bit RGB+alpha")
        self.assertEqual(self.text("message"), "")
        self.assertEqual(self.text("check-summary"), "Every check passed.")
        folder = self.folder("round", images={"icons.png": read(PALETTE_ICONS)})
        skintool("preview", folder, "-o", self.path("round.png"))
        self.assert_canvas_is(self.path("round.png"))
        # Its panel shows it too, and it downloads in the host's form.
        host = self.downloaded("download-icons.png", "icons.png")
        self.assertEqual(host[24:26], b"\x08\x06")  # 8 bits, RGBA
        self.assertEqual(host[28], 0)  # not interlaced

    def test_dragging_the_text_area_moves_it_and_the_checks_and_download_follow(self):
        self.assertEqual(self.driver.execute_script("return window.studio.state.zoom"), 4)
        self.drag("text area", 8, 20)
        self.assertEqual(self.rect("text area"), [14, 54, 192, 175])
        self.assertEqual(self.fields("text area"), [14, 54, 192, 175])
        self.assertIn("\ntext area = 14, 54, 192, 175\n", self.skin_ini())
        self.assertEqual(self.text("check-summary"), "Every check passed.")
        self.assertTrue(self.driver.find_element(By.ID, "download-dll").is_enabled())
        # Its rule is beside the note while it is in hand, before any check fails.
        self.assertTrue(self.text("active-rule").startswith("the text area: wholly on the paper"))

        # Off the paper, over the torn bottom edge: the check names it.
        self.drag("text area", 0, 160)
        self.assertEqual(self.fields("text area"), [14, 94, 192, 215])
        lines = [l.text for l in self.driver.find_elements(By.CSS_SELECTOR, "#checks li")]
        self.assertTrue(any(l.startswith("text area not inside the note image") for l in lines), lines)
        self.assertFalse(self.driver.find_element(By.ID, "download-dll").is_enabled())
        self.assertIn("Download is off while", self.text("download-why"))

        self.drag("text area", 0, -160)
        self.assertEqual(self.fields("text area"), [14, 54, 192, 175])
        self.assertTrue(self.driver.find_element(By.ID, "download-dll").is_enabled())
        self.assertEqual(self.text("download-why"), "")

        # Its bottom-right handle resizes it.
        self.drag("text area", -16, -8, corner=True)
        self.assertEqual(self.fields("text area"), [14, 54, 188, 173])
        self.click("undo")
        self.assertEqual(self.rect("text area"), [14, 54, 192, 175])

        # Undo and redo step through the drags.
        self.click("undo")
        self.assertEqual(self.rect("text area"), [14, 94, 192, 215])
        self.click("redo")
        self.assertEqual(self.rect("text area"), [14, 54, 192, 175])

        # Named after what was opened.
        dll = self.downloaded("download-dll", "brevane.dll")
        ini = self.downloaded("download-ini", "skin.ini")
        folder = self.folder("dragged")
        write(os.path.join(folder, "skin.ini"), ini)
        skintool("pack", folder, "-o", self.path("dragged.dll"), "--template", TEMPLATE)
        self.assertEqual(dll, read(self.path("dragged.dll")))
        write(self.path("downloaded.dll"), dll)
        wine = subprocess.run([os.path.join(SOURCE, "cmake", "wine-run.sh"), os.path.join(DLL_DIR, "skintool.exe"),
                               "check", self.path("downloaded.dll")], capture_output=True, text=True)
        self.assertEqual(wine.returncode, 0, wine.stdout + wine.stderr)

    def test_the_note_stays_under_the_pointer_while_the_pin_crosses_row_0(self):
        # One press on the pin: down below row 0, up past the margin above
        # the image and back, the note measured on screen at each step.
        self.driver.execute_script("window.scrollTo(0, 0)")
        zoom = self.driver.execute_script("return window.studio.state.zoom")
        left, top, right, bottom = self.rect("pin")
        still = self.driver.execute_script(NOTE_ON_SCREEN_SCRIPT)
        x, y = self.canvas_point("pin")

        def pointer(action, *args):
            actions = ActionChains(self.driver)
            getattr(actions.w3c_actions.pointer_action, action)(*args)
            actions.perform()
        pointer("move_to_location", x, y)
        pointer("pointer_down")
        for moved in (6, -18, -4):
            pointer("move_to_location", x, y + moved * zoom)
            self.settle()
            self.assertEqual(self.rect("pin")[1], top + moved)
            self.assertEqual(self.driver.execute_script(NOTE_ON_SCREEN_SCRIPT), still, "pin top %d" % (top + moved))
        pointer("pointer_up")
        self.assertEqual(self.rect("pin"), [left, top - 4, right, bottom - 4])
        self.assertEqual(self.driver.execute_script(NOTE_ON_SCREEN_SCRIPT), still)

        # Released past the margin, the canvas takes the pin in: the note
        # moves then, once, by what the pin reaches above the margin.
        self.drag("pin", 0, -14 * zoom)
        self.assertEqual(self.rect("pin")[1], top - 18)
        past_margin = 18 - top - 8  # rows above the 8 rows kept above the image
        moved = self.driver.execute_script(NOTE_ON_SCREEN_SCRIPT)
        self.assertEqual(moved, [still[0], still[1] + past_margin * zoom])

    def test_the_hosts_fixed_shapes_and_the_keys(self):
        cells = [self.rect("cell %d" % k) for k in range(1, 8)]
        self.drag("cell 3", 8, 4)
        for k in range(7):
            self.assertEqual(self.rect("cell %d" % (k + 1)), [v + d for v, d in zip(cells[k], (2, 1, 2, 1))])
        # A fixed size: a new right moves the glyph area, it keeps 26 x 12.
        self.type_into("glyph area right", "190")
        self.assertEqual(self.rect("glyph area"), [164, 15, 190, 27])
        # The arrows move the active rectangle by 1, with Shift by 8.
        self.drag("pin", 0, 0)
        frame = self.driver.find_element(By.ID, "note-frame")
        frame.send_keys(Keys.ARROW_RIGHT)
        frame.send_keys(Keys.SHIFT, Keys.ARROW_DOWN)
        self.settle()
        self.assertEqual(self.rect("pin"), [124, 6, 157, 51])
        self.assertIn("pin", " ".join(l.text for l in self.driver.find_elements(By.CSS_SELECTOR, "#checks li")))
        # The credit line, through its field and skin.ini.
        self.type_into("credit", "Made in the studio")
        self.assertIn("\ncredit = Made in the studio\n", self.skin_ini())

    def test_bad_inputs_give_a_message_and_keep_the_skin(self):
        template = read(TEMPLATE)
        pe = int.from_bytes(template[0x3C:0x40], "little")
        wide = as_pe32_plus(template)
        # A PE32 library with no resources at all: neither kind.
        bare = bytearray(template)
        bare[pe + 24 + 96 + 16:pe + 24 + 96 + 24] = bytes(8)
        solid = rgb_png(8, 8, lambda x, y: (200, 180, 120))
        huge = rgb_png(1, 1, lambda x, y: (200, 180, 120), declared=(30000, 30000))
        images = [
            ("note.png", "notes.png", b"Shopping: bread, milk\n", "notes.png (for note.png): not a PNG file"),
            ("glyphs.png", "cut.png", solid[:60], "cut.png (for glyphs.png): a damaged PNG file"),
            ("note.png", "huge.png", huge, "huge.png (for note.png): got 30000 x 30000 pixels, expected 200 x 200"),
        ]
        for file, name, data, message in images:
            with self.subTest(name):
                self.drop('.image-panel[data-file="%s"]' % file, [(name, data)])
                self.wait_text("message", message)
                # Also in the panel dropped on, which may be all the author sees.
                self.assertIn(message, self.text("report-" + file))
                self.assert_builtin_kept()
        libraries = [
            ("text.dll", b"not a library at all\n", "text.dll: not a library"),
            ("bare.dll", bytes(bare), "bare.dll: neither a skin library nor an emoticon library"),
            ("wide.dll", wide, "wide.dll: a 64-bit (PE32+) image"),
        ]
        for name, data, message in libraries:
            with self.subTest(name):
                write(self.path(name), data)
                self.open_dll(self.path(name))
                self.assertIn(message, self.text("message"))
                self.assert_builtin_kept()
        # And the page still edits; the messages stay until dismissed.
        self.drag("glyph area", 4, 0)
        self.assertEqual(self.rect("glyph area"), [159, 15, 185, 27])
        for _, _, _, message in images:
            self.assertIn(message, self.text("message"))
        for _, _, message in libraries:
            self.assertIn(message, self.text("message"))
        while self.driver.find_elements(By.CSS_SELECTOR, "#message .dismiss"):
            self.driver.find_element(By.CSS_SELECTOR, "#message .dismiss").click()
        self.assertEqual(self.text("message"), "")

    def test_a_failed_check_is_listed_and_a_click_marks_its_rectangle(self):
        # The glyph area's record, widened past the paper's right edge, in
        # a copy of the built-in skin: the check names the record.
        broken = bytearray(read(TEMPLATE))
        record = struct.pack("<4i", *GLYPH_AREA)
        at = broken.find(record)
        self.assertGreater(at, 0)
        broken[at:at + 16] = struct.pack("<4i", GLYPH_AREA[0], GLYPH_AREA[1], 240, GLYPH_AREA[3])
        write(self.path("wide-glyphs.dll"), bytes(broken))
        self.open_dll(self.path("wide-glyphs.dll"))
        lines = self.driver.find_elements(By.CSS_SELECTOR, "#checks li")
        line = next(l for l in lines if l.text.startswith("glyph area not inside the note image"))
        self.assertIn("problem", self.text("check-summary"))
        marker_pixel = (
            "const s = window.studio.state, v = s.view, z = s.zoom;"
            "const x = (%d - v.left) * z - 2, y = (%d - v.top) * z + 4;"
            "return Array.from(document.getElementById('overlay').getContext('2d')"
            ".getImageData(x, y, 1, 1).data)" % (GLYPH_AREA[0], GLYPH_AREA[1]))
        self.assertNotEqual(self.driver.execute_script(marker_pixel), [255, 212, 0, 255])
        line.click()
        self.assertEqual(self.driver.execute_script(marker_pixel), [255, 212, 0, 255])

        # A line that names a pixel marks it: the text area widened onto
        # the torn right edge.
        self.load(self.url)
        self.type_into("text area right", "200")
        line = next(l for l in self.driver.find_elements(By.CSS_SELECTOR, "#checks li") if l.text.startswith("text area"))
        x, y = map(int, re.search(r"key colour at \((\d+), (\d+)\)", line.text).groups())
        ring = (
            "const s = window.studio.state, v = s.view, z = s.zoom;"
            "return Array.from(document.getElementById('overlay').getContext('2d')"
            ".getImageData((%d - v.left) * z - 3, (%d - v.top) * z + 1, 1, 1).data)" % (x, y))
        self.assertNotEqual(self.driver.execute_script(ring), [255, 212, 0, 255])
        line.click()
        self.assertEqual(self.driver.execute_script(ring), [255, 212, 0, 255])

    def test_emoticons_open_replace_and_download(self):
        self.pick("open-emoticons", [os.path.join(DLL_DIR, "smileys.dll")])
        self.wait_text("emoticon-name", "smileys.dll")
        ids = [int(t.text) for t in self.driver.find_elements(By.CSS_SELECTOR, "#emoticon-grid .caption")]
        self.assertEqual(ids, list(range(8001, 8122)))
        self.driver.find_element(By.CSS_SELECTOR, '.emoticon[data-id="8007"]').click()

        def face(x, y):
            return (255, 0, 255) if x in (0, 17) and y in (0, 17) else (x * 14, y * 14, 90)
        write(self.path("face.png"), rgb_png(18, 18, face))
        self.drop('.emoticon[data-id="8007"]', [("small.png", rgb_png(16, 16, face))])
        self.wait_text("message", "small.png: got 16 x 16 pixels, expected 18 x 18")
        self.assertIn("small.png: got 16 x 16 pixels, expected 18 x 18", self.text("emoticon-report"))
        self.assertEqual(self.text("notice"), "")  # the opening's notice is no longer news
        self.drop('.emoticon[data-id="8009"]', [("small.png", rgb_png(16, 16, face))])
        self.pick("replace-emoticon", [self.path("face.png")])
        self.wait_text("notice", "emoticon 8007 replaced by face.png")
        # Outcomes stay in the panel until dismissed; the newer for 8007
        # takes the place of its refusal.
        self.assertEqual(self.text("emoticon-report").count("small.png: got 16 x 16"), 1)
        self.assertIn("emoticon 8007 replaced by face.png", self.text("emoticon-report"))
        self.assert_canvas_is(self.path("face.png"), '.emoticon[data-id="8007"] canvas')
        library = self.downloaded("download-emoticons", "smileys.dll")
        write(self.path("smileys.dll"), library)
        skintool("check", self.path("smileys.dll"))
        skintool("unpack", self.path("smileys.dll"), self.path("smileys"))
        self.assertEqual(self.text("library-name"), "brevane.dll")

    def test_a_small_window_starts_with_the_whole_note_in_view(self):
        self.driver.set_window_size(1024, 768)
        try:
            self.load(self.url)
            inside = self.driver.execute_script(
                "const b = document.getElementById('note-frame').getBoundingClientRect();"
                "return [b.width > 0, b.right <= document.getElementById('stage').getBoundingClientRect().right,"
                "        b.bottom <= innerHeight]")
            self.assertEqual(inside, [True, True, True])
            self.assertLess(int(self.driver.find_element(By.ID, "zoom").get_attribute("value")), 4)
        finally:
            self.driver.set_window_size(1400, 1100)

    def test_zoom_scales_the_note_crisply_and_writes_the_screenshot(self):
        zoom = self.driver.find_element(By.ID, "zoom")
        self.driver.execute_script(
            "arguments[0].value = 3; arguments[0].dispatchEvent(new Event('input'))", zoom)
        size = self.driver.execute_script(
            "const c = document.getElementById('note'), o = document.getElementById('overlay');"
            "return [c.width, c.getBoundingClientRect().width, o.width, "
            "getComputedStyle(c).imageRendering]")
        self.assertEqual(size[1], size[0] * 3)
        self.assertEqual(size[2], size[0] * 3)
        self.assertEqual(size[3], "pixelated")
        # A failing line chosen, so the picture shows a check and its mark.
        self.settle()
        self.drag("glyph area", 60, 0)
        self.driver.find_element(By.CSS_SELECTOR, "#checks li").click()
        os.makedirs(os.path.dirname(os.path.abspath(SCREENSHOT)), exist_ok=True)
        self.assertTrue(self.driver.save_screenshot(SCREENSHOT))

    def test_a_press_never_moves_anything(self):
        # (window, zoom, scrolled by, rectangle pressed, moves in screen pixels)
        cases = [((1024, 768), None, 300, "button strip", [(1, 0)]),
                 ((1400, 900), 5, 0, "text area", [])]
        try:
            for size, zoom, scroll, name, moves in cases:
                with self.subTest(size=size, name=name):
                    self.driver.set_window_size(*size)
                    self.load(self.url)
                    if zoom:
                        self.zoom_to(zoom)
                    self.driver.execute_script("window.scrollTo(0, arguments[0])", scroll)
                    before = self.rect(name)
                    where = "return [scrollY, document.getElementById('note-frame').getBoundingClientRect().top]"
                    still = self.driver.execute_script(where)
                    self.assertEqual(still[0], scroll)
                    x, y = self.driver.execute_script(
                        "const s = window.studio.state, r = StudioState.rectOf(s, arguments[0]);"
                        "const box = document.getElementById('note-frame').getBoundingClientRect();"
                        "return [Math.round(box.left + ((r.left + r.right) / 2 - s.view.left) * window.studio.scale()),"
                        "        Math.round(box.top + ((r.top + r.bottom) / 2 - s.view.top) * window.studio.scale())]",
                        name)
                    pressed = self.driver.execute_script(
                        "const box = document.getElementById('note-frame').getBoundingClientRect();"
                        "return (arguments[0] - box.left) / window.studio.scale() + window.studio.state.view.left", x)
                    self.press_and_move((x, y), moves)
                    self.assertEqual(self.driver.execute_script(where), still)
                    self.assertTrue(self.focused_is("#note-frame"))
                    # The rectangle follows the pointer by what it moved, no more.
                    # By the change of the note pixel under the pointer.
                    zoom = self.driver.execute_script("return window.studio.scale()")
                    moved = [math.floor(pressed + dx / zoom) - math.floor(pressed) for dx, _ in moves[-1:]] or [0]
                    self.assertEqual(self.rect(name), [before[0] + moved[0], before[1], before[2] + moved[0], before[3]])
        finally:
            self.driver.set_window_size(1400, 1100)

    def test_every_drag_that_changes_anything_is_one_undo_step(self):
        start = self.rect("text area")
        x, y = self.canvas_point("text area")
        # The first move under half a note pixel changes nothing; the next does.
        self.press_and_move((x, y), [(1, 0), (8, 0)])
        self.assertEqual(self.rect("text area"), [start[0] + 2, start[1], start[2] + 2, start[3]])
        self.drag("text area", 0, 4)
        self.assertEqual(self.rect("text area"), [start[0] + 2, start[1] + 1, start[2] + 2, start[3] + 1])
        # A drag that ends where it began is no step.
        x, y = self.canvas_point("text area")
        self.press_and_move((x, y), [(8, 0), (0, 0)])
        self.assertEqual(self.text("history"), "Undo: drag text area")
        self.click("undo")
        self.assertEqual(self.rect("text area"), [start[0] + 2, start[1], start[2] + 2, start[3]])
        self.click("undo")
        self.assertEqual(self.rect("text area"), start)
        self.assertFalse(self.driver.find_element(By.ID, "undo").is_enabled())

    def test_the_keyboard_opens_every_kind_of_file_and_moves_the_selection(self):
        # A picker's button opens its input: the test stands in for the
        # browser's file chooser, which records what was opened.
        self.driver.execute_script(
            "window.opened = []; HTMLInputElement.prototype.click = function () { window.opened.push(this.id); }")
        folder = self.folder("keys", {"glyph area": "glyph area = 160, 16, 186, 28"})
        skintool("pack", folder, "-o", self.path("keys.dll"), "--template", TEMPLATE)

        def face(x, y):
            return (255, 0, 255) if x in (0, 17) and y in (0, 17) else (x * 14, 90, y * 14)
        write(self.path("key-face.png"), rgb_png(18, 18, face))
        cases = [
            ('[data-input="open-dll"]', "open-dll", [self.path("keys.dll")], "library-name", "keys.dll"),
            ('[data-input="open-folder"]', "open-folder", [os.path.join(folder, "skin.ini")], "notice",
             "skin.ini: taken as it is"),
            ('[aria-label="Replace icons.png"]', "replace-icons.png", [PALETTE_ICONS], "report-icons.png",
             "icons.png: converted from palette"),
            ('[data-input="open-emoticons"]', "open-emoticons", [os.path.join(DLL_DIR, "smileys.dll")], "notice",
             "smileys.dll: 121 emoticons"),
            ('[data-input="replace-emoticon"]', "replace-emoticon", [self.path("key-face.png")], "emoticon-report",
             "emoticon 8001 replaced by key-face.png"),
        ]
        for selector, input_id, paths, element, outcome in cases:
            with self.subTest(input_id):
                self.tab_to(selector).send_keys(Keys.ENTER)
                self.assertEqual(self.driver.execute_script("return window.opened.pop()"), input_id)
                self.pick(input_id, paths)
                self.settle()
                self.assertIn(outcome, self.text(element))
        # The emoticons are buttons: the arrows reach one, Enter chooses it.
        self.tab_to('#emoticon-grid .emoticon').send_keys(Keys.ARROW_RIGHT)
        self.driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT)
        self.driver.switch_to.active_element.send_keys(Keys.ENTER)
        self.settle()
        self.assertIn("chosen 8003", self.text("emoticon-name"))
        # On the note: the selection chosen by keyboard, moved by the arrows,
        # cleared by Escape; the arrows then move nothing.
        self.tab_to("#selected-rect")
        Select(self.driver.find_element(By.ID, "selected-rect")).select_by_value("pin")
        pin = self.rect("pin")
        frame = self.tab_to("#note-frame")
        frame.send_keys(Keys.ARROW_LEFT)
        self.settle()
        self.assertEqual(self.rect("pin"), [pin[0] - 1, pin[1], pin[2] - 1, pin[3]])
        frame.send_keys(Keys.ESCAPE)
        frame.send_keys(Keys.ARROW_LEFT)
        self.settle()
        self.assertEqual(self.rect("pin"), [pin[0] - 1, pin[1], pin[2] - 1, pin[3]])
        self.assertEqual(self.driver.execute_script("return window.studio.state.active"), "")
        # Every control has a name.
        unnamed = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('button, input, select, textarea, [tabindex]'))"
            ".filter((e) => e.getClientRects().length)"
            ".filter((e) => !(e.getAttribute('aria-label') || e.labels && e.labels.length ||"
            " e.textContent.trim())).map((e) => e.outerHTML.slice(0, 80))")
        self.assertEqual(unnamed, [])

    def test_one_history_covers_the_skin_and_the_emoticons(self):
        self.type_into("credit", "First edit")
        write(self.path("undo-face.png"), rgb_png(18, 18, lambda x, y: (255, 0, 255) if x in (0, 17) and y in (0, 17)
                                                  else (30, 120, 200)))
        self.driver.find_element(By.CSS_SELECTOR, '.emoticon[data-id="8010"]').click()
        self.pick("replace-emoticon", [self.path("undo-face.png")])
        self.settle()
        self.assertEqual(self.text("history"), "Undo: replace emoticon 8010")
        self.assertIn("replaced", self.driver.find_element(By.CSS_SELECTOR, '.emoticon[data-id="8010"]')
                      .get_attribute("aria-label"))
        self.click("undo")
        # The emoticon is back, the credit kept.
        self.assertNotIn("replaced", self.driver.find_element(By.CSS_SELECTOR, '.emoticon[data-id="8010"]')
                         .get_attribute("aria-label"))
        self.assertIn("\ncredit = First edit\n", self.skin_ini())
        self.assertEqual(self.text("history"), "Undo: change credit")
        self.click("undo")
        self.assertNotIn("First edit", self.skin_ini())
        self.click("redo")
        self.click("redo")
        self.assertIn("\ncredit = First edit\n", self.skin_ini())
        self.assertIn("replaced", self.driver.find_element(By.CSS_SELECTOR, '.emoticon[data-id="8010"]')
                      .get_attribute("aria-label"))

    def test_the_credit_round_trips_quotes_backslashes_and_a_line_feed(self):
        credit = 'He said "hi" \\ then left\nsecond line'
        field = self.driver.find_element(By.CSS_SELECTOR, '[aria-label="credit"]')
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(Keys.DELETE)
        self.driver.execute_script("arguments[0].value = arguments[1];"
                                   "arguments[0].dispatchEvent(new Event('change'))", field, credit)
        self.settle()
        self.assertIn('\ncredit = "He said \\"hi\\" \\\\ then left\\nsecond line"\n', self.skin_ini())
        self.driver.execute_script("arguments[0].blur()", field)
        self.settle()
        self.assertEqual(field.get_attribute("value"), credit)
        # The library holds the author's characters.
        write(self.path("credit.dll"), self.downloaded("download-dll", "brevane.dll"))
        skintool("unpack", self.path("credit.dll"), self.path("credit"))
        with open(self.path("credit/skin.ini"), encoding="utf-8") as f:
            self.assertIn('\ncredit = "He said \\"hi\\" \\\\ then left\\nsecond line"\n', f.read())

    def test_ctrl_z_in_a_number_field_is_the_pages_undo(self):
        start = self.rect("text area")
        self.type_into("text area right", "180")
        self.assertEqual(self.rect("text area")[2], 180)
        glyphs = self.driver.find_element(By.CSS_SELECTOR, '[aria-label="glyph area left"]')
        glyphs.click()
        glyphs.send_keys(Keys.CONTROL, "z")
        self.settle()
        self.assertEqual(self.rect("text area"), start)
        self.assertEqual(self.fields("text area"), start)
        self.assertEqual(self.fields("glyph area")[0], GLYPH_AREA[0])
        # Typed and not yet committed: the typing is the step undone.
        field = self.driver.find_element(By.CSS_SELECTOR, '[aria-label="text area top"]')
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys("60")
        field.send_keys(Keys.CONTROL, "z")
        self.settle()
        self.assertEqual(self.rect("text area"), start)
        self.assertEqual(field.get_attribute("value"), str(start[1]))

    def test_unsaved_edits_ask_before_leaving_and_are_offered_back(self):
        leave = ("const e = new Event('beforeunload', {cancelable: true}); dispatchEvent(e);"
                 "return e.defaultPrevented")
        self.assertFalse(self.driver.execute_script(leave))
        self.drag("glyph area", 8, 0)
        moved = self.rect("glyph area")
        self.zoom_to(6)
        write(self.path("kept-face.png"), rgb_png(18, 18, lambda x, y: (255, 0, 255) if x in (0, 17) and y in (0, 17)
                                                  else (200, 90, 30)))
        self.driver.find_element(By.CSS_SELECTOR, '.emoticon[data-id="8005"]').click()
        self.pick("replace-emoticon", [self.path("kept-face.png")])
        self.settle()
        self.assertTrue(self.driver.execute_script(leave))
        self.driver.execute_async_script("window.studio.kept().then(arguments[0])")
        # Kept in the browser's storage, and offered on the next load, whole.
        self.load(self.url)
        self.assertIn("were not downloaded", self.text("restore"))
        self.click("restore-work")
        self.assertEqual(self.rect("glyph area"), moved)
        self.assertEqual(self.driver.execute_script(
            "const s = window.studio.state; return [s.zoom, s.active, s.chosen, s.emoticons.replaced, s.undo.length]"),
            [6, "glyph area", 8005, [8005], 0])
        self.assertIn("undo history starts anew", self.text("notice"))
        self.assert_canvas_is(self.path("kept-face.png"), '.emoticon[data-id="8005"] canvas')
        self.assertEqual(self.text("check-summary"), "Every check passed.")
        # A download saves what it gave, at once: the DLL the skin, the
        # library the emoticons; then nothing is kept, and a reload at
        # once offers nothing.
        self.downloaded("download-dll", "brevane.dll")
        self.assertTrue(self.driver.execute_script(leave))
        self.downloaded("download-emoticons", "smileys.dll")
        self.assertFalse(self.driver.execute_script(leave))
        self.load(self.url)
        self.assertFalse(self.driver.find_element(By.ID, "restore").is_displayed())

    def test_the_smaller_mends(self):
        # Every rectangle is labelled at every zoom.
        names = self.driver.execute_script("return window.studio.state.skin.rects.map((r) => r.name)")
        for zoom in (1, 8):
            with self.subTest(zoom=zoom):
                self.zoom_to(zoom)
                self.assertEqual(self.driver.execute_script("return window.studio.labels.map((l) => l.name)"), names)
        # At 8x the note scrolls in its own pane, clear of the side panel.
        pane = self.driver.execute_script(
            "const s = document.getElementById('stage'), a = document.querySelector('aside');"
            "return [s.getBoundingClientRect().right <= a.getBoundingClientRect().left, s.scrollWidth > s.clientWidth]")
        self.assertEqual(pane, [True, True])
        # The pixel grid from 6x.
        grid = "return document.getElementById('overlay').classList.contains('grid')"
        self.assertTrue(self.driver.execute_script(grid))
        self.zoom_to(5)
        self.assertFalse(self.driver.execute_script(grid))
        # A PNG chosen through a picker is not said to be dropped.
        write(self.path("round.png"), read(PALETTE_ICONS))
        self.pick("open-folder", [self.path("round.png")])
        self.wait_text("message", "round.png: a single PNG replaces one image")
        self.assertNotIn("drop", self.text("message"))
        # With the layout hidden, no rectangle is taken hold of.
        self.driver.find_element(By.ID, "show-layout").click()
        before = self.rect("text area")
        self.drag("text area", 20, 20)
        self.assertEqual(self.rect("text area"), before)
        # The pointer's note coordinates, and the note at 1x as skintool shows it.
        self.driver.find_element(By.ID, "show-layout").click()
        x, y = self.driver.execute_script(
            "const s = window.studio.state, box = document.getElementById('note-frame').getBoundingClientRect();"
            "return [box.left + (171.5 - s.view.left) * window.studio.scale(),"
            "        box.top + (20.5 - s.view.top) * window.studio.scale()]")
        actions = ActionChains(self.driver)
        actions.w3c_actions.pointer_action.move_to_location(int(x), int(y))
        actions.perform()
        self.assertRegex(self.text("pointer-at"), r"^x 171, y 20: #[0-9a-f]{6}$")
        self.assert_canvas_is(self.path("builtin.png"), "#note-1x")

    def test_at_a_fractional_display_scale_a_note_pixel_is_whole_device_pixels(self):
        for ratio in (1.25, 1.5):
            with self.subTest(ratio=ratio):
                self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": 1400, "height": 1000, "deviceScaleFactor": ratio, "mobile": False})
                try:
                    self.load(self.url)
                    for zoom in (1, 3, 4):
                        self.zoom_to(zoom)
                        css, pixels = self.driver.execute_script(
                            "const c = document.getElementById('note');"
                            "return [c.getBoundingClientRect().width * devicePixelRatio, c.width]")
                        per_pixel = css / pixels
                        # The layout's box is in 1/64ths of a CSS pixel.
                        self.assertAlmostEqual(per_pixel, round(per_pixel), places=3)
                        self.assertGreaterEqual(round(per_pixel), 1)
                finally:
                    self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_a_hostile_skin_ini_is_worked_on_off_the_page(self):
        write(self.path("skin.ini"), b"?\n" * 262144)  # within skin.ini's read limit
        # What the page says while it works, and whether its own timers
        # still run then: a page frozen by the work runs none until it ends.
        self.driver.execute_script(
            "window.seen = {working: '', ticks: 0};"
            "new MutationObserver(() => { const t = document.getElementById('working').textContent;"
            "  if (t) window.seen.working = t; }).observe(document.getElementById('working'), {childList: true});"
            "setInterval(() => { if (document.body.dataset.busy === 'true') ++window.seen.ticks; }, 10)")
        self.pick("open-folder", [self.path("skin.ini")])
        self.settle()
        seen = self.driver.execute_script("return window.seen")
        self.assertTrue(seen["working"].startswith("Working"), seen)
        self.assertGreater(seen["ticks"], 2, seen)
        self.assertEqual(self.text("working"), "")
        # The findings are bounded: the first ones listed, the rest counted.
        listed = len(self.driver.find_elements(By.CSS_SELECTOR, "#checks li:not(.unshown)"))
        shown = self.driver.execute_script("return window.studio.contract.limits.findingsShown")
        self.assertEqual(listed, shown)
        self.assertRegex(self.text("checks"), r"and \d+ more")
        self.assertRegex(self.text("check-summary"), r"^\d{6} problems$")

    def test_an_input_past_the_read_limit_never_reaches_the_core(self):
        limits = self.driver.execute_script("return window.studio.contract.limits")
        # (file, its limit, where it is given, what the core says of the
        # limit's bytes): the limit is read, one byte more refused unread.
        cases = [("big.dll", limits["libraryFile"], "open-dll", "big.dll: not a library"),
                 ("note.png", limits["imageFile"], "replace-note.png", "note.png: not a PNG file"),
                 ("skin.ini", limits["skinIni"], "open-folder", "skin.ini: taken as it is")]
        for name, limit, input_id, said in cases:
            for size in (limit, limit + 1):
                with self.subTest(name=name, size=size):
                    with open(self.path(name), "wb") as f:
                        f.write(b"\n" * size if name == "skin.ini" else b"")
                        f.truncate(size)
                    self.pick(input_id, [self.path(name)])
                    self.settle()
                    refused = "%s: %d bytes, larger than %d bytes" % (name, size, limit)
                    self.assertIn(refused if size > limit else said, self.text("message") + self.text("notice"))
                    if size > limit:
                        self.assertNotIn(said, self.text("message"))
                    for button in self.driver.find_elements(By.CSS_SELECTOR, "#message .dismiss"):
                        button.click()
                    self.load(self.url)
        # Files given with a skin's are judged by their names before any is
        # read: strangers past every limit are passed over unread, as pack
        # passes them over, the first named and the rest counted.
        strangers = []
        for k in range(7):
            strangers.append(self.path("notes-%d.psd" % k))
            with open(strangers[-1], "wb") as f:
                f.truncate(limits["libraryFile"] + 1)
        self.pick("open-folder", [os.path.join(self.path("builtin"), "skin.ini")] + strangers)
        self.settle()
        self.assertEqual(self.text("message"), "")
        self.assertIn("ignored 7 files: notes-0.psd, notes-1.psd, notes-2.psd and 4 more (a skin folder holds "
                      "note.png, icons.png, glyphs.png, buttons.png and skin.ini)", self.text("notice"))
        # With none of a skin's files, the set is refused by its names.
        self.pick("open-folder", strangers)
        self.settle()
        self.assertEqual(self.text("message").rstrip("×").strip(),
                         "notes-0.psd, notes-1.psd, notes-2.psd, notes-3.psd, notes-4.psd and 2 more: not a skin file "
                         "(note.png, icons.png, glyphs.png, buttons.png, skin.ini are)")

    def test_a_shape_or_setting_that_breaks_its_rule_is_mended_with_one_click(self):
        # (skin.ini line, value, what it shows as read, the mend)
        cases = [("glyph area", "glyph area = 158, 15, 158, 15", None, [158, 15, 184, 27]),
                 ("icon count", "icon count = 8", "8", [7, 0, 0, 0])]
        folder = self.folder("mend", {key: line for key, line, _, _ in cases})
        self.pick("open-folder", [os.path.join(folder, f) for f in sorted(os.listdir(folder))])
        self.settle()
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, 'output[aria-label="icon count"]').text, "8")
        for name, _, shown, numbers in cases:
            with self.subTest(name):
                # Typing moves a fixed shape but never sizes it; the mend does.
                if name == "glyph area":
                    self.type_into("glyph area right", "170")
                    self.assertEqual(self.rect(name), [170, 15, 170, 15])
                    self.click("undo")
                mend = self.driver.find_element(By.CSS_SELECTOR, 'button[data-mends="%s"]' % name)
                self.assertTrue(mend.is_displayed())
                mend.click()
                self.settle()
                got = self.driver.execute_script(
                    "return StudioState.value(window.studio.state, arguments[0]).numbers", name)
                self.assertEqual(got, numbers)
                self.assertFalse(mend.is_displayed())
        self.assertEqual(self.text("check-summary"), "Every check passed.")
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, 'output[aria-label="icon count"]').text, "7")

    def test_a_finding_names_its_value_as_skin_ini_does(self):
        # The core's resource label stays in skintool's lines; the page
        # names the value and says the icon count in skin.ini's terms.
        folder = self.folder("named", {"icon count": "icon count = 3", "text area": "text area = 12, 49, 290, 170"})
        self.pick("open-folder", [os.path.join(folder, f) for f in sorted(os.listdir(folder))])
        self.settle()
        lines = [l.text for l in self.driver.find_elements(By.CSS_SELECTOR, "#checks li")]
        self.assertTrue(any(l.startswith("icon count got 3 icons, expected 7 ") for l in lines), lines)
        self.assertTrue(any(l.startswith("text area not inside the note image") for l in lines), lines)
        self.assertFalse([l for l in lines if "DORV_DIM" in l], lines)

    def test_a_findings_suggestion_applies_with_one_click(self):
        folder = self.folder("suggested", {"icon count": "icon count = 9"})
        self.pick("open-folder", [os.path.join(folder, "skin.ini")])
        self.settle()
        line = next(l for l in self.driver.find_elements(By.CSS_SELECTOR, "#checks li")
                    if l.find_elements(By.CSS_SELECTOR, "button.mend"))
        self.assertIn("Rule: the icon count is 7", line.text)
        # The same action, in the same words, as the layout table's.
        table = self.driver.find_element(By.CSS_SELECTOR, 'button[data-mends="icon count"]')
        self.assertEqual(line.find_element(By.CSS_SELECTOR, "button.mend").text, table.text)
        line.find_element(By.CSS_SELECTOR, "button.mend").click()
        self.settle()
        self.assertIn("\nicon count = 7\n", self.skin_ini())
        self.assertEqual(self.text("history"), "Undo: mend icon count")
        self.assertEqual(self.text("check-summary"), "Every check passed.")

    def test_the_cells_resize_as_one_row_within_the_rule(self):
        cells = [self.rect("cell %d" % k) for k in range(1, 8)]
        # (field, value, each cell's new width and height)
        for field, value, size in (("cell 1 right", "20", (12, 18)), ("cell 3 bottom", "30", (12, 16))):
            with self.subTest(field):
                self.type_into(field, value)
                for k in range(7):
                    left, top = cells[k][0], cells[k][1]
                    self.assertEqual(self.rect("cell %d" % (k + 1)), [left, top, left + size[0], top + size[1]])

    def pack_lines(self, folder):
        """What skintool pack says of a folder it refuses, each line after
        its place in skin.ini and its resource: what the page says after the
        value's name."""
        run = subprocess.run([SKINTOOL, "pack", folder, "-o", self.path("refused.dll"), "--template", TEMPLATE],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        return [re.sub(r"^skin\.ini:\d+: (?:[A-Z_]+ \d+(?: \([^)]*\))?: )?", "", l)
                for l in (run.stdout + run.stderr).splitlines() if l.startswith("skin.ini:")]

    def test_a_drag_follows_the_pixel_under_the_pointer_and_the_readout_stays_in_view(self):
        self.driver.set_window_size(1400, 757)
        try:
            for zoom in (8, 3):
                with self.subTest(zoom=zoom):
                    self.zoom_to(zoom)
                    self.settle()
                    start = self.rect("glyph area")
                    # Pressed in the last screen pixel of a note pixel, moved
                    # one screen pixel on: into the next note pixel.
                    x, y = self.driver.execute_script(
                        "const s = window.studio.state, r = StudioState.rectOf(s, 'glyph area');"
                        "const z = window.studio.scale(), stage = document.getElementById('stage');"
                        "window.scrollTo(0, 0); stage.scrollTo((r.left - s.view.left) * z - 100, (r.top - s.view.top) * z - 100);"
                        "const box = document.getElementById('note-frame').getBoundingClientRect();"
                        "return [Math.ceil(box.left + (r.left + 2 - s.view.left) * z) + Math.round(z) - 1,"
                        "        Math.round(box.top + (r.top + 2 - s.view.top) * z)]")
                    actions = ActionChains(self.driver)
                    pointer = actions.w3c_actions.pointer_action
                    pointer.move_to_location(x, y)
                    pointer.pointer_down()
                    pointer.move_to_location(x + 1, y)
                    actions.perform()
                    self.settle()
                    readout = self.driver.find_element(By.ID, "pointer-at")
                    self.assertRegex(readout.text, r"^x %d, y \d+: #[0-9a-f]{6}" % (start[0] + 3))
                    box = self.driver.execute_script("const b = arguments[0].getBoundingClientRect();"
                                                     "return [b.top, b.bottom, innerHeight]", readout)
                    self.assertTrue(0 <= box[0] and box[1] <= box[2], box)
                    ActionChains(self.driver).release().perform()
                    self.settle()
                    self.assertEqual(self.rect("glyph area"), [start[0] + 1, start[1], start[2] + 1, start[3]])
                    self.click("undo")
        finally:
            self.driver.set_window_size(1400, 1100)
        # The key colour and a colour near it are told apart in words.
        words = self.driver.execute_script(
            "const k = window.studio.contract.keyColour, s = window.studio.state;"
            "const at = (s.skin.originY * s.skin.width + s.skin.originX) * 4;"
            "const saved = Array.from(s.skin.rgba.slice(at, at + 4)), out = [];"
            "for (const c of [[k[0], k[1], k[2]], [0xDC, 0x28, 0xDC]]) {"
            "  s.skin.rgba.set([...c, 255], at); out.push(window.studio.pointerWords({x: 0, y: 0})); }"
            "s.skin.rgba.set(saved, at); return out")
        self.assertEqual(words, ["x 0, y 0: #ff00ff, key colour", "x 0, y 0: #dc28dc, near the key colour"])

    def test_the_keyboard_resizes_and_a_run_of_presses_is_one_step(self):
        start = self.rect("text area")
        self.driver.execute_script("StudioState.select(window.studio.state, 'text area'); window.studio.render();"
                                   "document.getElementById('note-frame').focus()")
        frame = self.driver.find_element(By.ID, "note-frame")
        for _ in range(3):
            ActionChains(self.driver).key_down(Keys.ALT).send_keys_to_element(frame, Keys.ARROW_LEFT)\
                .key_up(Keys.ALT).perform()
        frame.send_keys(Keys.ARROW_DOWN)
        self.settle()
        self.assertEqual(self.rect("text area"), [start[0], start[1] + 1, start[2] - 3, start[3] + 1])
        self.assertEqual(self.driver.execute_script("return window.studio.state.undo.map((s) => s.label)"),
                         ["resize text area", "move text area"])

    def test_the_emoticon_grid_is_one_tab_stop_moved_through_by_the_arrows(self):
        self.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('#emoticon-grid .emoticon[tabindex=\"0\"]').length"), 1)
        tile = self.tab_to("#emoticon-grid .emoticon")
        self.assertEqual(tile.get_attribute("data-id"), "8001")
        tile.send_keys(Keys.ARROW_RIGHT)
        self.driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
        below = self.driver.switch_to.active_element
        columns = self.driver.execute_script(
            "const t = Array.from(document.querySelectorAll('#emoticon-grid .emoticon'));"
            "return t.filter((e) => e.offsetTop === t[0].offsetTop).length")
        self.assertEqual(int(below.get_attribute("data-id")), 8002 + columns)
        below.send_keys(Keys.ENTER)
        self.settle()
        self.assertEqual(self.driver.execute_script("return window.studio.state.chosen"), 8002 + columns)
        # Tab leaves the grid at once, from wherever the focus was in it.
        self.driver.switch_to.active_element.send_keys(Keys.TAB)
        self.assertFalse(self.focused_is("#emoticon-grid .emoticon"))

    def test_an_image_taken_that_fails_a_check_says_so_and_its_newest_report_stands(self):
        plain = rgb_png(200, 200, lambda x, y: (230, 210, 160))  # its corners not key colour
        for name in ("plain.png", "plain-again.png"):
            self.drop('.image-panel[data-file="note.png"]', [(name, plain)])
        report = self.driver.find_element(By.ID, "report-note.png")
        lines = report.find_elements(By.TAG_NAME, "li")
        self.assertEqual(len(lines), 1)
        self.assertIn("under Checks", lines[0].text)
        self.assertNotIn("taken as it is", lines[0].text.split(";")[-1])
        self.assertEqual(lines[0].get_attribute("class"), "failed")

    def test_a_library_opened_shows_its_own_findings_as_check_gives_them(self):
        # The built-in skin with one import renamed outside the list.
        library = bytearray(read(TEMPLATE))
        at = library.index(b"FindResourceA\0")
        library[at + 12] ^= 1
        write(self.path("odd.dll"), bytes(library))
        run = subprocess.run([SKINTOOL, "check", self.path("odd.dll")], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        # Its findings, without the count that ends them.
        said = [l for l in (run.stdout + run.stderr).splitlines()
                if l.startswith("odd.dll: ") and not re.match(r"odd\.dll: \d+ violations", l)]
        self.assertTrue(said)
        self.open_dll(self.path("odd.dll"))
        self.assertTrue(self.driver.find_element(By.ID, "library-check").is_displayed())
        shown = self.text("library-findings")
        for line in said:
            self.assertIn(line, shown)
        self.assertIn("studio's own template", self.text("library-rebuilt"))
        # What Download gives is the skin on the page's template, which passes.
        self.assertEqual(self.text("check-summary"), "Every check passed.")
        self.open_dll(TEMPLATE)
        self.assertFalse(self.driver.find_element(By.ID, "library-check").is_displayed())

    def test_a_credit_past_its_units_is_a_finding_as_pack_gives_it_and_download_waits(self):
        self.driver.set_window_size(1400, 900)
        try:
            self.zoom_to(3)
            # (typed, taken): the most units taken, one more a finding, typed
            # and left by Tab as an author does.
            for k, text in enumerate(("a" * 127, "a" * 130, "a" * 126 + "\U0001F600")):
                with self.subTest(units=len(text.encode("utf-16-le")) // 2):
                    self.type_into("credit", text)
                    self.assertEqual(self.text("history"), "Undo: change credit")
                    self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, '[aria-label="credit"]')
                                     .get_attribute("value"), text)
                    folder = self.folder("credit-%d" % k, {"credit": "credit = " + text})
                    self.assertEqual(self.skin_ini(), read(os.path.join(folder, "skin.ini")).decode("utf-8"))
                    if k == 0:
                        self.assertEqual(self.text("check-summary"), "Every check passed.")
                        continue
                    lines = [l.text for l in self.driver.find_elements(By.CSS_SELECTOR, "#checks li")]
                    self.assertEqual(len(lines), 1)
                    self.assertTrue(lines[0].startswith("credit " + self.pack_lines(folder)[0]), lines[0])
                    self.assertFalse(self.driver.find_element(By.ID, "download-dll").is_enabled())
                    self.assertEqual(self.downloaded("download-ini", "skin.ini").decode("utf-8"),
                                     read(os.path.join(folder, "skin.ini")).decode("utf-8"))
        finally:
            self.driver.set_window_size(1400, 1100)

    def test_values_given_wrongly_show_as_written_and_stay_through_other_edits(self):
        credit = "c" * 143
        folder = self.folder("wrong", {"credit": "credit = " + credit, "vertical toolbar": "vertical toolbar = 4294967296",
                                       "icon count": "icon count = 9"})
        self.pick("open-folder", [os.path.join(folder, f) for f in sorted(os.listdir(folder))])
        self.settle()
        listed = [l.text for l in self.driver.find_elements(By.CSS_SELECTOR, "#checks li")]
        for line in self.pack_lines(folder):
            self.assertTrue(any(line in l for l in listed), line)
        value = lambda label: self.driver.find_element(By.CSS_SELECTOR, '[aria-label="%s"]' % label).get_attribute("value")
        self.assertEqual((value("credit"), value("vertical toolbar")), (credit, "4294967296"))
        # The icon count's mend and a drag touch their own lines alone.
        self.driver.find_element(By.CSS_SELECTOR, 'button[data-mends="icon count"]').click()
        self.settle()
        self.drag("text area", 8, 0)
        self.assertEqual((value("credit"), value("vertical toolbar")), (credit, "4294967296"))
        ini = self.downloaded("download-ini", "skin.ini").decode("utf-8")
        self.assertIn("\ncredit = %s\n" % credit, ini)
        self.assertIn("\nvertical toolbar = 4294967296\n", ini)
        self.assertIn("\nicon count = 7\n", ini)
        self.assertEqual(self.text("check-summary"), "2 problems")
        # Mended where it is shown, in the core's words.
        self.type_into("vertical toolbar", "99999999999")
        self.assertIn("99999999999 is out of range", self.text("checks"))
        self.type_into("vertical toolbar", "1")
        self.type_into("credit", "mended")
        self.assertEqual(self.text("check-summary"), "Every check passed.")
        self.assertTrue(self.driver.find_element(By.ID, "download-dll").is_enabled())

    def test_the_images_reload_from_the_files_they_were_dropped_from(self):
        icons = self.path("repainted-icons.png")
        write(icons, read(os.path.join(self.path("builtin"), "icons.png")))
        self.drop_from_desktop([icons], '.image-panel[data-file="icons.png"]')
        self.settle()
        self.assertTrue(self.driver.find_element(By.ID, "reload-images").is_enabled())
        # Repainted on disk, read again with one click, as one step.
        write(icons, read(PALETTE_ICONS))
        self.click("reload-images")
        self.assertEqual(self.text("history"), "Undo: reload the images")
        folder = self.folder("reloaded", images={"icons.png": read(PALETTE_ICONS)})
        skintool("preview", folder, "-o", self.path("reloaded.png"))
        self.assert_canvas_is(self.path("reloaded.png"))

    def test_the_newest_edit_wins_and_download_waits_for_its_checks(self):
        # Three edits at once: while their checks are not made, Download
        # gives nothing; then only the newest is checked and shown.
        target = os.path.join(self.downloads, "brevane.dll")
        if os.path.exists(target):
            os.remove(target)
        result = self.driver.execute_script(
            "const s = window.studio, field = document.querySelector('[aria-label=\"text area right\"]');"
            "const folders = [];"
            "for (const right of [180, 181, 182]) { field.value = right; field.dispatchEvent(new Event('change'));"
            "  folders.push(s.state.folder); }"
            "document.getElementById('download-dll').click();"
            "window.editedFolders = folders;"
            "return StudioState.downloadBlocked(s.state)")
        self.assertEqual(result, "Checking…")
        self.settle()
        checked = self.driver.execute_script(
            "return window.editedFolders.map((f) => !!f.check).concat(window.studio.state.check ==="
            " window.studio.state.folder.check)")
        self.assertEqual(checked, [False, False, True, True])
        self.assertFalse(os.path.exists(target) or os.path.exists(target + ".crdownload"))
        dll = self.downloaded("download-dll", "brevane.dll")
        folder = self.folder("newest", {"text area": "text area = 12, 49, 182, 170"})
        skintool("pack", folder, "-o", self.path("newest.dll"), "--template", TEMPLATE)
        self.assertEqual(dll, read(self.path("newest.dll")))

    def test_the_emoticons_start_on_the_built_in_library_with_a_large_view(self):
        self.assertIn("smileys.dll", self.text("emoticon-name"))
        self.driver.find_element(By.CSS_SELECTOR, '.emoticon[data-id="8042"]').click()
        self.assertEqual(self.text("emoticon-large-caption"), "8042")
        self.assertEqual(self.driver.execute_script(
            "const a = document.getElementById('emoticon-large'), b = document.querySelector("
            "'.emoticon[data-id=\"8042\"] canvas');"
            "return [a.width, a.height, a.getContext('2d').getImageData(0, 0, 18, 18).data.join() ==="
            " b.getContext('2d').getImageData(0, 0, 18, 18).data.join()]"), [18, 18, True])

    def test_the_grid_turns_off_and_the_labels_leave_each_corner_pixel_in_sight(self):
        self.zoom_to(8)
        self.settle()
        overlay = self.driver.find_element(By.ID, "overlay")
        self.assertIn("grid", overlay.get_attribute("class"))
        self.driver.find_element(By.ID, "show-grid").click()
        self.settle()
        self.assertNotIn("grid", overlay.get_attribute("class"))
        self.assertTrue(self.driver.execute_script("return document.getElementById('note').offsetWidth > 0"))
        # Each label drawn, against the four corner pixels of its rectangle,
        # in the layout canvas's pixels.
        covered = self.driver.execute_script(
            "const s = window.studio.state, z = window.studio.scale(), out = [];"
            "for (const l of window.studio.labels) {"
            "  const r = StudioState.rectOf(s, l.name);"
            "  for (const [px, py] of [[r.left, r.top], [r.right - 1, r.top], [r.left, r.bottom - 1],"
            "                          [r.right - 1, r.bottom - 1]]) {"
            "    const x = (px - s.view.left) * z, y = (py - s.view.top) * z;"
            "    if (l.x < x + z && x < l.x + l.width && l.y < y + z && y < l.y + l.height) out.push([l.name, px, py]);"
            "  } }"
            "return [window.studio.labels.length, out]")
        self.assertGreater(covered[0], 0)
        self.assertEqual(covered[1], [])

    def test_the_controls_that_act_on_the_note_come_before_it_in_the_tab_order(self):
        self.driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
        self.driver.find_element(By.TAG_NAME, "body").send_keys(Keys.TAB)
        before = []
        for _ in range(100):
            if self.focused_is("#note-frame"):
                break
            before.append(self.driver.execute_script("return document.activeElement.id"))
            self.driver.switch_to.active_element.send_keys(Keys.TAB)
        self.assertTrue(self.focused_is("#note-frame"), before)
        for control in ("zoom", "show-layout", "show-grid", "selected-rect"):
            self.assertIn(control, before)

    def test_the_pages_rule_lines_are_the_contracts(self):
        shown, rules, side = self.driver.execute_script(
            "const c = window.studio.contract, text = (id) => Array.from(document.querySelectorAll('#' + id + ' li'),"
            "                                                     (li) => li.textContent);"
            "return [[text('layout-rules'), text('image-rules')],"
            "        [['rect-form'], ['near-key-colour', 'opaque', 'converted']].map((ids) =>"
            "          ids.map((id) => c.rules.find((r) => r.id === id).text)), c.emoticons.side]")
        self.assertEqual(shown, rules)
        picture = rgb_png(side, side, lambda x, y: (255, 0, 255))
        self.drop('.emoticon[data-id="8003"]', [("a.png", picture), ("b.png", picture)])
        self.assertIn("Drop one %d × %d PNG" % (side, side), self.text("message"))

    def test_the_note_at_3x_fits_1400_by_900_and_the_toolbar_wraps_cleanly_at_1024_by_768(self):
        try:
            for size, zoom in (((1400, 900), 3), ((1024, 768), None)):
                with self.subTest(size=size):
                    self.driver.set_window_size(*size)
                    self.load(self.url)
                    if zoom:
                        self.zoom_to(zoom)
                        self.settle()
                    bottom, height = self.driver.execute_script(
                        "return [document.getElementById('note-frame').getBoundingClientRect().bottom, innerHeight]")
                    self.assertLessEqual(bottom, height)
                    # No two of the toolbar's controls overlap, and none leaves it.
                    clashes = self.driver.execute_script(
                        "const h = document.querySelector('header').getBoundingClientRect();"
                        "const boxes = Array.from(document.querySelectorAll('header > :not([hidden])'),"
                        "  (e) => [e.id || e.textContent.trim().slice(0, 12), e.getBoundingClientRect()])"
                        "  .filter(([, b]) => b.width > 0);"
                        "const out = boxes.filter(([, b]) => b.bottom > h.bottom || b.right > h.right).map(([n]) => n);"
                        "for (const [m, a] of boxes) for (const [n, b] of boxes)"
                        "  if (m < n && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)"
                        "    out.push(m + '/' + n);"
                        "return out")
                    self.assertEqual(clashes, [])
        finally:
            self.driver.set_window_size(1400, 1100)

    # Hostile inputs: each class the tools refuse is refused by the page
    # too, with its cause in skintool's words, and no outside byte shown raw.

    def shown(self):
        return self.text("message") + "\n" + self.text("notice") + "\n" + self.text("library-findings")

    def assert_nothing_raw(self, text):
        self.assertFalse(re.search(r"[\x00-\x08\x0b-\x1f\x7f]", text), repr(text))

    def test_crafted_libraries_are_refused_in_check_s_words_and_the_skin_kept(self):
        template = read(TEMPLATE)
        for name, patch, cause in CRAFTED_LIBRARIES:
            with self.subTest(name):
                data = bytearray(template)
                patch(data)
                write(self.path(name), bytes(data))
                run = subprocess.run([os.path.abspath(SKINTOOL), "check", name], capture_output=True, text=True,
                                     cwd=self.work.name)
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                said = [l.removeprefix("skintool: ") for l in (run.stdout + run.stderr).splitlines()
                        if l.startswith(("skintool: " + name, name)) and not re.search(r": \d+ violations", l)]
                self.assertTrue(said and cause in "\n".join(said), said)
                self.load(self.url)
                self.open_dll(self.path(name))
                shown = self.shown()
                for line in said:
                    self.assertIn(line, shown)
                self.assert_nothing_raw(shown)
                # Refused whole: no finding of it listed, and Download gives
                # the skin kept, never the library refused.
                self.assertFalse(self.driver.find_element(By.ID, "library-check").is_displayed())
                self.assert_builtin_kept()
                self.assertEqual(self.driver.execute_script("return window.studio.dllName()"), "brevane.dll")

    def test_a_png_the_tools_refuse_is_refused_for_its_image_with_its_cause_escaped(self):
        # A 2 x 2 palette image, 8-bit, with a palette of a part of an entry,
        # or a chunk whose type holds a NUL.
        def palette_png(*extra):
            return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 3, 0, 0, 0)) +
                    b"".join(extra) + chunk(b"IDAT", zlib.compress(b"\0\0\1\0\1\0")) + chunk(b"IEND", b""))
        cases = [("short-palette.png", palette_png(chunk(b"PLTE", bytes([255, 0, 255, 1, 2, 3, 4]))),
                  "the PLTE chunk holds 7 bytes"),
                 ("nul-type.png", palette_png(chunk(b"PLTE", bytes([255, 0, 255])), chunk(b"a\0Bc", b"")),
                  "is of type a\\x00Bc;")]
        for name, data, cause in cases:
            folder = self.folder(name[:-4], images={"glyphs.png": data})
            run = subprocess.run([SKINTOOL, "pack", folder, "-o", self.path("refused.dll"), "--template", TEMPLATE],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
            said = next(l for l in (run.stdout + run.stderr).splitlines() if cause in l)
            self.assertNotIn("\0", said)
            words = said[said.index("glyphs.png: ") + len("glyphs.png: "):]
            write(self.path(name), data)
            for how in ("dropped", "chosen"):
                with self.subTest(name=name, how=how):
                    self.load(self.url)
                    if how == "dropped":
                        self.drop('.image-panel[data-file="glyphs.png"]', [(name, data)])
                    else:
                        self.pick("replace-glyphs.png", [self.path(name)])
                        self.settle()
                    self.assertIn(name + " (for glyphs.png): " + words, self.text("message"))
                    self.assertIn(words, self.text("report-glyphs.png"))
                    self.assert_nothing_raw(self.shown() + self.text("report-glyphs.png"))
                    self.assert_builtin_kept()

    def test_a_skins_files_chosen_among_hundreds_are_the_only_ones_read_and_the_rest_noted_as_pack_does(self):
        limits = self.driver.execute_script("return window.studio.contract.limits")
        folder = self.folder("crowded")
        for k in range(300):
            with open(os.path.join(folder, "sketch-%d.txt" % k), "wb") as f:
                f.truncate(limits["libraryFile"] + 1 if k == 0 else k)  # one past every read limit
        run = subprocess.run([SKINTOOL, "pack", folder, "-o", self.path("crowded.dll"), "--template", TEMPLATE],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        note = next(l for l in run.stdout.splitlines() if l.startswith("note: ignored ")).removeprefix("note: ")
        self.pick("open-folder", [os.path.join(folder, f) for f in sorted(os.listdir(folder))])
        self.settle()
        self.assertEqual(self.text("message"), "")  # nothing passed over was read
        self.assertIn(note, self.text("notice"))
        self.assertEqual(self.text("check-summary"), "Every check passed.")
        self.assertEqual(self.downloaded("download-dll", "skin.dll"), read(self.path("crowded.dll")))

# Libraries crafted from the built skin, each breaking one rule of the
# loader's: (name, patch of a bytearray in place). The export and resource
# directories each start their section.
def section_header(data, name):
    coff = int.from_bytes(data[0x3C:0x40], "little") + 4
    table = coff + 20 + struct.unpack_from("<H", data, coff + 16)[0]
    for k in range(struct.unpack_from("<H", data, coff + 2)[0]):
        if data[table + 40 * k:table + 40 * k + 8].rstrip(b"\0") == name:
            return table + 40 * k
    raise AssertionError("no section %r" % name)


def export_table(data, field):
    """The file offset of the export directory's table at `field`."""
    edata = section_header(data, b".edata")
    rva, raw = struct.unpack_from("<I", data, edata + 12)[0], struct.unpack_from("<I", data, edata + 20)[0]
    return struct.unpack_from("<I", data, raw + field)[0] - rva + raw


def swap(data, at, other, size):
    data[at:at + size], data[other:other + size] = data[other:other + size], data[at:at + size]


def patch_alignment(data):
    struct.pack_into("<I", data, int.from_bytes(data[0x3C:0x40], "little") + 24 + 32, 0x400)


def patch_unreadable_resources(data):
    field = section_header(data, b".rsrc") + 36
    struct.pack_into("<I", data, field, struct.unpack_from("<I", data, field)[0] & ~0x40000000)


def patch_resource_types(data):
    root = struct.unpack_from("<I", data, section_header(data, b".rsrc") + 20)[0]
    swap(data, root + 16, root + 24, 8)


def patch_export_names(data):
    names, ordinals = export_table(data, 32), export_table(data, 36)
    swap(data, names, names + 4, 4)
    swap(data, ordinals, ordinals + 2, 2)


def patch_forwarded_export(data):
    directory = struct.unpack_from("<I", data, section_header(data, b".edata") + 20)[0]
    # GetRectangle's address made the RVA of the library's own name.
    struct.pack_into("<I", data, export_table(data, 28) + 8, struct.unpack_from("<I", data, directory + 12)[0])


CRAFTED_LIBRARIES = [
    ("aligned.dll", patch_alignment, "section alignment 0x400"),
    ("unread.dll", patch_unreadable_resources, "mapped without read access"),
    ("types.dll", patch_resource_types, "the loader searches by halves"),
    ("names.dll", patch_export_names, "GetMarksCount after GetPNGSkin"),
    ("forward.dll", patch_forwarded_export, "is forwarded to brevane.dll"),
]


if __name__ == "__main__":
    if PAGE is None:
        sys.exit(__doc__)
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:])
