#!/usr/bin/env python3
"""Renders the skin studio page in headless Chromium (Debian's chromium and
chromedriver, through selenium) and writes a screenshot of it as it opens,
with the built-in skin, as a PNG file.

    studio_screenshot.py PAGE.html OUT.png [--size WIDTHxHEIGHT]

The default size is 1100x760. The page must say it is ready within 30
seconds; a page that fails or never gets ready writes nothing. The PNG's
image data is deflated again at zlib's highest level, which keeps the
committed copy (docs/studio.png) small; the file is written under a
temporary name beside OUT.png and moved into place once complete.
Exit status 0 when written, 1 when the page or the browser failed, 2 on
bad usage.
"""
import argparse
import os
import struct
import sys
import zlib

from whole_file import write_whole_file

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(png):
    """(type, data) of each chunk, or None when the file is not a PNG."""
    if not png.startswith(SIGNATURE):
        return None
    found, at = [], len(SIGNATURE)
    while at + 12 <= len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        if at + 12 + length > len(png):
            return None
        found.append((kind, png[at + 8:at + 8 + length]))
        at += 12 + length
        if kind == b"IEND":
            return found
    return None


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def recompressed(png):
    """The same image with its data deflated at level 9, its other chunks
    as they were; None when the file is not a PNG."""
    parts = chunks(png)
    if parts is None:
        return None
    data = zlib.decompress(b"".join(d for k, d in parts if k == b"IDAT"))
    out, placed = [SIGNATURE], False
    for kind, body in parts:
        if kind != b"IDAT":
            out.append(chunk(kind, body))
        elif not placed:
            out.append(chunk(b"IDAT", zlib.compress(data, 9)))
            placed = True
    return b"".join(out)


def screenshot(page, width, height):
    """The page's PNG, or an error message."""
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException, WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.support.ui import WebDriverWait

    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--disable-gpu", "--hide-scrollbars", "--window-size=%d,%d" % (width, height)):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    try:
        driver = webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver"), options=options)
    except WebDriverException as error:
        return None, "cannot start chromium: %s" % error.msg
    try:
        driver.set_window_size(width, height)
        driver.get("file://" + os.path.abspath(page))
        ready = "return document.body && document.body.dataset.ready"
        try:
            WebDriverWait(driver, 30).until(lambda d: d.execute_script(ready) in ("true", "failed"))
        except TimeoutException:
            return None, "the page did not get ready in 30 seconds"
        if driver.execute_script(ready) != "true":
            return None, "the page failed to start: %s" % driver.execute_script(
                "const m = document.getElementById('message'); return m ? m.textContent : ''")
        return driver.get_screenshot_as_png(), None
    finally:
        driver.quit()


def main(argv):
    parser = argparse.ArgumentParser(description="Screenshot of the skin studio page.")
    parser.add_argument("page")
    parser.add_argument("output")
    parser.add_argument("--size", default="1100x760")
    args = parser.parse_args(argv[1:])
    try:
        width, height = (int(n) for n in args.size.split("x"))
        if not (200 <= width <= 4000 and 200 <= height <= 4000):
            raise ValueError
    except ValueError:
        parser.error("--size is WIDTHxHEIGHT, each from 200 to 4000")
    if not os.path.isfile(args.page):
        print("studio_screenshot: cannot read %s" % args.page, file=sys.stderr)
        return 1
    png, error = screenshot(args.page, width, height)
    small = recompressed(png) if png else None
    if small is None:
        print("studio_screenshot: %s" % (error or "chromium gave no PNG"), file=sys.stderr)
        return 1
    return write_whole_file(args.output, small, "studio_screenshot")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
