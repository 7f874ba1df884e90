#!/usr/bin/env python3
"""CPU and peak memory of printing a big reply of many small values (a list
reply, as list APIs give), served by the sandbox, against jq, jp and Python
reading the same document from a file, in one run.

    big_reply.py [--sizes 5,50,120] [--rounds 3] <tarvo> [<baseline tarvo>]

For each size (MB) a reply is generated once; every command then runs in
turn (interleaved rounds); the medians of CPU seconds (user + sys) and of
peak RSS (getrusage of the child) are printed, with RSS as a multiple of the
reply's size and CPU as a ratio to jq (plain print) or jp (--query).
"""
import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
WITH_SANDBOX = os.path.join(HERE, "..", "..", "tests", "sandbox", "with_sandbox.py")
QUERY = "Instances[?Cpu > `4`].InstanceId"


def generate(path, size):
    rng = random.Random(size)
    with open(path, "w") as f:
        f.write('{"RequestId":"R","TotalCount":0,"Instances":[')
        n = 0
        while f.tell() < size:
            if n:
                f.write(",")
            n += 1
            f.write(json.dumps({"InstanceId": "i-%08d" % n, "Cpu": rng.choice([1, 2, 4, 8, 16]),
                                "Memory": rng.random() * 64, "Status": rng.choice(["Running", "Stopped"]),
                                "Tags": [{"Key": "team", "Value": "t%d" % (n % 7)}], "Eip": None,
                                "Spot": n % 3 == 0}, separators=(",", ":")))
        f.write("]}")


def one(argv, stdin=None):
    with tempfile.TemporaryFile() as out:
        src = open(stdin, "rb") if stdin else subprocess.DEVNULL
        proc = subprocess.Popen(argv, stdin=src, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        if stdin:
            src.close()
        if os.waitstatus_to_exitcode(status) != 0:
            raise SystemExit("%s: exit status %d" % (" ".join(argv), os.waitstatus_to_exitcode(status)))
        return {"cpu": usage.ru_utime + usage.ru_stime, "rss": usage.ru_maxrss * 1024, "bytes": out.tell()}


def inside(opts):
    call = ["gux", "DescribeInstances"]
    commands = []
    for label, b in (("A", opts.tarvo), ("B", opts.baseline)):
        if not b:
            continue
        commands += [
            ("%s plain" % label, [b, *call], None, "jq"),
            ("%s --query" % label, [b, *call, "--query", QUERY], None, "jp"),
            ("%s --output jsonl" % label, [b, *call, "--output", "jsonl"], None, "jq"),
            ("%s --output text" % label, [b, *call, "--output", "text"], None, "jq"),
            ("%s --output table" % label, [b, *call, "--output", "table"], None, "jq"),
            ("%s --output table --query" % label, [b, *call, "--output", "table", "--query",
                                                    "Instances[:1000].[InstanceId,Cpu]"], None, "jq"),
        ]
    commands += [
        ("jq", ["jq", "-S", "--tab", "."], "FILE", None),
        ("jp", ["jp", QUERY], "FILE", None),
        ("python", [sys.executable, "-c", "import json,sys; json.dump(json.load(sys.stdin), sys.stdout, "
                    "indent='\\t', sort_keys=True, ensure_ascii=False)"], "FILE", None),
    ]
    path = os.environ["BIG_REPLY_FILE"]
    size = os.path.getsize(path)
    results = {name: [] for name, *_ in commands}
    for _ in range(opts.rounds):
        for name, argv, stdin, _ in commands:
            results[name].append(one(argv, path if stdin else None))
    med = {name: {k: statistics.median(r[k] for r in rs) for k in ("cpu", "rss")} for name, rs in results.items()}
    print("reply %.1f MB, %d interleaved rounds, medians" % (size / 1e6, opts.rounds))
    print("%-30s %8s %9s %8s %10s" % ("command", "CPU s", "RSS MiB", "RSS/N", "CPU ratio"))
    for name, argv, stdin, versus in commands:
        m = med[name]
        ratio = ""
        if versus:
            pairs = [a["cpu"] / b["cpu"] for a, b in zip(results[name], results[versus]) if b["cpu"] > 0]
            ratio = "%.2fx %s" % (statistics.median(pairs), versus) if pairs else ""
        print("%-30s %8.2f %9.1f %8.2f %10s" % (name, m["cpu"], m["rss"] / 2**20, m["rss"] / size, ratio))
    return 0


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--sizes", default="5,50,120")
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    p.add_argument("tarvo")
    p.add_argument("baseline", nargs="?")
    opts = p.parse_args(argv[1:])
    opts.tarvo = os.path.abspath(opts.tarvo)
    opts.baseline = os.path.abspath(opts.baseline) if opts.baseline else None
    if opts.inside:
        return inside(opts)
    status = 0
    with tempfile.TemporaryDirectory() as work:
        for mb in (float(s) for s in opts.sizes.split(",")):
            path = os.path.join(work, "reply.json")
            generate(path, int(mb * 1e6))
            script = os.path.join(work, "script.json")
            with open(script, "w") as f:
                json.dump({"DescribeInstances": {"reply": "file", "path": path}}, f)
            env = dict(os.environ, BIG_REPLY_FILE=path)
            status |= subprocess.call([sys.executable, WITH_SANDBOX, "--temp-home", "--script", script,
                                       "--idle-timeout", "600", "--max-seconds", "3600", "--",
                                       sys.executable, os.path.abspath(__file__), "--inside", "--rounds",
                                       str(opts.rounds), *[b for b in (opts.tarvo, opts.baseline) if b]], env=env)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
