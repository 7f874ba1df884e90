#!/usr/bin/env python3
"""What `tarvo auto-completion` leaves on disk where a case table cannot look.

- Removal leaves exactly one "complete-<digits>" file, mode 0600, in $TMPDIR,
  holding the kept lines, and no backup beside the rc file.
- An executable path that the shell would split or interpret is never written
  into an rc file (the binary is linked or copied to such a path and run there).
"""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile


def run(binary, home, tmpdir, *args):
    env = {"HOME": home, "MOCK_USER_HOME_DIR": home, "TMPDIR": tmpdir, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
    return subprocess.run([binary] + list(args), env=env, cwd=home, capture_output=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def fresh(root, name):
    home = os.path.join(root, name, "home")
    tmpdir = os.path.join(root, name, "tmp")
    os.makedirs(home)
    os.makedirs(tmpdir)
    return home, tmpdir


def check_removal_leaves_private_copy(binary, root, failures):
    home, tmpdir = fresh(root, "removal")
    rc = os.path.join(home, ".bashrc")
    with open(rc, "wb") as f:
        f.write(b"a\r\n\r\ncomplete -C %s tarvo\r\nb" % binary.encode())
    proc = run(binary, home, tmpdir, "auto-completion", "--uninstall")
    if proc.returncode != 0 or proc.stderr:
        failures.append("removal: status %d, stderr %r" % (proc.returncode, proc.stderr))
    if read(rc) != b"a\n\nb\n":
        failures.append("removal: rc now %r" % read(rc))
    if os.path.lexists(rc + ".bck"):
        failures.append("removal: backup left behind")
    left = os.listdir(tmpdir)
    if len(left) != 1 or not re.fullmatch(r"complete-[0-9]+", left[0]):
        failures.append("removal: temporary directory holds %r" % left)
        return
    tmp = os.path.join(tmpdir, left[0])
    mode = stat.S_IMODE(os.stat(tmp).st_mode)
    if mode != 0o600:
        failures.append("removal: %s has mode %o" % (left[0], mode))
    if read(tmp) != b"a\n\nb\n":
        failures.append("removal: %s holds %r" % (left[0], read(tmp)))


def place_binary(binary, path):
    os.makedirs(os.path.dirname(path))
    try:
        os.link(binary, path)
    except OSError:
        shutil.copy2(binary, path)


def check_unsafe_path_refused(binary, root, failures):
    for i, dirname in enumerate(["with blank", "semi;colon", "dollar$x", "quote'q"]):
        home, tmpdir = fresh(root, "unsafe%d" % i)
        exe = os.path.join(root, "unsafe%d" % i, dirname, "tarvo")
        place_binary(binary, exe)
        content = {".bashrc": b"x\n", ".zshrc": b"y\n"}
        for name, data in content.items():
            with open(os.path.join(home, name), "wb") as f:
                f.write(data)
        proc = run(exe, home, tmpdir, "auto-completion")
        reason = "unsafe path: only letters, digits and /._+-@ can be written into a shell start-up file"
        want_err = "".join("install completion failed for %s %s\n" % (exe, reason) for _ in content).encode()
        if proc.returncode != 1 or proc.stderr != want_err:
            failures.append("unsafe %r: status %d, stderr %r" % (dirname, proc.returncode, proc.stderr))
        for name, data in content.items():
            if read(os.path.join(home, name)) != data:
                failures.append("unsafe %r: %s changed to %r" % (dirname, name, read(os.path.join(home, name))))


def main():
    if len(sys.argv) != 2:
        print("usage: installer_files.py <tarvo>", file=sys.stderr)
        return 2
    binary = os.path.realpath(sys.argv[1])
    root = tempfile.mkdtemp(prefix="tarvo-installer-")
    failures = []
    try:
        check_removal_leaves_private_copy(binary, root, failures)
        check_unsafe_path_refused(binary, root, failures)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
