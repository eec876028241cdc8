#!/usr/bin/env python3
"""Makes skin-studio.html: one file holding the page's HTML, its styles and
scripts, the text of the core's worker (its scripts joined, in a script
element that does not run, for the page to start from a blob: URL), the
studio's wasm module, the built-in template brevane.dll and the built-in
emoticon library, as base64, so that it opens from disk with no request of
any kind.

    make_page.py --html PAGE.html --css A.css --js A.js ... --worker-js W.js ... \
                 --wasm studio_core.wasm --template brevane.dll --emoticons smileys.dll -o OUT.html
"""
import argparse
import base64
import os
import sys


def inline_asset(name, path):
    with open(path, "rb") as f:
        data = base64.b64encode(f.read()).decode("ascii")
    return '<script type="application/base64" id="%s">%s</script>' % (name, data)


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--html", required=True)
    parser.add_argument("--css", action="append", default=[])
    parser.add_argument("--js", action="append", default=[])
    parser.add_argument("--worker-js", action="append", default=[])
    parser.add_argument("--wasm", required=True)
    parser.add_argument("--template", required=True)
    parser.add_argument("--emoticons", required=True)
    parser.add_argument("-o", dest="output", required=True)
    args = parser.parse_args()

    for path in [args.html, args.wasm, args.template, args.emoticons] + args.css + args.js + args.worker_js:
        if not os.path.isfile(path):
            print("make_page: cannot read %s" % path, file=sys.stderr)
            return 1
    page = read_text(args.html)
    styles = "\n".join("<style>\n%s</style>" % read_text(p) for p in args.css)
    # A script's text may not hold "</script"; ours never do, and a check
    # keeps it so.
    texts = {}
    for path in args.js + args.worker_js:
        texts[path] = read_text(path)
        if "</script" in texts[path].lower():
            print("make_page: %s holds </script" % path, file=sys.stderr)
            return 1
    scripts = ["<script>\n%s</script>" % texts[path] for path in args.js]
    worker = "\n".join(texts[path] for path in args.worker_js)
    assets = "\n".join([inline_asset("studio-wasm", args.wasm), inline_asset("studio-template", args.template),
                        inline_asset("studio-emoticons", args.emoticons),
                        '<script type="text/plain" id="studio-worker-source">\n%s</script>' % worker])
    for marker in ("<!-- styles -->", "<!-- assets -->", "<!-- scripts -->"):
        if page.count(marker) != 1:
            print("make_page: %s needs one %s" % (args.html, marker), file=sys.stderr)
            return 1
    page = (page.replace("<!-- styles -->", styles).replace("<!-- assets -->", assets)
            .replace("<!-- scripts -->", "\n".join(scripts)))

    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    partial = args.output + ".partial"
    try:
        with open(partial, "w", encoding="utf-8") as f:
            f.write(page)
        os.replace(partial, args.output)
    except OSError as error:
        if os.path.exists(partial):
            os.remove(partial)
        print("make_page: cannot write %s: %s" % (args.output, error), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
