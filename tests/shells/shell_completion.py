#!/usr/bin/env python3
"""Completion in real interactive shells.

Installs tarvo's completion into a temporary home (HOME and
MOCK_USER_HOME_DIR both point there), starts an interactive bash and an
interactive zsh inside a private tmux server, types partial command lines,
presses Tab and reads the screen back.

The built binary is reached as `tarvo` through a symlink in a temporary PATH
directory; the shells start from a clean environment and read only the rc
files written here, so the user's dotfiles play no part.

Product, API and parameter completion come from the catalogue dispatcher;
those steps are skipped, with a message, while `tarvo help` lists no `gux`.

Exits 77 (skipped) when bash, zsh or tmux is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
PROMPT = "> "
WAIT_SECONDS = 20


class Tmux:
    def __init__(self, socket):
        self.socket = socket

    def run(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null"] + list(args),
                              check=check, capture_output=True, text=True)

    def screen(self, target):
        return self.run("capture-pane", "-p", "-t", target).stdout

    def last_line(self, target):
        lines = [l.rstrip() for l in self.screen(target).splitlines() if l.strip()]
        return lines[-1] if lines else ""

    def wait_for_line(self, target, want):
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            if self.last_line(target) == want:
                return True
            time.sleep(0.1)
        return False


def product_completion_available(env):
    out = subprocess.run(["tarvo", "help"], env=env, capture_output=True, text=True).stdout
    return re.search(r"^\s+gux\s", out, re.M) is not None


def main():
    if len(sys.argv) != 2:
        print("usage: shell_completion.py <tarvo>", file=sys.stderr)
        return 2
    missing = [tool for tool in ("bash", "zsh", "tmux") if shutil.which(tool) is None]
    if missing:
        print("SKIP: not installed: " + ", ".join(missing))
        return SKIP

    binary = os.path.realpath(sys.argv[1])
    root = tempfile.mkdtemp(prefix="tarvo-shells-")
    tmux = Tmux(os.path.join(root, "tmux.sock"))
    failures = []
    try:
        home = os.path.join(root, "home")
        bindir = os.path.join(root, "bin")
        tmpdir = os.path.join(root, "tmp")
        for d in (home, bindir, tmpdir):
            os.makedirs(d)
        os.symlink(binary, os.path.join(bindir, "tarvo"))
        with open(os.path.join(home, ".bashrc"), "w") as f:
            f.write("PS1='%s'\n" % PROMPT)
        with open(os.path.join(home, ".zshrc"), "w") as f:
            f.write("PROMPT='%s'\nbindkey -e\n" % PROMPT)

        env = {
            "HOME": home,
            "MOCK_USER_HOME_DIR": home,
            "PATH": bindir + ":/usr/bin:/bin",
            "TMPDIR": tmpdir,
            "LANG": "C.UTF-8",
            "TERM": "screen",
        }
        install = subprocess.run(["tarvo", "auto-completion"], env=env, capture_output=True, text=True)
        if install.returncode != 0 or install.stderr:
            print("FAIL: install: status %d, stderr %r" % (install.returncode, install.stderr))
            return 1
        products = product_completion_available(env)

        env_args = ["env", "-i"] + ["%s=%s" % kv for kv in sorted(env.items())]
        shells = {
            "bash": env_args + ["bash", "-i"],
            "zsh": env_args + ["zsh", "-d", "-i"],
        }
        tmux.run("new-session", "-d", "-s", "bash", "-x", "200", "-y", "40", *shells["bash"])
        tmux.run("new-session", "-d", "-s", "zsh", "-x", "200", "-y", "40", *shells["zsh"])

        # (typed text, completed text, needs the dispatcher); the marker X shows
        # whether the shell put a blank after the completion.
        steps = [
            ("tarvo conf", "tarvo configure", False),
            ("tarvo configure li", "tarvo configure list", False),
            ("tarvo auto-completion --unin", "tarvo auto-completion --uninstall", False),
            ("tarvo gu", "tarvo gux", True),
            ("tarvo gux DescribeReg", "tarvo gux DescribeRegions", True),
            ("tarvo gux DescribeRegions --Acc", "tarvo gux DescribeRegions --AcceptLanguage", True),
        ]
        for shell in ("bash", "zsh"):
            if not tmux.wait_for_line(shell, PROMPT.rstrip()):
                failures.append("%s: no prompt\n%s" % (shell, tmux.screen(shell)))
                continue
            blank = " " if shell == "bash" else ""
            for typed, completed, needs_products in steps:
                if needs_products and not products:
                    print("SKIP %s: %r: product completion needs the catalogue dispatcher "
                          "(`tarvo help` lists no gux yet)" % (shell, typed))
                    continue
                tmux.run("send-keys", "-t", shell, "-l", typed)
                tmux.run("send-keys", "-t", shell, "Tab")
                tmux.run("send-keys", "-t", shell, "-l", "X")
                want = PROMPT + completed + blank + "X"
                if tmux.wait_for_line(shell, want):
                    print("ok %s: %r -> %r" % (shell, typed, completed + blank))
                else:
                    failures.append("%s: %r: want line %r, screen:\n%s" % (shell, typed, want, tmux.screen(shell)))
                tmux.run("send-keys", "-t", shell, "C-u")
                if not tmux.wait_for_line(shell, PROMPT.rstrip()):
                    failures.append("%s: line not cleared after %r" % (shell, typed))
                    break
    finally:
        tmux.run("kill-server", check=False)
        shutil.rmtree(root, ignore_errors=True)

    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
