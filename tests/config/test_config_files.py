#!/usr/bin/env python3
"""Saving and creating the configuration where the end-to-end tables cannot
reach: symbolic links, a save that fails half way (a file-size limit stands
in for a full disk, and works for root too), a directory that cannot be
created, and the interactive prompts at a real terminal.

usage: test_config_files.py <tarvo> [unittest options]
"""
import os
import pty
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

TARVO = None

CONFIG_TWO = ('{\n\t"current": "a",\n\t"profiles": [\n'
              '\t\t{\n\t\t\t"name": "a",\n\t\t\t"region": "ra",\n\t\t\t"access_key_id": "AKIDa0001",\n'
              '\t\t\t"access_key_secret": "sa",\n\t\t\t"language": "en",\n\t\t\t"protocol": "https"\n\t\t}\n'
              '\t],\n\t"meta_path": ""\n}')


def limit_file_size(size):
    def apply():
        # Ignored, the signal would kill the process before write() can fail.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return apply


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

    def test_failed_migration_save_stops_start_up(self):
        self.write(os.path.join(self.home, ".tarvocli", "credentials"),
                   "[default]\ntarvo_access_key_id = AKIDOLD\ntarvo_access_key_secret = OLDSECRET\n")
        proc = self.run_tarvo(["version"], preexec=limit_file_size(64))
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stdout, b"")
        self.assertEqual(proc.stderr.decode(),
                         "ERROR: load current configuration failed init config failed save failed write %s: "
                         "file too large" % self.path)
        self.assertEqual(os.listdir(self.dir), [])

    def test_read_only_directory_keeps_the_old_file(self):
        self.write(self.path, CONFIG_TWO)
        os.chmod(self.dir, 0o555)
        try:
            if os.access(self.dir, os.W_OK):
                self.skipTest("permission bits do not stop this user from writing")
            proc = self.run_tarvo(["configure", "set", "--region", "r"])
        finally:
            os.chmod(self.dir, 0o755)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stdout.decode(), "save configuration failed open %s: permission denied" % self.path)
        self.assertEqual(self.read(self.path), CONFIG_TWO)


class Directory(Home):
    def test_directory_that_cannot_be_created_stops_with_one_line(self):
        link = os.path.join(self.root, "gone")
        os.symlink(os.path.join(self.root, "missing", "home"), link)
        proc = self.run_tarvo(["version"], HOME=link)
        self.assertEqual(proc.stdout, b"")
        self.assertEqual(proc.stderr.decode(), "mkdir %s: file exists\n" % link)
        self.assertNotEqual(proc.returncode, 0)
        self.assertGreater(proc.returncode, 0, "killed by a signal")

    def test_missing_parents_are_created(self):
        home = os.path.join(self.root, "a", "b")
        proc = self.run_tarvo(["configure", "set", "--region", "r"], HOME=home)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"", b""))
        self.assertTrue(os.path.isfile(os.path.join(home, ".tarvo", "config.json")))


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
