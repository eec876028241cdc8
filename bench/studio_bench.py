#!/usr/bin/python3
"""Times the skin studio page in headless Chromium (Debian's chromium and
chromedriver): from load to the first composed note, a redraw at 4x zoom
(the note and its labelled layout), and a drag step at 4x zoom: what the
page does for each pointer move of a drag (skin.ini written and read
again, the folder composed and packed, whose findings are the checks,
and the whole page drawn again).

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
    // The text area back and forth by a pixel, as a drag moves it.
    const r = StudioState.rectOf(state, 'text area'), d = i % 2 ? -1 : 1;
    StudioState.setRect(state, s.core, s.template, 'text area',
                        {left: r.left + d, top: r.top, right: r.right + d, bottom: r.bottom}, false);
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
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 200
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
    edit.sort()
    print("drag step at 4x (skin.ini, compose, pack and check, redraw): median %.2f ms, 95th %.2f ms, max %.2f ms;"
          " %d of %d over 16 ms" % (statistics.median(edit), edit[int(len(edit) * 0.95)], edit[-1],
                                    sum(t > 16 for t in edit), len(edit)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
