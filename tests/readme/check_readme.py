#!/usr/bin/env python3
"""Runs the commands that README.md shows and compares what they print.

    check_readme.py <tarvo> <README.md>

Every fenced block whose language is sh, shell, bash or console (or none) must
be marked by an HTML comment on the line before its opening fence:

  <!-- readme-test -->             the block is run
  <!-- readme-test input: A B C -->  the block's one command is run at a
                                     terminal, typing A, B, C (each followed by
                                     Enter) at its prompts; the block shows the
                                     whole screen, answers included
  <!-- readme-exempt: REASON -->     not run (builds, installs packages);
                                     listed as exempt on every run

In a tested block, lines beginning with "$ " are commands (a command goes on
over the next line after a trailing backslash, and over lines beginning with
"> ", as in a quoted string that spans lines) and the lines after a command are
what it prints, standard output and standard error together, compared
exactly; a command followed by no lines must print nothing. In what a block
shows, "..." stands for any text within a line, and a line holding only
"..." for any number of lines. A tested block without "$ " lines holds bare
commands whose output is not compared. Every command must exit with status 0,
so a README that shows a failure writes `|| echo "exit status $?"`.

The blocks run in order, in one sh session per command, as a user "you"
whose home starts like a fresh Debian account (empty .bashrc and .profile),
with tarvo installed as /usr/bin/tarvo. All of this lives in one temporary
directory, whose path is taken out of the output, so /home/you and
/usr/bin/tarvo print as a reader would see them. The working directory holds
the repository's tests/ and tools/ and build/tarvo. API calls go to the local
sandbox (tests/sandbox), whose key pair is QBTESTKEYID / qbtestsecret.
"""
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^(```+|~~~+)\s*([A-Za-z0-9_+-]*)")
MARK = re.compile(r"^<!--\s*readme-(test|exempt)\s*(?::\s*(.*?)|input:\s*(.*?))?\s*-->$")
SHELL_LANGS = {"", "sh", "shell", "bash", "console"}
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))


class Block:
    def __init__(self, line, lang, mark, reason, answers, lines):
        self.line, self.lang, self.mark, self.reason, self.lines = line, lang, mark, reason, lines
        self.answers = answers.split() if answers else None


def parse_blocks(text):
    """Fenced blocks with the marker before each; unmarked shell blocks are errors."""
    lines = text.split("\n")
    blocks, errors = [], []
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        fence, lang, start = m.group(1), m.group(2), i
        body = []
        i += 1
        while i < len(lines) and not lines[i].startswith(fence):
            body.append(lines[i])
            i += 1
        i += 1
        if lang not in SHELL_LANGS:
            continue
        before = lines[start - 1].strip() if start > 0 else ""
        mark = MARK.match(before)
        if not mark:
            errors.append("README.md:%d: a %s block without <!-- readme-test --> or <!-- readme-exempt: ... -->"
                          % (start + 1, lang or "plain"))
            continue
        kind, reason, answers = mark.group(1), mark.group(2), mark.group(3)
        if kind == "exempt" and not reason:
            errors.append("README.md:%d: readme-exempt needs a reason" % (start + 1))
            continue
        if kind == "test" and reason:
            errors.append("README.md:%d: unknown readme-test option %r" % (start + 1, reason))
            continue
        blocks.append(Block(start + 1, lang, kind, reason, answers, body))
    return blocks, errors


def commands_of(block):
    """(line number, command, expected output or None) for each command."""
    body = block.lines
    prompted = any(l.startswith("$ ") for l in body)
    out = []
    i = 0
    while i < len(body):
        line = body[i]
        number = block.line + 1 + i
        if not prompted:
            i += 1
            if line.strip() and not line.lstrip().startswith("#"):
                command = line
                while command.endswith("\\") and i < len(body):
                    command += "\n" + body[i]
                    i += 1
                out.append((number, command, None))
            continue
        if not line.startswith("$ "):
            raise SystemExit("README.md:%d: output before the first command" % number)
        command = line[2:]
        i += 1
        while i < len(body) and (command.endswith("\\") or body[i].startswith("> ")):
            command += "\n" + (body[i][2:] if body[i].startswith("> ") else body[i])
            i += 1
        expected = []
        while i < len(body) and not body[i].startswith("$ "):
            expected.append(body[i])
            i += 1
        out.append((number, command, expected))
    return out


def pattern_of(expected):
    parts = []
    for line in expected:
        if line == "...":
            parts.append(r"(?:[^\n]*\n)*?")
        else:
            parts.append("[^\\n]*".join(re.escape(piece) for piece in line.split("...")) + r"\n")
    return re.compile("".join(parts), re.S)


class Session:
    def __init__(self, tarvo, root):
        self.root = root
        self.home = os.path.join(root, "home", "you")
        self.work = os.path.join(root, "work")
        bindir = os.path.join(root, "usr", "bin")
        for d in (self.home, self.work, bindir, os.path.join(root, "tmp"), os.path.join(self.work, "build")):
            os.makedirs(d, exist_ok=True)
        for name in (".bashrc", ".profile"):
            open(os.path.join(self.home, name), "w").close()
        shutil.copy2(tarvo, os.path.join(bindir, "tarvo"))
        os.symlink(os.path.join(bindir, "tarvo"), os.path.join(self.work, "build", "tarvo"))
        for name in ("tests", "tools", "api-meta"):
            os.symlink(os.path.join(SOURCE, name), os.path.join(self.work, name))
        keep = ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "SSL_CERT_FILE",
                "SANDBOX_PORT", "SANDBOX_CA", "SANDBOX_PROXY", "SANDBOX_LOG")
        self.env = {k: os.environ[k] for k in keep if k in os.environ}
        self.env.update(PATH=bindir + ":/usr/bin:/bin", HOME=self.home, MOCK_USER_HOME_DIR=self.home,
                        TMPDIR=os.path.join(root, "tmp"), LANG="C.UTF-8", TZ="UTC", TERM="dumb",
                        USER="you", LOGNAME="you")

    def clean(self, data):
        text = data.decode("utf-8", "replace").replace("\r\n", "\n")
        return text.replace(self.root, "")

    def run(self, command):
        proc = subprocess.run(["sh", "-c", command], cwd=self.work, env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        return proc.returncode, self.clean(proc.stdout)

    def run_at_terminal(self, command, answers, expected_text):
        """Types each answer once the screen shows everything before it in expected_text."""
        stops, at = [], 0
        for answer in answers:
            found = expected_text.find(answer + "\n", at)
            if found < 0:
                return None, "the block does not show the answer %r" % answer
            stops.append(found)
            at = found + len(answer) + 1
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(self.work)
            os.execve("/bin/sh", ["sh", "-c", command], self.env)
        seen = b""
        typed = 0
        for answer, stop in zip(answers, stops):
            want = expected_text[:stop]
            idle = 0
            while self.clean(seen) != want:
                shown = self.clean(seen)
                shown = shown[:-1] if shown.endswith("\r") else shown
                if not want.startswith(shown) or idle > 300:  # 300 quiet polls: a safety net, not a timing check
                    break
                ready, _, _ = select.select([fd], [], [], 0.1)
                if not ready:
                    idle += 1
                    continue
                idle = 0
                try:
                    chunk = os.read(fd, 4096)
                except OSError:
                    chunk = b""
                if not chunk:
                    break
                seen += chunk
            if self.clean(seen) != want:
                break
            os.write(fd, answer.encode() + b"\r")
            typed += 1
        if typed < len(answers):
            os.kill(pid, signal.SIGKILL)  # it waits for an answer that will not come
        while True:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        _, status = os.waitpid(pid, 0)
        os.close(fd)
        return os.waitstatus_to_exitcode(status), self.clean(seen)


def check(tarvo, readme):
    with open(readme, encoding="utf-8") as f:
        blocks, errors = parse_blocks(f.read())
    root = tempfile.mkdtemp(prefix="tarvo-readme-")
    failures = list(errors)
    try:
        session = Session(os.path.abspath(tarvo), root)
        for block in blocks:
            if block.mark == "exempt":
                print("exempt  README.md:%d (%s)" % (block.line, block.reason))
                continue
            commands = commands_of(block)
            if block.answers is not None and (len(commands) != 1 or commands[0][2] is None):
                failures.append("README.md:%d: an input block holds exactly one $ command" % block.line)
                continue
            for number, command, expected in commands:
                text = "\n".join(expected) + "\n" if expected else ""
                if block.answers is not None:
                    status, output = session.run_at_terminal(command, block.answers, text)
                else:
                    status, output = session.run(command)
                print("run     README.md:%d $ %s" % (number, command.replace("\n", " ")))
                problems = []
                if status != 0:
                    problems.append("exit status %s" % status)
                if expected is not None and not pattern_of(expected).fullmatch(output):
                    problems.append("output differs")
                if problems:
                    failures.append("README.md:%d: %s: %s\n--- shown\n%s--- printed\n%s---"
                                    % (number, command, ", ".join(problems), text, output))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for failure in failures:
        print("FAIL " + failure, file=sys.stderr)
    return 1 if failures else 0


def main(argv):
    if len(argv) == 4 and argv[1] == "--inside":
        return check(argv[2], argv[3])
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    sandbox = os.path.join(SOURCE, "tests", "sandbox", "with_sandbox.py")
    return subprocess.call([sys.executable, sandbox, "--idle-timeout", "600", "--max-seconds", "1200", "--",
                            sys.executable, os.path.abspath(__file__), "--inside",
                            os.path.abspath(argv[1]), os.path.abspath(argv[2])])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
