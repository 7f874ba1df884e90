#!/usr/bin/env python3
"""Saving and creating the configuration where the end-to-end tables cannot
reach: symbolic links, a save that fails half way (a file-size limit stands
in for a full disk, and works for root too), signals in the middle of a
save, files owned by another user, files that cannot be renamed over (a bind
mount) or sit in a directory that takes no new entries, concurrent runs and
their lock, a directory that cannot be created, and the interactive prompts
at a real terminal.

usage: test_config_files.py <tarvo> [unittest options]
"""
import fcntl
import http.server
import json
import os
import pty
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

TARVO = None

CONFIG_TWO = ('{\n\t"current": "a",\n\t"profiles": [\n'
              '\t\t{\n\t\t\t"name": "a",\n\t\t\t"region": "ra",\n\t\t\t"access_key_id": "AKIDa0001",\n'
              '\t\t\t"access_key_secret": "sa",\n\t\t\t"language": "en",\n\t\t\t"protocol": "https"\n\t\t}\n'
              '\t],\n\t"meta_path": ""\n}')


def limit_file_size(size, ignore_signal=True):
    def apply():
        if ignore_signal:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        else:
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return apply


NOBODY = 65534


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)




class Home(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tarvo-config-")
        self.home = os.path.join(self.root, "home")
        self.dir = os.path.join(self.home, ".tarvo")
        self.path = os.path.join(self.dir, "config.json")
        os.makedirs(self.dir)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def env(self, **extra):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TMPDIR": self.root}
        env.update(extra)
        return env

    def run_tarvo(self, args, stdin=b"", preexec=None, **env):
        return subprocess.run([TARVO] + args, input=stdin, env=self.env(**env), cwd=self.root,
                              capture_output=True, timeout=60, preexec_fn=preexec)

    def write(self, path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def read(self, path):
        with open(path, encoding="utf-8") as f:
            return f.read()


class Save(Home):
    def test_symlinked_file_is_saved_through_and_the_link_survives(self):
        target = os.path.join(self.root, "dotfiles", "tarvo.json")
        self.write(target, CONFIG_TWO)
        os.chmod(target, 0o640)
        os.symlink("../../dotfiles/tarvo.json", self.path)
        proc = self.run_tarvo(["configure", "set", "--region", "new"])
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"", b""))
        self.assertTrue(os.path.islink(self.path))
        self.assertEqual(os.readlink(self.path), "../../dotfiles/tarvo.json")
        self.assertIn('"region": "new"', self.read(target))
        self.assertEqual(os.stat(target).st_mode & 0o777, 0o640)
        self.assertEqual(sorted(os.listdir(self.dir)), ["config.json"])
        self.assertEqual(sorted(os.listdir(os.path.dirname(target))), ["tarvo.json"])

    def test_failed_save_keeps_the_old_file_and_leaves_no_temporary_file(self):
        self.write(self.path, CONFIG_TWO)
        # Large enough for nothing: the old file is only read.
        proc = self.run_tarvo(["configure", "set", "--access-key-secret", "x" * 400], preexec=limit_file_size(64))
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stdout.decode(), "save configuration failed write %s: file too large" % self.path)
        self.assertEqual(proc.stderr, b"")
        self.assertEqual(self.read(self.path), CONFIG_TWO)
        self.assertEqual(sorted(os.listdir(self.dir)), ["config.json"])

    def test_failed_interactive_save_reports_once(self):
        self.write(self.path, CONFIG_TWO)
        proc = self.run_tarvo(["configure"], stdin=b"NEWID\nNEWSECRET\n", preexec=limit_file_size(64))
        self.assertEqual(proc.returncode, 1)
        self.assertTrue(proc.stdout.endswith(b"Saving profile[a] ...\n"), proc.stdout)
        self.assertEqual(proc.stderr.decode(), "ERROR: write %s: file too large\n" % self.path)
        self.assertNotIn(b"NEWSECRET", proc.stdout + proc.stderr)
        self.assertEqual(self.read(self.path), CONFIG_TWO)
        self.assertEqual(sorted(os.listdir(self.dir)), ["config.json"])

    def test_failed_delete_keeps_the_old_file(self):
        self.write(self.path, CONFIG_TWO)
        proc = self.run_tarvo(["configure", "delete", "--profile", "a"], preexec=limit_file_size(16))
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stderr.decode(), "Error: save configuration failed write %s: file too large\n" % self.path)
        self.assertEqual(self.read(self.path), CONFIG_TWO)
        self.assertEqual(sorted(os.listdir(self.dir)), ["config.json"])

    def test_failed_migration_save_leaves_nothing_and_fails_only_what_needs_it(self):
        self.write(os.path.join(self.home, ".tarvocli", "credentials"),
                   "[default]\ntarvo_access_key_id = AKIDOLD\ntarvo_access_key_secret = OLDSECRET\n")
        proc = self.run_tarvo(["version"], preexec=limit_file_size(64))
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"0.0.2\n", b""))
        self.assertEqual(os.listdir(self.dir), [])
        proc = self.run_tarvo(["configure", "get"], preexec=limit_file_size(64))
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stderr.decode(),
                         "load configuration failed save failed write %s: file too large\n" % self.path)
        self.assertEqual(os.listdir(self.dir), [])

    def test_file_size_limit_with_its_signal_fails_the_save_cleanly(self):
        self.write(self.path, CONFIG_TWO)
        proc = self.run_tarvo(["configure", "set", "--access-key-secret", "x" * 400],
                              preexec=limit_file_size(64, ignore_signal=False))
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stdout.decode(), "save configuration failed write %s: file too large" % self.path)
        self.assertEqual(proc.stderr, b"")
        self.assertEqual(self.read(self.path), CONFIG_TWO)
        self.assertEqual(sorted(os.listdir(self.dir)), ["config.json"])

    def test_another_users_file_keeps_its_owner_and_group(self):
        if os.geteuid() != 0:
            self.skipTest("only root can save a file for another user")
        self.write(self.path, CONFIG_TWO)
        os.chown(self.path, 4321, 8765)
        os.chmod(self.path, 0o640)
        for args in (["configure", "set", "--region", "r2"], ["configure", "delete", "--profile", "a"]):
            proc = self.run_tarvo(args)
            self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"", b""))
            st = os.stat(self.path)
            self.assertEqual((st.st_uid, st.st_gid, st.st_mode & 0o7777), (4321, 8765, 0o640), args)
        self.assertIn('"profiles": []', self.read(self.path))


class Fallback(Home):
    """Where a new file cannot replace the old one, the old one is rewritten."""

    def restricted(self):
        """Runs as a user that directory permissions apply to."""
        if os.geteuid() != 0:
            return None
        os.chmod(self.root, 0o755)
        for dirpath, dirnames, filenames in os.walk(self.home):
            for name in [dirpath] + [os.path.join(dirpath, n) for n in dirnames + filenames]:
                os.lchown(name, NOBODY, NOBODY)
        return as_nobody

    def test_directory_without_new_entries_rewrites_the_file_in_place(self):
        self.write(self.path, CONFIG_TWO)
        os.chmod(self.path, 0o600)
        inode = os.stat(self.path).st_ino
        preexec = self.restricted()
        os.chmod(self.dir, 0o555)
        try:
            proc = self.run_tarvo(["configure", "set", "--region", "inplace"], preexec=preexec)
            listing = sorted(os.listdir(self.dir))
        finally:
            os.chmod(self.dir, 0o755)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"", b""))
        self.assertEqual(self.read(self.path), CONFIG_TWO.replace('"ra"', '"inplace"'))
        self.assertEqual(os.stat(self.path).st_ino, inode)
        self.assertEqual(os.stat(self.path).st_mode & 0o777, 0o600)
        self.assertEqual(listing, ["config.json"])

    def test_directory_without_new_entries_and_a_read_only_file_keeps_the_old_file(self):
        self.write(self.path, CONFIG_TWO)
        os.chmod(self.path, 0o400)
        preexec = self.restricted()
        os.chmod(self.dir, 0o555)
        try:
            proc = self.run_tarvo(["configure", "set", "--region", "r"], preexec=preexec)
        finally:
            os.chmod(self.dir, 0o755)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stdout.decode(), "save configuration failed open %s: permission denied" % self.path)
        self.assertEqual(self.read(self.path), CONFIG_TWO)
        self.assertEqual(sorted(os.listdir(self.dir)), ["config.json"])

    def test_bind_mounted_file_is_rewritten_in_place(self):
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("bind mounts need root and unshare")
        outside = os.path.join(self.root, "handed-in.json")
        self.write(outside, CONFIG_TWO)
        self.write(self.path, "")
        script = 'mount --bind "$1" "$2" || exit 99; shift 2; exec "$@"'
        proc = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh", outside,
                               self.path, TARVO, "configure", "set", "--region", "mounted"],
                              env=self.env(), cwd=self.root, capture_output=True, timeout=60)
        if proc.returncode == 99:
            self.skipTest("no bind mounts here: %s" % proc.stderr.decode(errors="replace"))
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"", b""))
        self.assertEqual(self.read(outside), CONFIG_TWO.replace('"ra"', '"mounted"'))
        self.assertEqual(sorted(os.listdir(self.dir)), ["config.json"])


class Interrupted(Home):
    """A signal that arrives while the new file is being written."""

    def test_ending_signals_remove_the_temporary_file(self):
        strace = shutil.which("strace")
        if strace is None:
            self.skipTest("strace is needed to send a signal half way through the save")
        self.write(self.path, CONFIG_TWO)
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                # The tracer sends the signal as the new file, which by then
                # holds the secret, is being synced.
                proc = subprocess.run([strace, "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync",
                                       "-e", "inject=fsync:signal=%s:when=1" % sig.name, TARVO, "configure", "set",
                                       "--access-key-secret", "NEWSECRET"],
                                      env=self.env(), cwd=self.root, capture_output=True, timeout=60)
                if proc.returncode > 0 and b"ptrace" in proc.stderr:
                    self.skipTest("cannot trace here: %r" % proc.stderr)
                # strace ends the way the traced program ended.
                self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (-sig, b"", b""))
                self.assertEqual(self.read(self.path), CONFIG_TWO)
                self.assertEqual(sorted(os.listdir(self.dir)), ["config.json"])


class Concurrency(Home):
    """Runs that change the file at the same time, and its lock."""

    def test_forty_parallel_sets_keep_every_profile(self):
        names = ["p%d" % i for i in range(40)]
        seen = {"reads": 0, "bad": []}
        done = threading.Event()

        def watch():
            # Every state of the file a reader can see is whole JSON.
            while not done.is_set():
                try:
                    with open(self.path, encoding="utf-8") as f:
                        text = f.read()
                except FileNotFoundError:
                    continue
                seen["reads"] += 1
                try:
                    json.loads(text)
                except ValueError:
                    seen["bad"].append(text)

        watcher = threading.Thread(target=watch)
        watcher.start()
        try:
            procs = [subprocess.Popen([TARVO, "configure", "set", "--profile", name, "--region", "r-" + name],
                                      env=self.env(), cwd=self.root, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE) for name in names]
            results = [(p.wait(timeout=120), p.stdout.read(), p.stderr.read()) for p in procs]
        finally:
            done.set()
            watcher.join()
            for p in procs:
                p.stdout.close()
                p.stderr.close()
        self.assertEqual(results, [(0, b"", b"")] * len(names))
        self.assertGreater(seen["reads"], 0)
        self.assertEqual(seen["bad"], [])
        config = json.loads(self.read(self.path))
        self.assertEqual(sorted(p["name"] for p in config["profiles"]), sorted(names + ["default"]))
        for p in config["profiles"]:
            if p["name"] != "default":
                self.assertEqual(p["region"], "r-" + p["name"])
        self.assertEqual(sorted(os.listdir(self.dir)), ["config.json"])

    def test_a_lock_held_too_long_fails_every_change_and_nothing_else(self):
        self.write(self.path, CONFIG_TWO)
        message = "ERROR: lock %s: held by another process for more than 10 s\n" % self.dir
        fd = os.open(self.dir, os.O_RDONLY | os.O_DIRECTORY)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX)
            # Readers do not wait for the lock.
            for args in (["configure", "get", "region"], ["configure", "list"],
                         ["gux", "DescribeRegions", "--dryrun"]):
                proc = self.run_tarvo(args)
                self.assertEqual((proc.returncode, proc.stderr), (0, b""), args)
            # Changes wait, then give up; run side by side to wait once.
            changes = [(["configure", "set", "--region", "r"], b""),
                       (["configure", "delete", "--profile", "a"], b""),
                       (["configure"], b"NEWID\nNEWSECRET\n")]
            procs = [subprocess.Popen([TARVO] + args, env=self.env(), cwd=self.root, stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE) for args, _ in changes]
            results = []
            for (args, stdin), p in zip(changes, procs):
                out, err = p.communicate(input=stdin, timeout=120)
                results.append((args, (out, err), p.returncode))
        finally:
            os.close(fd)
        for args, (out, err), status in results:
            with self.subTest(args=args):
                self.assertEqual(status, 1)
                self.assertEqual(err.decode(), message)
                if args != ["configure"]:
                    self.assertEqual(out, b"")
                else:
                    self.assertTrue(out.endswith(b"Saving profile[a] ...\n"), out)
        self.assertEqual(self.read(self.path), CONFIG_TWO)
        self.assertEqual(sorted(os.listdir(self.dir)), ["config.json"])

    def test_first_run_migration_waits_for_the_lock(self):
        self.write(os.path.join(self.home, ".tarvocli", "credentials"),
                   "[default]\ntarvo_access_key_id = AKIDOLD\ntarvo_access_key_secret = OLDSECRET\n")
        fd = os.open(self.dir, os.O_RDONLY | os.O_DIRECTORY)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX)
            proc = self.run_tarvo(["version"])
        finally:
            os.close(fd)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"0.0.2\n", b""))
        self.assertEqual(os.listdir(self.dir), [])
        proc = self.run_tarvo(["configure", "get", "profile"])
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"profile=default\n\n", b""))
        self.assertIn("AKIDOLD", self.read(self.path))


class Directory(Home):
    def test_directory_that_cannot_be_created_fails_only_a_save(self):
        link = os.path.join(self.root, "gone")
        os.symlink(os.path.join(self.root, "missing", "home"), link)
        proc = self.run_tarvo(["version"], HOME=link)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"0.0.2\n", b""))
        proc = self.run_tarvo(["configure", "set", "--region", "r"], HOME=link)
        self.assertEqual((proc.returncode, proc.stdout), (1, b""))
        self.assertEqual(proc.stderr.decode(), "ERROR: cannot create the configuration directory %s/.tarvo: "
                         "mkdir %s: file exists\n" % (link, link))

    def test_missing_parents_are_created(self):
        home = os.path.join(self.root, "a", "b")
        proc = self.run_tarvo(["configure", "set", "--region", "r"], HOME=home)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"", b""))
        self.assertTrue(os.path.isfile(os.path.join(home, ".tarvo", "config.json")))


class NoHome(Home):
    """A user without a writable home (nobody's /nonexistent, a read-only home)
    runs everything that saves nothing; a save fails with one line."""

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0 or shutil.which("setpriv") is None:
            self.skipTest("needs root and setpriv to run as another user")
        os.chmod(self.root, 0o755)
        shutil.rmtree(self.dir)
        self.server = http.server.HTTPServer(("127.0.0.1", 0), Reply)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def tearDown(self):
        if hasattr(self, "server"):
            self.server.shutdown()
            self.server.server_close()
        super().tearDown()

    def as_nobody(self, args, home, **env):
        full = self.env(HOME=home, **env)
        return subprocess.run(["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", TARVO] + args,
                              env=full, cwd="/", capture_output=True, timeout=60)

    def homes(self):
        # A home that does not exist and cannot be made, and one that exists
        # but is not the user's to write.
        return ((os.path.join(self.root, "nonexistent"), os.path.join(self.root, "nonexistent")),
                (self.home, os.path.join(self.home, ".tarvo")))

    def test_everything_but_a_save_works(self):
        keys = {"TARVO_ACCESS_KEY_ID": "ENVKEY", "TARVO_ACCESS_KEY_SECRET": "envsecret", "TARVO_REGION": "qb-east-1"}
        port = self.server.server_address[1]
        for home, _ in self.homes():
            with self.subTest(home=home):
                proc = self.as_nobody(["version"], home)
                self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"0.0.2\n", b""))
                proc = self.as_nobody(["--help"], home)
                self.assertEqual((proc.returncode, proc.stderr), (0, b""))
                # A first run: the default profile's language.
                self.assertTrue(proc.stdout.startswith("霁川云CLI命令行工具 0.0.2\n".encode()), proc.stdout[:80])
                proc = self.as_nobody([], home, COMP_LINE="tarvo gux DescribeRegi", COMP_POINT="22")
                self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"DescribeRegions\n", b""))
                proc = self.as_nobody(["gux", "DescribeZones", "--dryrun"], home, **keys)
                self.assertEqual((proc.returncode, proc.stderr), (0, b""))
                self.assertIn(b"Accesskey=ENVKEY&Action=DescribeZones&Region=qb-east-1&", proc.stdout)
                proc = self.as_nobody(["gux", "DescribeZones", "--protocol", "http",
                                       "--endpoint", "127.0.0.1:%d" % port], home, **keys)
                self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b'{\n\t"Zones": []\n}\n', b""))
                self.assertFalse(os.path.exists(os.path.join(home, ".tarvo")))

    def test_a_save_fails_naming_the_directory(self):
        for home, made in self.homes():
            with self.subTest(home=home):
                want = ("ERROR: cannot create the configuration directory %s/.tarvo: mkdir %s: permission denied\n"
                        % (home, made))
                for args in (["configure", "set", "--region", "r"], ["configure", "delete", "--profile", "a"]):
                    proc = self.as_nobody(args, home)
                    self.assertEqual((proc.returncode, proc.stdout, proc.stderr.decode()), (1, b"", want), args)
                proc = subprocess.run(["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
                                       TARVO, "configure"], input=b"ID\nSECRET\n\n\n\n", env=self.env(HOME=home),
                                      cwd="/", capture_output=True, timeout=60)
                self.assertEqual((proc.returncode, proc.stderr.decode()), (1, want))
                self.assertFalse(os.path.exists(os.path.join(home, ".tarvo")))


class Reply(http.server.BaseHTTPRequestHandler):
    """A loopback stand-in for an API that answers every GET alike."""

    def do_GET(self):
        body = b'{"Zones": []}'
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Terminal(Home):
    """A person types the answers at a terminal."""

    def read_until(self, fd, text, seen):
        deadline_reads = 600  # a safety net against a hang, not a timing check
        while text not in seen[0]:
            ready, _, _ = select.select([fd], [], [], 0.1)
            if not ready:
                deadline_reads -= 1
                self.assertGreater(deadline_reads, 0, "no %r in %r" % (text, seen[0]))
                continue
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                chunk = b""
            self.assertTrue(chunk, "terminal closed before %r; got %r" % (text, seen[0]))
            seen[0] += chunk

    def test_prompts_at_a_terminal(self):
        self.write(self.path, CONFIG_TWO)
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(self.root)
            os.execve(TARVO, [TARVO, "configure"], self.env())
        seen = [b""]
        answers = [
            (b"Configuring profile 'a' ...\r\nAccess Key Id [******001]: ", b"AKIDTYPED01"),
            (b"Access Key Secret [**]: ", b"typed-secret"),
            (b"Default Region [default_region|others] ra ", b""),
            (b"Default Protocol [https|http] https ", b"http"),
            (b"Default Language [zh|en] en ", b"zh"),
        ]
        for prompt, answer in answers:
            self.read_until(fd, prompt, seen)
            os.write(fd, answer + b"\r")
        self.read_until(fd, b"Congratulations, the configuration was successful\r\n", seen)
        _, status = os.waitpid(pid, 0)
        os.close(fd)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        self.assertEqual(self.read(self.path), CONFIG_TWO
                         .replace('"AKIDa0001"', '"AKIDTYPED01"').replace('"sa"', '"typed-secret"')
                         .replace('"en"', '"zh"').replace('"https"', '"http"'))


if __name__ == "__main__":
    TARVO = os.path.abspath(sys.argv.pop(1))
    unittest.main()
