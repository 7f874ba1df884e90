#!/usr/bin/env python3
"""Hostile inputs and broken servers, end to end against the built tarvo.

Each run must end in its usual output, or in one clear error line and a
non-zero status: no crash, no hang, no half-written file, no secret shown.

    test_faults.py <tarvo> [unittest options, e.g. a class name: Inputs]

Inputs:  a huge argument, 100,000 flags, 20,000 "help" words, bytes that
         are not UTF-8 in arguments, flag names, config.json, legacy INI files.
Files:   a configuration directory that is a regular file, rc files that
         cannot be read or written for auto-completion.
Server:  replies through tests/sandbox that break off, never end, are 50 MB
         large or inflate a thousandfold, and a reply that stalls until the
         user presses Ctrl-C (SIGINT).
Handshake: a proxy tunnel in which the TLS handshake is never answered.
"""
import json
import os
import pty
import re
import resource
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SANDBOX = os.path.join(HERE, "..", "sandbox", "sandbox.py")
TARVO = None
KEY_ID = "QBTESTKEYID"
SECRET = "qbtestsecret"
# The kernel refuses a single argument or variable of 32 pages or more.
MAX_ARG = 32 * 4096 - 1
DUMP_HEAD = b"Skip invoke in dry-run mode, request is:\n" + b"-" * 36 + b"\n"


def config_text(**profile):
    fields = {"name": "default", "region": "qb-north-1", "access_key_id": KEY_ID,
              "access_key_secret": SECRET, "language": "en", "protocol": "https"}
    fields.update(profile)
    return json.dumps({"current": "default", "profiles": [fields], "meta_path": ""}, indent="\t")


def larger_stack():
    # Room for 100,000 arguments: the kernel allows a quarter of the stack.
    resource.setrlimit(resource.RLIMIT_STACK, (256 << 20, resource.RLIM_INFINITY))


def limit_file_size(size):
    def apply():
        # Ignored, the signal would end the process before write() can fail.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return apply


def limit_address_space(size):
    # AddressSanitizer reserves terabytes of address space up front.
    with open(TARVO, "rb") as f:
        if b"__asan_init" in f.read():
            return None

    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (size, size))
    return apply


def query_of(dump):
    """The decoded query parameters of a dry-run dump's request line."""
    line = dump[len(DUMP_HEAD):].split(b"\r\n", 1)[0]
    target = line.split(b" ")[1]
    params = {}
    for pair in target.split(b"?", 1)[1].split(b"&"):
        name, _, value = pair.partition(b"=")
        params[unescape(name)] = unescape(value)
    return params


def unescape(b):
    return re.sub(rb"%([0-9A-F]{2})", lambda m: bytes([int(m.group(1), 16)]), b)


class Home(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tarvo-faults-")
        self.home = os.path.join(self.root, "home")
        self.tmp = os.path.join(self.root, "tmp")
        os.makedirs(self.home)
        os.makedirs(self.tmp)
        self.config = os.path.join(self.home, ".tarvo", "config.json")

    def tearDown(self):
        for dirpath, dirnames, _ in os.walk(self.root):
            for d in dirnames:
                os.chmod(os.path.join(dirpath, d), 0o755)
        shutil.rmtree(self.root, ignore_errors=True)

    def env(self, **extra):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "USERPROFILE": self.home,
               "TMPDIR": self.tmp, "TZ": "UTC", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(extra)
        return env

    def write(self, path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data.encode("utf-8") if isinstance(data, str) else data)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def tarvo(self, args, env=None, preexec=None, timeout=120, stdin=b""):
        return subprocess.run([TARVO] + args, input=stdin, env=env or self.env(), cwd=self.root,
                              capture_output=True, timeout=timeout, preexec_fn=preexec)

    def assertOneErrorLine(self, proc, text, status=1, end=b"\n"):
        """Nothing on standard output, exactly "ERROR: <text>" on standard error."""
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr),
                         (status, b"", b"ERROR: " + text + end))

    def assertNoSecret(self, proc):
        self.assertNotIn(SECRET.encode(), proc.stdout + proc.stderr)


class Inputs(Home):
    def setUp(self):
        super().setUp()
        self.write(self.config, config_text())

    def test_largest_argument_is_sent_whole(self):
        value = b"v" * (MAX_ARG - len("--Huge="))
        proc = self.tarvo(["gux", "DescribeRegions", b"--Huge=" + value, "--dryrun"])
        self.assertEqual((proc.returncode, proc.stderr), (0, b""))
        self.assertTrue(proc.stdout.startswith(DUMP_HEAD), proc.stdout[:200])
        self.assertEqual(query_of(proc.stdout)[b"Huge"], value)
        self.assertNoSecret(proc)

    def test_a_megabyte_of_arguments(self):
        # 1 MB cannot be one argument (see MAX_ARG): eight values of 128 KiB.
        values = {b"P%d" % i: bytes([0x41 + i]) * (MAX_ARG - 8) for i in range(8)}
        args = ["gux", "DescribeRegions", "--dryrun"]
        for name, value in values.items():
            args += [b"--" + name, value]
        proc = self.tarvo(args)
        self.assertEqual((proc.returncode, proc.stderr), (0, b""))
        params = query_of(proc.stdout)
        for name, value in values.items():
            self.assertEqual(params[name], value)

    def test_a_megabyte_of_completion_line(self):
        word = b"x" * (MAX_ARG - len("COMP_LINE=tarvo "))
        env = self.env(COMP_LINE="tarvo " + word.decode(), COMP_POINT=str(len(word) + 6))
        proc = self.tarvo([], env=env)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"", b""))

    def test_hundred_thousand_flags_all_sent(self):
        n = 100000
        args = ["gux", "DescribeRegions", "--dryrun"] + ["--F%06d=v%d" % (i, i) for i in range(n)]
        proc = self.tarvo(args, preexec=larger_stack, timeout=300)
        self.assertEqual((proc.returncode, proc.stderr), (0, b""))
        params = query_of(proc.stdout)
        self.assertEqual(len([k for k in params if k.startswith(b"F")]), n)
        self.assertEqual(params[b"F099999"], b"v99999")

    def test_hundred_thousand_flags_with_one_repeated(self):
        args = ["gux", "DescribeRegions"] + ["--F%d" % i for i in range(100000)] + ["--F5"]
        proc = self.tarvo(args, preexec=larger_stack, timeout=300)
        self.assertOneErrorLine(proc, b"parse failed flag duplicated --F5")

    def test_twenty_thousand_help_words_print_what_two_do(self):
        # Each help word restarts the reading on what is left: fine when that
        # is a view, gigabytes when every restart keeps a copy.
        n = 20000
        for words, tail in (([], ["gux"]), (["configure"], []), (["configure"], ["list"])):
            with self.subTest(words=words, tail=tail):
                want = self.tarvo(words + ["help"] * 2 + tail)
                self.assertEqual((want.returncode, want.stderr), (0, b""))
                self.assertTrue(want.stdout)
                got = self.tarvo(words + ["help"] * n + tail, preexec=limit_address_space(1 << 30))
                self.assertEqual((got.returncode, got.stdout, got.stderr), (0, want.stdout, b""))

    def test_letters_are_mapped_with_no_locale_installed(self):
        # An empty directory mounted over the system's locales, in a private
        # mount namespace: letter case must not depend on them.
        empty = os.path.join(self.root, "no-locales")
        os.makedirs(empty)
        hide = ["unshare", "--mount", "--map-root-user", "sh", "-c",
                'mount --bind "$0" /usr/lib/locale && exec "$@"', empty]
        try:
            probe = subprocess.run(hide + ["ls", "-A", "/usr/lib/locale"], capture_output=True, timeout=60)
        except OSError as e:
            self.skipTest("no unshare: %s" % e)
        if probe.returncode != 0 or probe.stdout:
            self.skipTest("cannot hide the locales: %r" % probe.stderr)
        env = self.env(LANG="C", LC_ALL="C")
        cases = [
            # (args, extra environment, status, stdout, stderr)
            (["\u00c4BC\u0394"], {}, 2, b"",
             "ERROR: '\u00e4bc\u03b4' is not a valid command or product. See `tarvo --help`.\n".encode()),
            # The Kelvin sign lowers to an ASCII k.
            ([], {"COMP_LINE": "tarvo Q\u212a", "COMP_POINT": "10"}, 0, b"qke\n", b""),
        ]
        for args, extra, status, stdout, stderr in cases:
            with self.subTest(args=args, env=extra):
                proc = subprocess.run(hide + [TARVO] + args, env=dict(env, **extra), cwd=self.root,
                                      capture_output=True, timeout=60)
                self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (status, stdout, stderr))

    def test_bytes_that_are_not_utf8_in_flag_names_and_values(self):
        proc = self.tarvo(["gux", "DescribeRegions", b"--N\xff\xfe=\xc3\x28\xe4\xb8", b"--\xc0=x", "--dryrun"])
        self.assertEqual((proc.returncode, proc.stderr), (0, b""))
        params = query_of(proc.stdout)
        self.assertEqual(params[b"N\xff\xfe"], b"\xc3\x28\xe4\xb8")
        self.assertEqual(params[b"\xc0"], b"x")

    def test_bytes_that_are_not_utf8_in_words(self):
        cases = [
            # (args, status, stdout, stderr)
            ([b"\xff\xfe"], 2, b"", b"ERROR: '\xff\xfe' is not a valid command or product. See `tarvo --help`.\n"),
            (["gux", b"Describe\xffRegions"], 2, b"",
             re.compile(rb"\d{4}/\d\d/\d\d \d\d:\d\d:\d\d Error reading file: open api-meta/gux/Describe\xffRegions"
                        rb"\.json: file does not exist\n"
                        rb"ERROR: 'Describe\xffRegions' is not a valid api\. See `tarvo --help gux`\.\n")),
            ([b"-\xff"], 1, b"", b"ERROR: unknown flag -\xc3\xbf\n"),
            ([b"-\xc3\xa9"], 1, b"", b"ERROR: not support flag form -\xc3\xa9\n"),
            (["configure", b"\xe4\xb8"], 2, b"", b"ERROR: '\xe4\xb8' is not a vaild command\n"),
        ]
        for args, status, stdout, stderr in cases:
            with self.subTest(args=args):
                proc = self.tarvo(args)
                self.assertEqual(proc.returncode, status)
                if isinstance(stderr, bytes):
                    self.assertEqual(proc.stderr, stderr)
                else:
                    self.assertRegex(proc.stderr, stderr)
                if status != 2:
                    self.assertEqual(proc.stdout, stdout)

    def test_bytes_that_are_not_utf8_in_config_values(self):
        # Each invalid byte reads as U+FFFD, which is what is sent and signed.
        self.write(self.config, config_text(region="REGION").encode().replace(b"REGION", b"qb\xff\xfe"))
        proc = self.tarvo(["gux", "DescribeRegions", "--dryrun"])
        self.assertEqual((proc.returncode, proc.stderr), (0, b""))
        self.assertEqual(query_of(proc.stdout)[b"Region"], b"qb" + "\ufffd\ufffd".encode())
        self.assertNoSecret(proc)

    def test_bytes_that_are_not_utf8_in_legacy_ini_files(self):
        os.remove(self.config)
        self.write(os.path.join(self.home, ".tarvocli", "credentials"),
                   b"[default]\ntarvo_access_key_id = AK\xff\ntarvo_access_key_secret = S\xe4\xb8\n")
        self.write(os.path.join(self.home, ".tarvocli", "configure"), b"[default]\nregion = r\xc0\n")
        proc = self.tarvo(["version"])
        self.assertEqual((proc.returncode, proc.stderr), (0, b""))
        saved = json.loads(self.read(self.config))
        self.assertEqual(saved["profiles"][0]["access_key_id"], "AK\ufffd")
        self.assertEqual(saved["profiles"][0]["access_key_secret"], "S\ufffd\ufffd")
        self.assertEqual(saved["profiles"][0]["region"], "r\ufffd")
        self.assertNotIn(b"\xff", self.read(self.config))


class Files(Home):
    def test_configuration_directory_that_is_a_regular_file(self):
        self.write(os.path.join(self.home, ".tarvo"), "not a directory")
        failed = b"reading config from '%s' failed open %s: not a directory" % ((self.config.encode(),) * 2)
        # Only what needs the file fails: the save that would replace it, and a call without keys.
        for args, want in (
                (["version"], (0, b"0.0.2\n", b"")),
                (["configure", "set", "--region", "r"], (1, b"load configuration failed " + failed + b"\n", b"")),
                (["gux", "DescribeRegions"],
                 (3, b"", b"ERROR: init config failed " + failed +
                  b"\n\nConfiguration failed, use `tarvo configure` to configure it\n"))):
            with self.subTest(args=args):
                proc = self.tarvo(args)
                self.assertEqual((proc.returncode, proc.stdout, proc.stderr), want)
                self.assertEqual(self.read(os.path.join(self.home, ".tarvo")), b"not a directory")

    def install(self, *args):
        env = self.env(MOCK_USER_HOME_DIR=self.home)
        return self.tarvo(["auto-completion"] + list(args), env=env)

    def test_rc_files_that_cannot_take_the_lines_are_left_unchanged(self):
        # A file-size limit stands in for a full disk, and works for root too:
        # the empty .zshrc could take the first bytes of its block, never all.
        bashrc = os.path.join(self.home, ".bashrc")
        zshrc = os.path.join(self.home, ".zshrc")
        self.write(bashrc, "alias ll='ls -l'\n")
        self.write(zshrc, "")
        proc = self.tarvo(["auto-completion"], env=self.env(MOCK_USER_HOME_DIR=self.home),
                          preexec=limit_file_size(len("alias ll='ls -l'\n")))
        self.assertEqual(self.read(bashrc), b"alias ll='ls -l'\n")
        self.assertEqual(self.read(zshrc), b"")
        self.assertEqual(proc.stdout, b"".join(os.path.join(self.home, n).encode() + b"\n"
                                                for n in (".bashrc", ".zshrc")))
        self.assertEqual(proc.stderr, b"".join(b"install completion failed for %s write %s: file too large\n"
                                                % (os.path.abspath(TARVO).encode(), rc.encode())
                                                for rc in (bashrc, zshrc)))
        self.assertNotEqual(proc.returncode, 0)

    def test_read_only_rc_file_is_left_unchanged(self):
        bashrc = os.path.join(self.home, ".bashrc")
        self.write(bashrc, "export A=1\n")
        os.chmod(bashrc, 0o444)
        if os.access(bashrc, os.W_OK):
            self.skipTest("permission bits do not stop this user from writing")
        proc = self.install()
        self.assertEqual(self.read(bashrc), b"export A=1\n")
        self.assertIn(b"open %s: permission denied" % bashrc.encode(), proc.stderr)


class Sandbox:
    """One provider sandbox for a test class (tests/sandbox/README.md)."""

    def __init__(self, work, script):
        ready = os.path.join(work, "ready")
        self.log = os.path.join(work, "requests.jsonl")
        with open(os.path.join(work, "script.json"), "w") as f:
            json.dump(script, f)
        self.errors = open(os.path.join(work, "sandbox.err"), "w+")
        self.proc = subprocess.Popen(
            [sys.executable, SANDBOX, "--ready-file", ready, "--log", self.log, "--script",
             os.path.join(work, "script.json"), "--access-key-id", KEY_ID, "--access-key-secret", SECRET,
             "--idle-timeout", "600", "--max-seconds", "1200"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.errors)
        for _ in range(600):
            if os.path.exists(ready) or self.proc.poll() is not None:
                break
            time.sleep(0.05)
        if not os.path.exists(ready):
            self.stop()
            raise RuntimeError("sandbox did not start")
        self.info = {}
        with open(ready) as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition("=")
                self.info[key] = value.strip("'")

    def requests(self):
        with open(self.log, "rb") as f:
            lines = f.read().splitlines()
        entries = [json.loads(line) for line in lines if line.strip()]
        return [e for e in entries if e.get("kind") not in ("connect", "event")]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.errors.close()


class Server(Home):
    MIB = 1 << 20
    SCRIPT = {
        "DescribeRegions": {"reply": "large", "bytes": 50 * MIB},
        "DescribeZones": {"reply": "gzip-bomb", "bytes": 50 * MIB},
        "DescribeImages": {"reply": "gzip-bomb", "bytes": 200 * MIB},
        "DescribeInstances": {"reply": "stall", "seconds": 600, "after_headers": True},
        "DescribeDisks": {"reply": "stall", "seconds": 600},
        "DescribeSnapshots": "redirect-loop",
        "DescribeTasks": {"reply": "reset-after-headers", "bytes": 1000},
        # {"b":"\xff","a":{"k\xc0":[1,"\xe4\xb8"]}}, alone and with a stray byte after it.
        "DescribeKeyPairs": {"reply": "raw", "hex": "7b2262223a22ff222c2261223a7b226bc0223a5b312c22e4b8225d7d7d"},
        "DescribeAccountAttributes": {"reply": "raw",
                                      "hex": "7b2262223a22ff222c2261223a7b226bc0223a5b312c22e4b8225d7d7dff"},
        "DescribeInstanceTypes": {"reply": "raw", "hex": "efbbbf7b7d"},
    }

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="tarvo-faults-sandbox-")
        cls.sandbox = Sandbox(cls.work, cls.SCRIPT)

    @classmethod
    def tearDownClass(cls):
        cls.sandbox.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        super().setUp()
        self.write(self.config, config_text())
        self.before = self.read(self.config)

    def tearDown(self):
        self.assertEqual(self.read(self.config), self.before, "config.json changed")
        super().tearDown()

    def env(self, **extra):
        info = self.sandbox.info
        return super().env(http_proxy=info["SANDBOX_PROXY"], https_proxy=info["SANDBOX_PROXY"],
                           SSL_CERT_FILE=info["SANDBOX_CA"], **extra)

    def call(self, api, **kw):
        return self.tarvo(["gux", api], **kw)

    def test_fifty_megabyte_reply_is_printed_whole(self):
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        proc = self.call("DescribeRegions")
        self.assertEqual((proc.returncode, proc.stderr), (0, b""))
        filler = 50 * self.MIB - len('{"Data":""}')
        self.assertEqual(proc.stdout, b'{\n\t"Data": "' + b"0" * filler + b'"\n}\n')
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        if peak > before:
            print("\n  peak memory of a call with a 50 MB reply: %d MiB" % (peak // 1024), file=sys.stderr)

    def test_reply_inflating_a_thousandfold_within_the_limit_is_printed(self):
        proc = self.call("DescribeZones")
        self.assertEqual((proc.returncode, proc.stderr), (0, b""))
        self.assertEqual(len(proc.stdout), 50 * self.MIB - len('{"Data":""}') + len('{\n\t"Data": ""\n}\n'))

    def test_reply_inflating_past_the_limit_is_refused(self):
        proc = self.call("DescribeImages")
        self.assertEqual((proc.returncode, proc.stdout), (1, b""))
        self.assertRegex(proc.stderr, rb"\AERROR: [^\n]*reply body larger than 128 MiB\n\Z")
        self.assertNoSecret(proc)

    def test_connection_reset_in_the_middle_of_the_reply(self):
        proc = self.call("DescribeTasks")
        self.assertEqual((proc.returncode, proc.stdout), (1, b""))
        self.assertRegex(proc.stderr, rb"\AERROR: [^\n]+\n\Z")
        self.assertNoSecret(proc)

    def test_endless_redirect_chain_stops(self):
        proc = self.call("DescribeSnapshots")
        self.assertEqual((proc.returncode, proc.stdout), (1, b""))
        self.assertRegex(proc.stderr, rb"\AERROR: [^\n]*stopped after 10 redirects\n\Z")
        self.assertNoSecret(proc)

    def test_reply_with_bytes_that_are_not_utf8(self):
        proc = self.call("DescribeKeyPairs")
        self.assertEqual((proc.returncode, proc.stderr), (0, b""))
        r = "\ufffd".encode()
        self.assertEqual(proc.stdout, b'{\n\t"a": {\n\t\t"k' + r + b'": [\n\t\t\t1,\n\t\t\t"' + r + r +
                         b'"\n\t\t]\n\t},\n\t"b": "' + r + b'"\n}\n')

    def test_replies_that_are_no_json_object(self):
        for api in ("DescribeAccountAttributes", "DescribeInstanceTypes"):
            with self.subTest(api=api):
                proc = self.call(api)
                self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"\n", b""))

    def interrupt_while_waiting(self, api):
        seen = len(self.sandbox.requests())
        proc = subprocess.Popen([TARVO, "gux", api], env=self.env(), cwd=self.root,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            for _ in range(1200):
                if len(self.sandbox.requests()) > seen:
                    break
                time.sleep(0.05)
            self.assertGreater(len(self.sandbox.requests()), seen, "the request never arrived")
            # The reply is stalled: tarvo keeps waiting for it.
            self.assertIsNone(proc.poll())
            proc.send_signal(signal.SIGINT)
            stdout, stderr = proc.communicate(timeout=10)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.communicate()
        self.assertEqual(proc.returncode, -signal.SIGINT)
        self.assertEqual(stdout, b"")
        self.assertNotIn(SECRET.encode(), stderr)

    def test_interrupt_during_a_wait_erases_the_progress_line(self):
        # Standard error is a terminal, so the wait shows its progress line.
        master, slave = pty.openpty()
        proc = subprocess.Popen([TARVO, "gux", "DescribeInstanceAttribute", "--InstanceId", "i-stuck-interrupted",
                                 "--wait-until", "Status == 'Running'", "--wait-interval", "0.2"],
                                env=self.env(), cwd=self.root, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=slave)
        os.close(slave)
        shown = b""
        try:
            while b"2 attempts" not in shown:
                ready, _, _ = select.select([master], [], [], 30)
                self.assertTrue(ready, "no progress line: %r" % shown)
                shown += os.read(master, 4096)
            proc.send_signal(signal.SIGINT)
            stdout, _ = proc.communicate(timeout=10)
            while True:
                ready, _, _ = select.select([master], [], [], 1)
                try:
                    chunk = os.read(master, 4096) if ready else b""
                except OSError:  # the terminal's other end is closed
                    chunk = b""
                if not chunk:
                    break
                shown += chunk
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.communicate()
            os.close(master)
        self.assertEqual(proc.returncode, -signal.SIGINT)
        self.assertEqual(stdout, b"")
        line = shown.rsplit(b"\r", 2)[-2] if shown.endswith(b"\r") else b""
        self.assertTrue(line and line.strip(b" ") == b"", "the progress line stays: %r" % shown[-80:])
        self.assertGreaterEqual(len(line), len(b"waiting: 0 s elapsed, 2 attempts"))

    def test_interrupt_while_the_reply_body_stalls(self):
        self.interrupt_while_waiting("DescribeInstances")

    def test_interrupt_while_the_reply_headers_stall(self):
        self.interrupt_while_waiting("DescribeDisks")


class SilentTunnel:
    """A proxy that opens every CONNECT tunnel and then never answers in it."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.hold, args=(conn,), daemon=True).start()

    def hold(self, conn):
        with conn:
            head = b""
            while b"\r\n\r\n" not in head:
                data = conn.recv(4096)
                if not data:
                    return
                head += data
            conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            while conn.recv(65536):  # the ClientHello, dropped; until the client gives up
                pass

    def close(self):
        self.listener.close()


class Handshake(Home):
    def test_a_stalled_tls_handshake_ends_the_attempt_after_ten_seconds(self):
        self.write(self.config, config_text())
        tunnel = SilentTunnel()
        self.addCleanup(tunnel.close)
        proxy = "http://127.0.0.1:%d" % tunnel.port
        started = time.monotonic()
        proc = subprocess.Popen([TARVO, "gux", "DescribeRegions"], env=self.env(https_proxy=proxy), cwd=self.root,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            # The first attempt's log line is enough: the others take as long.
            line = b""
            while not line.endswith(b"\n") and time.monotonic() - started < 25:
                ready, _, _ = select.select([proc.stderr], [], [], 1)
                if ready:
                    data = os.read(proc.stderr.fileno(), 1)
                    if not data:
                        break
                    line += data
            elapsed = time.monotonic() - started
        finally:
            proc.kill()
            proc.communicate()
        self.assertRegex(line, rb"\A\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{6} ERROR http-client "
                               rb"GET https://gux\.api\.quenbry\.example/: TLS handshake timed out after "
                               rb"10000 milliseconds, Attempt 1\n\Z")
        self.assertGreaterEqual(elapsed, 10)
        self.assertLess(elapsed, 20)


if __name__ == "__main__":
    TARVO = os.path.abspath(sys.argv.pop(1))
    unittest.main()
