#!/usr/bin/env python3
"""Peak memory of --all-pages: 100 pages of 1,000 instances from the sandbox,
merged and printed in every form, measured per child with getrusage.

    all_pages_rss.py <tarvo> [<baseline tarvo>]

Prints, for each command, the peak RSS, that RSS as a multiple of the merged
reply (its compact JSON size), and the two goals: at most 1.5 x the merged
reply + 8 MiB where a query or a table needs the merged reply whole, at
most 2 x the largest page + 8 MiB where items can be printed as they come.
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
WITH_SANDBOX = os.path.join(HERE, "..", "..", "tests", "sandbox", "with_sandbox.py")
MIB = 2 ** 20
QUERY = "Instances[?Cpu > `2`].{Id: InstanceId, Zone: ZoneId}"


def run(argv):
    with tempfile.TemporaryFile() as out:
        proc = subprocess.Popen(argv, stdout=out, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            raise SystemExit("%s: exit status %d" % (" ".join(argv), proc.returncode))
        return out.tell(), usage.ru_maxrss * 1024


def inside(binaries):
    call = ["gux", "DescribeInstances", "--PageSize", "1000"]
    page, _ = run([binaries[0], *call, "--PageNumber", "1", "--output", "jsonl"])
    merged, _ = run([binaries[0], *call, "--all-pages", "--output", "jsonl"])
    whole = 1.5 * merged + 8 * MIB
    streamed = 2 * page + 8 * MIB
    print("largest page %.2f MB, merged reply %.2f MB (compact JSON)" % (page / 1e6, merged / 1e6))
    print("goals: whole %.1f MiB (1.5 x merged + 8 MiB), streamed %.1f MiB (2 x page + 8 MiB)"
          % (whole / MIB, streamed / MIB))
    print("%-36s %9s %9s %s" % ("command", "RSS MiB", "x merged", "goal"))
    modes = [("plain", [], streamed), ("--output text", ["--output", "text"], streamed),
             ("--output jsonl", ["--output", "jsonl"], streamed), ("--query", ["--query", QUERY], whole),
             ("--output table", ["--output", "table"], whole),
             ("--output table --query", ["--output", "table", "--query", QUERY], whole)]
    for label, b in zip("AB", binaries):
        for name, args, goal in modes:
            _, rss = run([b, *call, "--all-pages", *args])
            print("%-36s %9.1f %9.2f %s" % ("%s %s" % (label, name), rss / MIB, rss / merged,
                                            "met" if rss <= goal else "over by %.1f MiB" % ((rss - goal) / MIB)))
    return 0


def main(argv):
    if len(argv) >= 3 and argv[1] == "--inside":
        return inside(argv[2:])
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    script = tempfile.NamedTemporaryFile("w", suffix=".json", delete=False)
    json.dump({"DescribeInstances": {"reply": "instances", "count": 100000, "max_page_size": 1000}}, script)
    script.close()
    try:
        return subprocess.call([sys.executable, WITH_SANDBOX, "--temp-home", "--script", script.name,
                                "--idle-timeout", "600", "--max-seconds", "3600", "--",
                                sys.executable, os.path.abspath(__file__), "--inside",
                                *[os.path.abspath(b) for b in argv[1:]]])
    finally:
        os.unlink(script.name)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
