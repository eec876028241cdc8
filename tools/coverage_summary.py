#!/usr/bin/env python3
"""Sums llvm-cov's per-file summaries (llvm-cov export -summary-only) into
lines and branches covered per folder of the decoder, the skin code, the
platform layer (the PE and .res readers, the PE writer), skinkit and
skintool, and prints one table per profile.

    coverage_summary.py SOURCE_DIR LABEL:EXPORT.json [LABEL:EXPORT.json ...]
"""
import json
import os
import sys

# A file counts for the folder it lies in directly.
FOLDERS = ["png/", "png/inflate/", "skin/", "platform/", "tools/skinkit/", "tools/skintool/"]


def folder_totals(source_dir, export_path):
    with open(export_path) as f:
        export = json.load(f)
    totals = {folder: [0, 0, 0, 0] for folder in FOLDERS}
    for entry in export["data"][0]["files"]:
        path = os.path.relpath(entry["filename"], source_dir)
        folder = os.path.dirname(path) + "/"
        if folder not in totals:
            continue
        lines, branches = entry["summary"]["lines"], entry["summary"]["branches"]
        t = totals[folder]
        t[0] += lines["covered"]
        t[1] += lines["count"]
        t[2] += branches["covered"]
        t[3] += branches["count"]
    return totals


def percent(covered, count):
    return "%6.1f %%" % (100.0 * covered / count) if count else "     -  "


def main():
    source_dir = os.path.realpath(sys.argv[1])
    for argument in sys.argv[2:]:
        label, export_path = argument.rsplit(":", 1)
        print("%s:" % label)
        print("  %-16s %8s %15s %8s %15s" % ("folder", "lines", "", "branches", ""))
        for folder, (lc, ln, bc, bn) in folder_totals(source_dir, export_path).items():
            print("  %-16s %s %7d / %-6d %s %7d / %-6d" % (folder, percent(lc, ln), lc, ln,
                                                          percent(bc, bn), bc, bn))


if __name__ == "__main__":
    main()
