#!/usr/bin/env python3
"""Builds the Debian package and the plain install of a build tree and checks
what a user gets: the files, the declared dependencies, and a tarvo that runs
from anywhere with nothing but its own executable.

usage: check_package.py <build dir> <source dir> <version> [unittest options]

Needs cpack, dpkg-deb and dpkg-shlibdeps (Debian packages cmake, dpkg-dev).
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = SOURCE = VERSION = None

# What an install holds, relative to the prefix, and nothing else.
INSTALLED = {"bin/tarvo", "share/man/man1/tarvo.1.gz", "share/doc/tarvo/README.md"}

# The library tarvo opens with dlopen when it first sends: no linker records
# it, so the package must declare its package by hand.
DLOPENED = ("libcurl.so.4",)


def owner(path):
    """The Debian package that ships a library, with or without the /usr merge."""
    candidates = [path]
    if path.startswith("/lib"):
        candidates.append("/usr" + path)
    elif path.startswith("/usr/lib"):
        candidates.append(path[len("/usr"):])
    for candidate in candidates:
        found = subprocess.run(["dpkg", "-S", candidate], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
        if found.returncode == 0:
            return found.stdout.split(":")[0]
    raise AssertionError("no package ships " + path)


def linked_libraries(binary):
    """Paths of the shared libraries the dynamic linker loads for binary."""
    ldd = subprocess.run(["ldd", binary], check=True, stdout=subprocess.PIPE, text=True).stdout
    return re.findall(r"=> (/\S+)", ldd)


def dlopened_libraries():
    cache = subprocess.run(["ldconfig", "-p"], check=True, stdout=subprocess.PIPE, text=True).stdout
    paths = []
    for name in DLOPENED:
        m = re.search(r"^\s*%s \(.*\) => (\S+)$" % re.escape(name), cache, re.M)
        assert m, "%s is not installed here" % name
        paths.append(m.group(1))
    return paths


def files_under(root):
    found = set()
    for base, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(base, name), root))
    return found


def clean_env(home, **extra):
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8", "TZ": "UTC"}
    env.update(extra)
    return env


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tarvo-package-")
        out = os.path.join(cls.tmp, "out")
        subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out],
                       check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(out, debs[0])
        cls.root = os.path.join(cls.tmp, "root")
        subprocess.run(["dpkg", "-x", cls.deb, cls.root], check=True)
        cls.info = subprocess.run(["dpkg", "-I", cls.deb], check=True, stdout=subprocess.PIPE, text=True).stdout

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def field(self, name):
        m = re.search(r"^ %s: (.*)$" % re.escape(name), self.info, re.M)
        self.assertIsNotNone(m, "no %s in dpkg -I:\n%s" % (name, self.info))
        return m.group(1)

    def test_name_version_and_file_name(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], check=True, stdout=subprocess.PIPE,
                              text=True).stdout.strip()
        self.assertEqual(os.path.basename(self.deb), "tarvo_%s_%s.deb" % (VERSION, arch))
        self.assertEqual(self.field("Package"), "tarvo")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Architecture"), arch)

    def test_depends_on_every_runtime_library(self):
        depends = {re.split(r"[ (]", d.strip())[0] for d in self.field("Depends").split(",")}
        binary = os.path.join(self.root, "usr", "bin", "tarvo")
        needed = {owner(path) for path in linked_libraries(binary)} | {
            owner(path) for path in dlopened_libraries()}
        self.assertIn("libc6", needed)
        self.assertIn("libcurl4", needed)
        # The C++ runtime is linked in: binding it at every start would cost a
        # completion more than all its own work.
        if os.environ.get("TARVO_STATIC_RUNTIME") == "1":
            self.assertFalse({"libstdc++6", "libgcc-s1"} & needed, needed)
        self.assertEqual(needed - depends, set(), self.field("Depends"))
        # A build-time library must not leak into the runtime dependencies.
        self.assertFalse({d for d in depends if d.endswith("-dev")}, depends)

    def test_holds_the_program_the_manual_and_nothing_else(self):
        self.assertEqual(files_under(os.path.join(self.root, "usr")), INSTALLED)
        binary = os.path.join(self.root, "usr", "bin", "tarvo")
        self.assertTrue(os.access(binary, os.X_OK))
        description = subprocess.run(["file", "-b", binary], check=True, stdout=subprocess.PIPE, text=True).stdout
        self.assertNotIn("not stripped", description)

    def test_manual_page_is_the_current_source(self):
        with gzip.open(os.path.join(self.root, "usr/share/man/man1/tarvo.1.gz")) as packed, \
                open(os.path.join(SOURCE, "man", "tarvo.1"), "rb") as source:
            self.assertEqual(packed.read(), source.read())

    def test_runs_from_any_directory_without_the_source_tree(self):
        binary = os.path.join(self.root, "usr", "bin", "tarvo")
        elsewhere = os.path.join(self.tmp, "elsewhere")
        home = os.path.join(self.tmp, "home")
        os.makedirs(elsewhere)
        os.makedirs(home)
        version = subprocess.run([binary, "version"], cwd=elsewhere, env=clean_env(home),
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual((version.returncode, version.stdout, version.stderr), (0, (VERSION + "\n").encode(), b""))
        # The catalogue is compiled in: an API resolves with no api-meta/ anywhere near.
        dry = subprocess.run([binary, "gux", "DescribeZones", "--dryrun", "--region", "qb-north-1"],
                             cwd=elsewhere, env=clean_env(home, ZEPHRACLOUD_IGNORE_PROFILE="TRUE"),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(dry.returncode, 0, dry.stderr)
        self.assertIn(b"GET /?Accesskey=&Action=DescribeZones&Region=qb-north-1&", dry.stdout)

    def test_sends_a_signed_request_through_libcurl(self):
        binary = os.path.join(self.root, "usr", "bin", "tarvo")
        call = subprocess.run([sys.executable, os.path.join(SOURCE, "tests", "sandbox", "with_sandbox.py"),
                               "--temp-home", "--", binary, "gux", "DescribeRegions"],
                              cwd=self.tmp, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(call.returncode, 0, call.stderr)
        self.assertIn(b'\t"RegionId": "qb-north-1",\n', call.stdout)


class Install(unittest.TestCase):
    def test_cmake_install_puts_program_and_manual_under_the_prefix(self):
        prefix = tempfile.mkdtemp(prefix="tarvo-install-")
        try:
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            self.assertEqual(files_under(prefix), INSTALLED)
        finally:
            shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    SOURCE = os.path.abspath(sys.argv.pop(1))
    VERSION = sys.argv.pop(1)
    unittest.main()
