"""Writing a file whole or not at all, for the tools' Python scripts."""
import os
import sys


def write_whole_file(path, data, program):
    """Writes `data` to a temporary name beside `path` and moves it into
    place once complete; on failure removes it, says why on standard error
    as `program` and leaves `path` as it was. Returns the exit status, 0 or 1."""
    partial = "%s.%d.partial" % (path, os.getpid())
    try:
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        with open(partial, "wb") as f:
            f.write(data)
        os.replace(partial, path)
    except OSError as error:
        print("%s: %s: %s" % (program, error.filename or path, error.strerror), file=sys.stderr)
        if os.path.exists(partial):
            os.remove(partial)
        return 1
    return 0
