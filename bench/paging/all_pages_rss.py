#!/usr/bin/env python3
"""Peak memory of --all-pages: 100 pages of 1,000 instances from the sandbox,
merged and printed. Goal: peak RSS at most 3 x the merged reply's size (as
printed) plus a constant, taken as the RSS of a one-page call.

    all_pages_rss.py <tarvo>
"""
import json
import os
import resource
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
WITH_SANDBOX = os.path.join(HERE, "..", "..", "tests", "sandbox", "with_sandbox.py")


def inside(tarvo):
    def run(*args):
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        with tempfile.TemporaryFile() as out:
            subprocess.run([tarvo, "gux", "DescribeInstances", "--PageSize", "1000", *args], stdout=out, check=True)
            size = out.tell()
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        # ru_maxrss of children is the largest of any child so far: run the small call first.
        return size, max(peak, before) * 1024
    one_size, one_rss = run("--PageNumber", "100")
    all_size, all_rss = run("--all-pages")
    ratio = (all_rss - one_rss) / all_size
    print("one page: %d bytes printed, peak RSS %.1f MiB" % (one_size, one_rss / 2**20))
    print("100 pages: %d bytes printed, peak RSS %.1f MiB" % (all_size, all_rss / 2**20))
    print("peak RSS beyond one page / merged reply size: %.2f (goal <= 3)" % ratio)
    return 0 if ratio <= 3 else 1


def main(argv):
    if len(argv) == 3 and argv[1] == "--inside":
        return inside(argv[2])
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    script = tempfile.NamedTemporaryFile("w", suffix=".json", delete=False)
    json.dump({"DescribeInstances": {"reply": "instances", "count": 100000, "max_page_size": 1000}}, script)
    script.close()
    try:
        return subprocess.call([sys.executable, WITH_SANDBOX, "--temp-home", "--script", script.name, "--",
                                sys.executable, os.path.abspath(__file__), "--inside", os.path.abspath(argv[1])])
    finally:
        os.unlink(script.name)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
