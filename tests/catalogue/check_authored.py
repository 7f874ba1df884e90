#!/usr/bin/env python3
"""Checks that the shipped catalogue is exactly what its authoring script writes.

Usage: check_authored.py AUTHOR_CATALOGUE_PY API_META_DIR

A hand edit of a file under api-meta would be lost the next time the script runs;
edit the data in tools/ and run tools/author_catalogue.py instead.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from check_generator import same_tree  # noqa: E402


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: check_authored.py AUTHOR_CATALOGUE_PY API_META_DIR\n")
        return 2
    with tempfile.TemporaryDirectory(prefix="tarvo-authored-") as out:
        subprocess.run([sys.executable, argv[1], out], check=True, stdout=subprocess.DEVNULL)
        if not same_tree(out, argv[2]):
            print("%s differs from what %s writes; run the script and commit its output"
                  % (argv[2], argv[1]))
            return 1
    print("%s is what the authoring script writes" % argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
