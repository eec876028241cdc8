#!/usr/bin/python3
"""Times the skin studio page in headless Chromium (Debian's chromium and
chromedriver), pinned to two cores: from load to the first composed note,
and a drag as a person makes it: 200 pointer moves through DevTools, one
note pixel apart, about one every 8 ms (a 125 Hz mouse), at 3x and 8x.
Each move is timed by the page from its pointer event to the painted frame
that shows it (the frame after the one the note was drawn for has begun);
a frame is dropped when it begins with a move waiting for more than a
frame. The browser's own floor is timed the same way: the same moves
with the layout hidden, so that they grab nothing, each timed by a listener
that does no work.

    bench/studio_bench.py [build/studio/skin-studio.html] [--cpus 0,1] [--steps 200]
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "studio"))
from page_test import start_browser  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

# The middle of cell 1, whose drag moves the row of cells: near the
# note's top-left, so in view at every zoom.
POINT_SCRIPT = """
const [zoom] = arguments, s = window.studio, input = document.getElementById('zoom');
input.value = zoom;
input.dispatchEvent(new Event('input'));
window.scrollTo(0, 0);
document.getElementById('stage').scrollTo(0, 0);
const r = StudioState.rectOf(s.state, 'cell 1'), box = document.getElementById('note-frame').getBoundingClientRect();
s.timings.frames = [];
s.timings.dropped = 0;
return [box.left + ((r.left + r.right) / 2 - s.state.view.left) * s.scale(),
        box.top + ((r.top + r.bottom) / 2 - s.state.view.top) * s.scale()];
"""


def processor():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "unknown"


def mouse(driver, kind, x, y, buttons):
    driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
        "type": kind, "x": x, "y": y, "button": "left", "buttons": buttons, "clickCount": 1 if kind != "mouseMoved" else 0})


# Times every move from its event to the painted frame after it, doing
# nothing else; the layout hidden, the page does nothing with the moves.
FLOOR_SCRIPT = """
const s = window.studio, layout = document.getElementById('show-layout');
layout.checked = false;
layout.dispatchEvent(new Event('change'));
document.getElementById('note-frame').addEventListener('pointerrawupdate', (e) => {
  const t = e.timeStamp;
  requestAnimationFrame(() => setTimeout(() => s.timings.frames.push(performance.now() - t)));
}, true);
"""


def drag(driver, zoom, steps, floor=False):
    x, y = driver.execute_script(POINT_SCRIPT, zoom)
    if floor:
        driver.execute_script(FLOOR_SCRIPT)
    mouse(driver, "mouseMoved", x, y, 0)
    mouse(driver, "mousePressed", x, y, 1)
    # Right by one note pixel a step, 20 pixels, and back, so the row stays
    # on the paper whatever the number of steps.
    for i in range(1, steps + 1):
        offset = i % 40 if i % 40 <= 20 else 40 - i % 40
        mouse(driver, "mouseMoved", x + offset * zoom, y, 1)
        time.sleep(0.008)
    mouse(driver, "mouseReleased", x, y, 1)
    driver.execute_async_script("window.studio.idle().then(arguments[0])")
    return driver.execute_script("return [window.studio.timings.frames, window.studio.timings.dropped]")


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page", nargs="?", default="build/studio/skin-studio.html")
    parser.add_argument("--cpus", default="0,1", help="the cores the browser runs on")
    parser.add_argument("--steps", type=int, default=200)
    args = parser.parse_args()
    cpus = {int(c) for c in args.cpus.split(",")}
    os.sched_setaffinity(0, cpus)  # the browser and its workers inherit it
    page = os.path.abspath(args.page)
    driver = start_browser()
    driver.set_script_timeout(60)
    try:
        first = []
        for _ in range(5):
            driver.get("file://" + page)
            WebDriverWait(driver, 20).until(lambda d: d.execute_script("return document.body.dataset.ready"))
            first.append(driver.execute_script("return window.studio.timings.firstNote"))
        drags = {"%dx" % zoom: drag(driver, zoom, args.steps) for zoom in (3, 8)}
        drags["the browser's floor at 3x"] = drag(driver, 3, args.steps, floor=True)
    finally:
        driver.quit()
    print("processor: %s; cores %s" % (processor(), args.cpus))
    print("page: %d bytes" % os.path.getsize(page))
    print("load to first note: median %.1f ms (of %d loads, %s)" %
          (statistics.median(first), len(first), ", ".join("%.0f" % t for t in first)))
    for zoom, (frames, dropped) in drags.items():
        print("drag at %s, %d moves, pointer event to painted frame: p50 %.1f ms, p95 %.1f ms, max %.1f ms;"
              " %d over 16 ms, %d over 33 ms; %d dropped frames" %
              (zoom, len(frames), statistics.median(frames), percentile(frames, 0.95), max(frames),
               sum(t > 16 for t in frames), sum(t > 33 for t in frames), dropped))
    return 0


if __name__ == "__main__":
    sys.exit(main())
