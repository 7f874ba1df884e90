#!/usr/bin/env python3
"""tools/quickstart.sh leaves the user's home as it was.

    test_quickstart.py <tarvo>

The script runs in a copy of the repository's layout in which installing
packages, building and the sandbox call are stand-ins that do nothing, and
build/tarvo is the binary under test. Everything tarvo itself runs must use a
temporary home: the user's home gets no .tarvo.
"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
TARVO = None


def write_script(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


class QuickStart(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tarvo-quickstart-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        tree = os.path.join(self.root, "repo")
        os.makedirs(os.path.join(tree, "tools"))
        shutil.copy(os.path.join(SOURCE, "tools", "quickstart.sh"), os.path.join(tree, "tools"))
        write_script(os.path.join(tree, "tools", "install-deps.sh"), "#!/bin/sh\nexit 0\n")
        write_script(os.path.join(tree, "tests", "sandbox", "with_sandbox.py"),
                     "#!/bin/sh\necho \"sandbox call: $*\"\n")
        os.makedirs(os.path.join(tree, "build"))
        os.symlink(TARVO, os.path.join(tree, "build", "tarvo"))
        bin_dir = os.path.join(self.root, "bin")
        write_script(os.path.join(bin_dir, "cmake"), "#!/bin/sh\nexit 0\n")
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)
        self.script = os.path.join(tree, "tools", "quickstart.sh")
        self.env = {"PATH": bin_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
                    "TMPDIR": self.root, "LANG": "C.UTF-8"}

    def test_home_is_left_untouched(self):
        proc = subprocess.run(["/bin/sh", self.script], env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        out = proc.stdout.decode()
        self.assertRegex(out, r"\A\d+\.\d+\.\d+\n")  # tarvo version
        self.assertIn("Usage:", out)                   # tarvo --help
        self.assertTrue(out.endswith("sandbox call: --temp-home -- ./build/tarvo gux DescribeRegions\n"), out)
        self.assertEqual(os.listdir(self.home), [])
        # The temporary home is gone as well.
        self.assertEqual(sorted(os.listdir(self.root)), ["bin", "home", "repo"])


if __name__ == "__main__":
    TARVO = os.path.abspath(sys.argv.pop(1))
    unittest.main()
