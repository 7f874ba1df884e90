#!/usr/bin/env python3
"""Time of --all-pages against a sandbox with an injected round-trip time:
100 pages of 100 instances (PageNumber), 100 pages of NextToken and of
Marker, each printed, against a second build of tarvo in the same run.

    rtt_pages.py [--rtt SECONDS] [--rounds N] <tarvo> [<baseline tarvo>]

The two builds run in turn (A B A B ...) for N rounds (3); the medians of
wall time and of peak RSS (getrusage of the child) are printed, with the
median of the pairwise ratios A/B and the number of TCP connections each
run opened, read from the sandbox's request log.
"""
import argparse
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WITH_SANDBOX = os.path.join(HERE, "..", "..", "tests", "sandbox", "with_sandbox.py")

SCRIPT = {
    "DescribeInstances": {"reply": "instances", "count": 10000, "max_page_size": 100},
    "ListUsers": {"reply": "users"},
    "ListBuckets": {"reply": "buckets"},
}

# name, arguments after the program name, pages
RUNS = [
    ("PageNumber, 100 x 100", ["gux", "DescribeInstances", "--PageSize", "100", "--all-pages"], 100),
    ("NextToken, 12 x 10", ["iam", "ListUsers", "--MaxResults", "10", "--all-pages"], 12),
    ("Marker, 75 x 1", ["qos", "ListBuckets", "--MaxKeys", "1", "--all-pages"], 75),
]


def connections(log, offset):
    with open(log, "rb") as f:
        f.seek(offset)
        data = f.read()
    ids = {json.loads(line).get("conn") for line in data.splitlines() if line.strip()}
    ids.discard(None)
    return len(ids), offset + len(data)


def one(tarvo, args, log, offset):
    # ru_maxrss of RUSAGE_CHILDREN is the largest child so far: wait4 gives this child's own.
    start = time.monotonic()
    with tempfile.TemporaryFile() as out:
        proc = subprocess.Popen([tarvo, *args], stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        size = out.tell()
    wall = time.monotonic() - start
    if proc.returncode != 0:
        raise SystemExit("%s %s: exit status %d" % (tarvo, " ".join(args), proc.returncode))
    conns, offset = connections(log, offset)
    return {"wall": wall, "rss": usage.ru_maxrss * 1024, "conns": conns, "bytes": size}, offset


def inside(opts):
    log = os.environ["SANDBOX_LOG"]
    builds = [b for b in (opts.tarvo, opts.baseline) if b]
    offset = 0
    print("round-trip time %g s, %d interleaved rounds, medians" % (opts.rtt, opts.rounds))
    for name, args, pages in RUNS:
        results = {b: [] for b in builds}
        for _ in range(opts.rounds):
            for b in builds:
                r, offset = one(b, args, log, offset)
                results[b].append(r)
        print("%s (%d pages):" % (name, pages))
        for label, b in zip(("A", "B"), builds):
            rs = results[b]
            print("  %s %s: wall %.2f s, peak RSS %.1f MiB, %d connections, %d bytes" % (
                label, b, statistics.median(r["wall"] for r in rs), statistics.median(r["rss"] for r in rs) / 2**20,
                statistics.median(r["conns"] for r in rs), rs[0]["bytes"]))
        if len(builds) == 2:
            ratios = [a["wall"] / b["wall"] for a, b in zip(results[builds[0]], results[builds[1]])]
            print("  A/B wall: median %.3f (min %.3f, max %.3f)" % (statistics.median(ratios), min(ratios), max(ratios)))
    return 0


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--rtt", type=float, default=0.05)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    p.add_argument("tarvo")
    p.add_argument("baseline", nargs="?")
    opts = p.parse_args(argv[1:])
    opts.tarvo = os.path.abspath(opts.tarvo)
    opts.baseline = os.path.abspath(opts.baseline) if opts.baseline else None
    if opts.inside:
        return inside(opts)
    script = tempfile.NamedTemporaryFile("w", suffix=".json", delete=False)
    json.dump(SCRIPT, script)
    script.close()
    try:
        return subprocess.call([sys.executable, WITH_SANDBOX, "--temp-home", "--script", script.name,
                                "--rtt", str(opts.rtt), "--idle-timeout", "120", "--max-seconds", "3600", "--",
                                sys.executable, os.path.abspath(__file__), "--inside", "--rtt", str(opts.rtt),
                                "--rounds", str(opts.rounds), *[b for b in (opts.tarvo, opts.baseline) if b]])
    finally:
        os.unlink(script.name)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
