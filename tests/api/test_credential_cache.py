#!/usr/bin/env python3
"""Fetched credentials across runs, against the provider sandbox: the cache
in ~/.tarvo/cache/ (its modes, its reuse, a broken entry, a home that cannot
be written, concurrent runs), a wait that outlives short-lived credentials,
and a scan of everything a run leaves behind for the secrets and tokens it
saw.

usage: test_credential_cache.py <tarvo> [unittest options]
"""
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import run_api_cases  # noqa: E402

TARVO = None
ROLE = {"mode": "TolmRoleArn", "tolm_role_arn": "qrn:iam::1000000001:role/deployer", "role_session_name": "cache"}


class CredentialCache(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="tarvo-cache-test-")
        script = {"AssumeRole": "assume-role"}
        cls.sandbox = run_api_cases.Sandbox({"options": ["--strict-headers"], "script": script}, cls.work)
        short = os.path.join(cls.work, "short")
        os.makedirs(short)
        # Credentials that are due for refreshing a second after they come.
        cls.short = run_api_cases.Sandbox(
            {"options": ["--strict-headers"], "script": {"AssumeRole": {"reply": "assume-role", "seconds": 301}}},
            short)

    @classmethod
    def tearDownClass(cls):
        cls.sandbox.stop()
        cls.short.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="home-", dir=self.work)
        run_api_cases.write_profile(self.home, ROLE)
        self.sandbox.new_entries()
        self.short.new_entries()

    def run_tarvo(self, *args, sandbox=None, home=None, env=None):
        sandbox = sandbox or self.sandbox
        full = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home or self.home, "TZ": "UTC",
                "LANG": "C.UTF-8", "http_proxy": sandbox.info["SANDBOX_PROXY"],
                "https_proxy": sandbox.info["SANDBOX_PROXY"], "SSL_CERT_FILE": sandbox.info["SANDBOX_CA"],
                "TARVO_METADATA_ENDPOINT": "127.0.0.1:%s" % sandbox.info["SANDBOX_PORT"]}
        full.update(env or {})
        return subprocess.run([TARVO] + list(args), stdin=subprocess.DEVNULL, env=full, capture_output=True,
                              timeout=120)

    def actions(self, sandbox=None):
        return [e.get("action") for e in (sandbox or self.sandbox).new_entries()]

    def cache_files(self, home=None):
        folder = os.path.join(home or self.home, ".tarvo", "cache")
        return [os.path.join(folder, n) for n in sorted(os.listdir(folder))] if os.path.isdir(folder) else []

    def test_second_run_reuses_the_cache_with_private_modes(self):
        first = self.run_tarvo("sts", "GetCallerIdentity")
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertEqual(self.actions(), ["AssumeRole", "GetCallerIdentity"])
        files = self.cache_files()
        self.assertEqual(len(files), 1)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(files[0])).st_mode), 0o700)
        self.assertEqual(stat.S_IMODE(os.stat(files[0]).st_mode), 0o600)
        second = self.run_tarvo("sts", "GetCallerIdentity")
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertEqual(second.stdout, first.stdout)
        self.assertEqual(self.actions(), ["GetCallerIdentity"])

    def test_an_unreadable_entry_is_replaced(self):
        self.assertEqual(self.run_tarvo("sts", "GetCallerIdentity").returncode, 0)
        self.actions()
        [entry] = self.cache_files()
        for broken in ("", "{\"Key\": 1", "[]"):
            with open(entry, "w") as f:
                f.write(broken)
            run = self.run_tarvo("sts", "GetCallerIdentity")
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(self.actions(), ["AssumeRole", "GetCallerIdentity"], broken)
            with open(entry) as f:
                self.assertIsInstance(json.load(f), dict)

    def test_a_home_that_cannot_be_written_means_no_cache(self):
        # A file where the cache directory would be: no cache can be made,
        # whoever runs the test (root included).
        with open(os.path.join(self.home, ".tarvo", "cache"), "w") as f:
            f.write("not a directory")
        for _ in range(2):
            run = self.run_tarvo("sts", "GetCallerIdentity")
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(run.stderr, b"")
            self.assertEqual(self.actions(), ["AssumeRole", "GetCallerIdentity"])

    def test_static_credentials_are_never_cached(self):
        run_api_cases.write_profile(self.home + "/other", {})
        for env in ({}, {"TARVO_ACCESS_KEY_ID": "QBTESTKEYID", "TARVO_ACCESS_KEY_SECRET": "qbtestsecret"}):
            run = self.run_tarvo("sts", "GetCallerIdentity", home=self.home + "/other", env=env)
            self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.cache_files(self.home + "/other"), [])

    def test_concurrent_runs_never_see_a_torn_entry(self):
        results = []

        def one():
            results.append(self.run_tarvo("sts", "GetCallerIdentity"))
        threads = [threading.Thread(target=one) for _ in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for r in results:
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stderr, b"")
        [entry] = self.cache_files()
        with open(entry) as f:
            cached = json.load(f)
        self.assertTrue(cached["AccessKeyId"].startswith("STS."))
        self.assertEqual(os.listdir(os.path.dirname(entry)), [os.path.basename(entry)])

    def test_a_wait_refreshes_credentials_that_come_due(self):
        run = self.run_tarvo("gux", "DescribeInstanceAttribute", "--InstanceId", "i-001", "--wait-until",
                             "Status=='Running'", "--wait-interval", "1.2", "--query", "Status", sandbox=self.short)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, b'"Running"\n')
        acts = self.actions(self.short)
        self.assertEqual(acts.count("DescribeInstanceAttribute"), 3, acts)
        # A poll that found the last credentials due fetched new ones.
        self.assertGreaterEqual(acts.count("AssumeRole"), 2, acts)

    def test_no_secret_or_token_outside_the_cache(self):
        run = self.run_tarvo("sts", "GetCallerIdentity", "--debug")
        self.assertEqual(run.returncode, 0, run.stderr)
        [entry] = self.cache_files()
        with open(entry) as f:
            cached = json.load(f)
        secrets = [cached["AccessKeySecret"], cached["SecurityToken"], "qbtestsecret"]
        problems = run_api_cases.check_leaks(secrets, run.stdout, run.stderr)
        self.assertEqual(problems, [])
        for folder, _, names in os.walk(self.home):
            for name in names:
                path = os.path.join(folder, name)
                if path in (entry, os.path.join(self.home, ".tarvo", "config.json")):
                    continue
                with open(path, "rb") as f:
                    data = f.read()
                for s in secrets:
                    self.assertNotIn(s.encode(), data, path)


if __name__ == "__main__":
    TARVO = sys.argv.pop(1)
    unittest.main()
