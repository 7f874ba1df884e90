#!/usr/bin/env python3
"""Runs tarvo end to end from tables of cases kept as JSON data.

Each case file holds a list of cases. A case:
  name        unique within its file
  args        list of arguments after the program name
  env         extra environment variables (values may use {HOME} and {TMPDIR})
  stdin       bytes fed on standard input (default: nothing)
  files       files created before the run: path -> content; "~/" is the
              temporary HOME, "$TMPDIR/" the case's temporary directory.
              A content of null creates a directory instead.
  modes       path -> octal mode string, applied after files are created
  stdout, stderr, status     exact expectations (omit one to skip it)
  stdout_re, stderr_re       full-match regular expressions instead
  binary      "tarvo" (default) or "fixture": the build of tarvo whose catalogue
              is the small test catalogue tests/fixtures/api-meta
  files_after path -> exact content, or null for "must not exist"
  modes_after path -> octal mode string the file must have
Any string may instead be {"hex": "..."} for bytes that are not UTF-8.
"{BINARY}" anywhere in a case (files and expectations included) stands for
the real path of the binary the case runs, as the running program sees it.

Each case runs with a clean environment: PATH, HOME, TMPDIR, TZ=UTC and
LANG=C.UTF-8 plus what it sets, so no case can see or change the real home.
"""
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile


def to_bytes(v):
    if v is None:
        return None
    if isinstance(v, dict) and "hex" in v:
        return bytes.fromhex(v["hex"])
    if isinstance(v, str):
        return v.encode("utf-8")
    raise TypeError("unsupported value %r" % (v,))


def expand(text, home, tmp):
    return text.replace("{HOME}", home).replace("{TMPDIR}", tmp)


def resolve(path, home, tmp):
    if path.startswith("~/"):
        return os.path.join(home, path[2:])
    if path.startswith("$TMPDIR/"):
        return os.path.join(tmp, path[len("$TMPDIR/"):])
    return expand(path, home, tmp)


def show(b):
    return repr(b) if b is not None else "None"


def with_binary(value, binary):
    if isinstance(value, str):
        return value.replace("{BINARY}", binary)
    if isinstance(value, list):
        return [with_binary(v, binary) for v in value]
    if isinstance(value, dict):
        return {with_binary(k, binary): with_binary(v, binary) for k, v in value.items()}
    return value


def run_case(binaries, case, workdir):
    binary = binaries[case.get("binary", "tarvo")]
    case = with_binary(case, os.path.realpath(binary))
    name = case["name"]
    root = tempfile.mkdtemp(prefix="case-", dir=workdir)
    home = os.path.join(root, "home")
    tmp = os.path.join(root, "tmp")
    os.makedirs(home)
    os.makedirs(tmp)
    failures = []
    try:
        for path, content in case.get("files", {}).items():
            p = resolve(path, home, tmp)
            if content is None:
                os.makedirs(p, exist_ok=True)
                continue
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, "wb") as f:
                f.write(to_bytes(content))
        for path, mode in case.get("modes", {}).items():
            os.chmod(resolve(path, home, tmp), int(mode, 8))

        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "TMPDIR": tmp,
            "TZ": "UTC",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        }
        for k, v in case.get("env", {}).items():
            env[k] = expand(v, home, tmp)
        args = [to_bytes(expand(a, home, tmp)) if isinstance(a, str) else to_bytes(a)
                for a in case.get("args", [])]
        stdin = to_bytes(case.get("stdin", ""))
        proc = subprocess.run([binary] + args, input=stdin, env=env, cwd=root,
                              capture_output=True, timeout=case.get("timeout", 60))

        for stream, got in (("stdout", proc.stdout), ("stderr", proc.stderr)):
            if stream in case:
                want = to_bytes(case[stream])
                if got != want:
                    failures.append("%s differs\n  want: %s\n  got:  %s" % (stream, show(want), show(got)))
            if stream + "_re" in case:
                pattern = expand(case[stream + "_re"], home, tmp)
                if not re.fullmatch(pattern.encode("utf-8"), got, re.S):
                    failures.append("%s does not match %r\n  got:  %s" % (stream, pattern, show(got)))
        if "status" in case and proc.returncode != case["status"]:
            failures.append("status: want %d, got %d" % (case["status"], proc.returncode))
        for path, content in case.get("files_after", {}).items():
            p = resolve(path, home, tmp)
            if content is None:
                if os.path.lexists(p):
                    failures.append("%s should not exist" % path)
                continue
            try:
                with open(p, "rb") as f:
                    got = f.read()
            except OSError as e:
                failures.append("%s: %s" % (path, e))
                continue
            want = to_bytes(expand(content, home, tmp)) if isinstance(content, str) else to_bytes(content)
            if got != want:
                failures.append("%s differs\n  want: %s\n  got:  %s" % (path, show(want), show(got)))
        for path, mode in case.get("modes_after", {}).items():
            p = resolve(path, home, tmp)
            try:
                got = stat.S_IMODE(os.stat(p).st_mode)
            except OSError as e:
                failures.append("%s: %s" % (path, e))
                continue
            if got != int(mode, 8):
                failures.append("%s mode: want %s, got %o" % (path, mode, got))
    except subprocess.TimeoutExpired:
        failures.append("timed out")
    finally:
        for dirpath, dirnames, _ in os.walk(root):
            for d in dirnames:
                try:
                    os.chmod(os.path.join(dirpath, d), 0o700)
                except OSError:
                    pass
        shutil.rmtree(root, ignore_errors=True)
    return name, failures


def main():
    argv = sys.argv[1:]
    binaries = {}
    if len(argv) >= 2 and argv[0] == "--fixture-binary":
        binaries["fixture"] = os.path.abspath(argv[1])
        argv = argv[2:]
    if len(argv) < 2:
        print("usage: run_cases.py [--fixture-binary <tarvo-fixture>] <tarvo> <cases.json>...", file=sys.stderr)
        return 2
    binaries["tarvo"] = os.path.abspath(argv[0])
    workdir = tempfile.mkdtemp(prefix="tarvo-e2e-")
    failed = 0
    total = 0
    try:
        for path in argv[1:]:
            with open(path, encoding="utf-8") as f:
                cases = json.load(f)
            names = set()
            for case in cases:
                total += 1
                if case["name"] in names:
                    print("%s: duplicate case name %r" % (path, case["name"]))
                    failed += 1
                    continue
                names.add(case["name"])
                if case.get("binary", "tarvo") not in binaries:
                    print("%s: %s: no binary %r given" % (path, case["name"], case.get("binary")))
                    failed += 1
                    continue
                name, failures = run_case(binaries, case, workdir)
                if failures:
                    failed += 1
                    print("FAIL %s: %s" % (os.path.basename(path), name))
                    for fl in failures:
                        print("  " + fl.replace("\n", "\n  "))
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    print("%d of %d cases passed" % (total - failed, total))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
