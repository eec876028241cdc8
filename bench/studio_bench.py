#!/usr/bin/python3
"""Times the skin studio page in headless Chromium (Debian's chromium and
chromedriver): from load to the first composed note, a redraw at 4x zoom
(the note and its labelled layout, what dragging repeats), and a full
edit cycle (pack the folder, compose it, check it, redraw), which is what
a drag costs once the page repacks on every move.

    bench/studio_bench.py [build/studio/skin-studio.html] [ROUNDS]
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "studio"))
from page_test import start_browser  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

TIME_SCRIPT = """
const [rounds, withEdit] = arguments;
const s = window.studio, state = s.state;
state.zoom = 4;
const times = [];
for (let i = 0; i < rounds; ++i) {
  const start = performance.now();
  if (withEdit) {
    const packed = s.core.pack(state.files, s.template, 'brevane.dll');
    state.preview = s.core.preview(packed.dll, 'skin.dll', {scale: 1});
    state.findings = s.core.check(packed.dll, 'skin.dll').findings;
  }
  s.render();
  // getImageData waits for the canvas work to be done, so the time is the
  // drawing's, not only the queuing of it.
  document.getElementById('overlay').getContext('2d').getImageData(0, 0, 1, 1);
  times.push(performance.now() - start);
}
return times;
"""


def main():
    page = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/studio/skin-studio.html")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    driver = start_browser()
    try:
        first = []
        for _ in range(5):
            driver.get("file://" + page)
            WebDriverWait(driver, 20).until(lambda d: d.execute_script("return document.body.dataset.ready"))
            first.append(driver.execute_script("return window.studio.timings.firstNote"))
        redraw = driver.execute_script(TIME_SCRIPT, rounds, False)
        edit = driver.execute_script(TIME_SCRIPT, rounds, True)
    finally:
        driver.quit()
    print("page: %d bytes" % os.path.getsize(page))
    print("load to first note: median %.1f ms (of %d loads, %s)" %
          (statistics.median(first), len(first), ", ".join("%.0f" % t for t in first)))
    print("redraw at 4x: median %.2f ms, max %.2f ms (%d rounds)" % (statistics.median(redraw), max(redraw), rounds))
    print("edit cycle at 4x (pack, preview, check, redraw): median %.2f ms, max %.2f ms" %
          (statistics.median(edit), max(edit)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
