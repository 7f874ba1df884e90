#!/usr/bin/env python3
"""Checks the manual page: it renders without warnings, names the version the
program prints, and documents every flag and command the program offers.

usage: check_manpage.py <man/tarvo.1> <tarvo> [unittest options]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

PAGE = TARVO = None


def run_tarvo(*args, **env):
    home = tempfile.mkdtemp(prefix="tarvo-man-")
    try:
        full = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8"}
        full.update(env)
        return subprocess.run([TARVO, *args], env=full, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, check=True).stdout
    finally:
        shutil.rmtree(home, ignore_errors=True)


def flags_in_help(text):
    return set(re.findall(r"^  --([a-z][a-z-]*)", text, re.M))


class ManualPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(PAGE, encoding="utf-8") as f:
            cls.source = f.read()
        # What a reader sees of an option: roff writes a dash as \-.
        cls.text = cls.source.replace("\\-", "-")

    def test_mandoc_reports_nothing(self):
        lint = subprocess.run(["mandoc", "-T", "lint", "-W", "warning", PAGE],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual((lint.returncode, lint.stdout), (0, ""))

    @unittest.skipUnless(shutil.which("groff"), "groff is not installed")
    def test_groff_reports_nothing(self):
        render = subprocess.run(["groff", "-ww", "-man", "-z", PAGE],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual((render.returncode, render.stdout), (0, ""))

    def test_footer_names_the_program_version(self):
        version = run_tarvo("version").strip()
        m = re.search(r'^\.TH TARVO 1 "[^"]+" "tarvo ([^"]+)"', self.source, re.M)
        self.assertIsNotNone(m, "no .TH line")
        self.assertEqual(m.group(1), version)

    def test_documents_every_flag(self):
        flags = flags_in_help(run_tarvo("--help"))
        flags |= flags_in_help(run_tarvo("auto-completion", "--help"))
        flags |= flags_in_help(run_tarvo("configure", "set", "--help"))
        self.assertIn("access-key-secret", flags)  # the help screens were parsed
        missing = sorted(f for f in flags if "--" + f not in self.text)
        self.assertEqual(missing, [])

    def test_documents_every_command(self):
        helped = run_tarvo("--help")
        products = set(re.findall(r"^  (\S+) ", helped.split("\nProducts:\n", 1)[1], re.M))
        offered = run_tarvo(COMP_LINE="tarvo ", COMP_POINT="6").split()
        commands = [c for c in offered if c not in products] + ["version", "help"]
        commands += ["configure " + c for c in run_tarvo(COMP_LINE="tarvo configure ", COMP_POINT="16").split()]
        self.assertIn("auto-completion", commands)
        self.assertIn("configure delete", commands)
        # A command is documented where a line starts with its name in bold.
        missing = [c for c in commands
                   if not re.search(r'^(?:\.B[IR]? "?|\\fB)%s\b' % re.escape(c), self.text, re.M)]
        self.assertEqual(missing, [])

if __name__ == "__main__":
    PAGE = os.path.abspath(sys.argv.pop(1))
    TARVO = os.path.abspath(sys.argv.pop(1))
    unittest.main()
