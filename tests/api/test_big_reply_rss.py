#!/usr/bin/env python3
"""Peak memory of printing a big reply: a child prints a 120 MB list reply
of many small values from the provider sandbox, and its peak resident set
(getrusage) must stay within 1.5 times the reply plus 8 MiB, both printed
plainly and searched with --query. The printed text is checked too.

usage: test_big_reply_rss.py <tarvo> [unittest options]
"""
import hashlib
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import run_api_cases  # noqa: E402

TARVO = None
SIZE = 120 * 1000 * 1000
MIB = 1 << 20


def generate(path, size):
    """A DescribeInstances reply of small items; returns the items' count."""
    rng = random.Random(120)
    n = 0
    with open(path, "w") as f:
        f.write('{"RequestId":"R","TotalCount":0,"Instances":[')
        while f.tell() < size:
            if n:
                f.write(",")
            n += 1
            f.write(json.dumps({"InstanceId": "i-%08d" % n, "Cpu": rng.choice([1, 2, 4, 8, 16]),
                                "Status": rng.choice(["Running", "Stopped"]),
                                "Tags": [{"Key": "team", "Value": "t%d" % (n % 7)}], "Eip": None,
                                "Spot": n % 3 == 0}, separators=(",", ":")))
        f.write("]}")
    return n


class BigReply(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="tarvo-big-reply-")
        cls.reply = os.path.join(cls.work, "reply.json")
        cls.items = generate(cls.reply, SIZE)
        cls.size = os.path.getsize(cls.reply)
        script = {"DescribeInstances": {"reply": "file", "path": cls.reply}}
        cls.sandbox = run_api_cases.Sandbox({"options": [], "script": script}, cls.work)
        cls.home = os.path.join(cls.work, "home")
        os.makedirs(cls.home)
        run_api_cases.write_profile(cls.home, {})

    @classmethod
    def tearDownClass(cls):
        cls.sandbox.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def run_tarvo(self, *args):
        """Runs tarvo; returns its exit status, peak RSS in bytes, and the
        size and SHA-256 of what it printed."""
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "LANG": "C.UTF-8",
               "http_proxy": self.sandbox.info["SANDBOX_PROXY"], "https_proxy": self.sandbox.info["SANDBOX_PROXY"],
               "SSL_CERT_FILE": self.sandbox.info["SANDBOX_CA"]}
        with tempfile.TemporaryFile(dir=self.work) as out:
            proc = subprocess.Popen([TARVO, "gux", "DescribeInstances", *args], stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=subprocess.DEVNULL, env=env)
            _, status, usage = os.wait4(proc.pid, 0)
            proc.returncode = os.waitstatus_to_exitcode(status)
            out.seek(0)
            digest = hashlib.sha256()
            size = 0
            for block in iter(lambda: out.read(1 << 20), b""):
                digest.update(block)
                size += len(block)
        return os.waitstatus_to_exitcode(status), usage.ru_maxrss * 1024, size, digest.hexdigest()

    def check_rss(self, rss):
        limit = 1.5 * self.size + 8 * MIB
        self.assertLessEqual(rss, limit, "peak RSS %.1f MiB for a reply of %.1f MiB (limit %.1f MiB)"
                             % (rss / MIB, self.size / MIB, limit / MIB))

    def test_plain_print(self):
        status, rss, size, _ = self.run_tarvo()
        self.assertEqual(status, 0)
        # Every item printed: tabs and sorted keys make the text longer.
        self.assertGreater(size, self.size)
        self.check_rss(rss)

    def test_query(self):
        status, rss, _, digest = self.run_tarvo("--query", "Instances[?Cpu > `8`].InstanceId | length(@)")
        self.assertEqual(status, 0)
        with open(self.reply) as f:
            want = sum(1 for item in json.load(f)["Instances"] if item["Cpu"] > 8)
        self.assertEqual(digest, hashlib.sha256(b"%d\n" % want).hexdigest())
        self.check_rss(rss)


if __name__ == "__main__":
    TARVO = sys.argv.pop(1)
    unittest.main()
