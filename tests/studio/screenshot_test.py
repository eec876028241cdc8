#!/usr/bin/env python3
"""tools/studio_screenshot.py in headless Chromium: the screenshot of the
page is a whole PNG of the size asked for, showing the note in its many
colours; a page that fails to start writes nothing and says why; a bad
size is bad usage.

    screenshot_test.py studio_screenshot.py PAGE.html OUT.png
"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

TOOL, PAGE, OUT = sys.argv[1:4] if len(sys.argv) >= 4 else (None,) * 3


def pixels(png):
    """(width, height, rows of RGB(A) bytes) of an 8-bit RGB or RGBA PNG."""
    assert png.startswith(b"\x89PNG\r\n\x1a\n"), "no PNG signature"
    at, data, header = 8, b"", None
    while True:
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        crc, = struct.unpack(">I", png[at + 8 + length:at + 12 + length])
        assert crc == zlib.crc32(kind + body), "bad CRC in %r" % kind
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            data += body
        elif kind == b"IEND":
            break
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    step = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(data), width * step
    assert len(raw) == height * (stride + 1), "image data of %d bytes" % len(raw)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - step] if i >= step else 0
            b, c = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(row))
        previous = row
    return width, height, step, rows


def run(*args):
    return subprocess.run([sys.executable, TOOL] + list(args), capture_output=True, text=True, timeout=120)


class StudioScreenshot(unittest.TestCase):
    def test_the_page_is_shot_whole_with_the_note(self):
        if os.path.exists(OUT):
            os.remove(OUT)
        done = run(PAGE, OUT, "--size", "900x700")
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(OUT, "rb") as f:
            width, height, step, rows = pixels(f.read())
        self.assertEqual(width, 900)
        self.assertGreater(height, 400)
        colours = {row[i:i + 3] for row in rows for i in range(0, len(row), step)}
        # The page's own text and controls give a few hundred; the paper's
        # texture, drawn from the built-in skin, thousands.
        self.assertGreater(len(colours), 2000)
        self.assertEqual([n for n in os.listdir(os.path.dirname(os.path.abspath(OUT))) if ".partial" in n], [])

    def test_a_page_that_fails_writes_nothing_and_says_why(self):
        with tempfile.TemporaryDirectory(prefix="studio-screenshot-") as work:
            page = os.path.join(work, "failing.html")
            with open(page, "w") as f:
                f.write('<body data-ready="failed"><p id="message">the module did not start</p></body>')
            out = os.path.join(work, "shot.png")
            done = run(page, out)
            self.assertEqual(done.returncode, 1)
            self.assertIn("the module did not start", done.stderr)
            self.assertEqual(os.listdir(work), ["failing.html"])

    def test_a_bad_size_is_bad_usage(self):
        for size in ("900", "199x700", "900x4001", "axb"):
            with self.subTest(size=size):
                self.assertEqual(run(PAGE, "unused.png", "--size", size).returncode, 2)


if __name__ == "__main__":
    if TOOL is None:
        sys.exit(__doc__)
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
