#!/usr/bin/env python3
"""Writes a zip whose bytes depend only on the files' contents and names:
the members in the order given, each dated at one fixed time, with fixed
permissions and no extra fields, deflated at level 9.

    release_zip.py OUT.zip FOLDER EPOCH NAME=PATH ...

Each member is FOLDER/NAME in the zip, read from PATH. EPOCH, seconds since
1970 (the commit's time), dates every member, in UTC. The zip is written
beside OUT.zip under a temporary name and moved into place once complete.
"""
import io
import sys
import time
import zipfile

from whole_file import write_whole_file


def main(argv):
    if len(argv) < 5 or not argv[3].isdigit() or any("=" not in m for m in argv[4:]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    output, folder, epoch = argv[1], argv[2], int(argv[3])
    # The zip format's dates start in 1980.
    stamp = max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))
    members = [m.split("=", 1) for m in argv[4:]]
    try:
        contents = []
        for name, path in members:
            with open(path, "rb") as f:
                contents.append((name, f.read()))
    except OSError as error:
        print("release_zip: %s: %s" % (error.filename, error.strerror), file=sys.stderr)
        return 1
    zipped = io.BytesIO()
    with zipfile.ZipFile(zipped, "w") as archive:
        for name, data in contents:
            info = zipfile.ZipInfo(folder + "/" + name, date_time=stamp)
            info.create_system = 3  # Unix, so that the permissions below are read
            info.external_attr = 0o644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data, compresslevel=9)
    return write_whole_file(output, zipped.getvalue(), "release_zip")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
