#!/usr/bin/env python3
"""Runs one command against a fresh sandbox, then stops the sandbox.

    tests/sandbox/with_sandbox.py [options] [sandbox options] -- COMMAND [ARG...]

The command sees http_proxy/https_proxy (and the upper-case forms) pointing
at the sandbox, SSL_CERT_FILE naming its CA, no no_proxy, and SANDBOX_PORT,
SANDBOX_CA, SANDBOX_PROXY, SANDBOX_LOG (the request log, JSON lines).
With --temp-home it also gets a temporary home (USERPROFILE) whose
.tarvo/config.json holds a default profile with the sandbox's key pair.
Options not listed below go to sandbox.py (--script, --reply, --strict-headers, ...).
Exit status: the command's, or 125 when the sandbox could not start.
"""
import argparse
import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def parse(argv):
    if "--" not in argv:
        raise SystemExit("usage: with_sandbox.py [options] -- COMMAND [ARG...]")
    cut = argv.index("--")
    command = argv[cut + 1:]
    if not command:
        raise SystemExit("with_sandbox.py: no command after --")
    p = argparse.ArgumentParser(add_help=True, description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--log", help="request log path, kept afterwards (default: a temporary file, removed)")
    p.add_argument("--print-log", action="store_true", help="copy the request log to standard error at the end")
    p.add_argument("--temp-home", action="store_true", help="give the command a home with a sandbox profile")
    p.add_argument("--region", default="qb-north-1", help="region of the --temp-home profile")
    p.add_argument("--protocol", default="https", help="protocol of the --temp-home profile (https or http)")
    p.add_argument("--language", default="en", help="language of the --temp-home profile")
    p.add_argument("--access-key-id", default="QBTESTKEYID")
    p.add_argument("--access-key-secret", default="qbtestsecret")
    p.add_argument("--ready-timeout", type=float, default=30, help="seconds to wait for the sandbox to start")
    opts, rest = p.parse_known_args(argv[:cut])
    return opts, rest, command


def read_ready(path):
    info = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            info[key] = shlex.split(value)[0] if value else ""
    return info


def write_profile(home, opts):
    os.makedirs(os.path.join(home, ".tarvo"), mode=0o755)
    config = {"current": "default",
              "profiles": [{"name": "default", "region": opts.region, "access_key_id": opts.access_key_id,
                            "access_key_secret": opts.access_key_secret, "language": opts.language,
                            "protocol": opts.protocol}],
              "meta_path": ""}
    with open(os.path.join(home, ".tarvo", "config.json"), "w") as f:
        f.write(json.dumps(config, indent="\t", ensure_ascii=False))


def interrupted(signum, frame):
    raise KeyboardInterrupt()


def main(argv):
    opts, sandbox_args, command = parse(argv)
    work = tempfile.mkdtemp(prefix="with-sandbox-")
    log = os.path.abspath(opts.log) if opts.log else os.path.join(work, "requests.jsonl")
    ready = os.path.join(work, "ready")
    errors = open(os.path.join(work, "sandbox.err"), "w+")
    proc = subprocess.Popen([sys.executable, os.path.join(HERE, "sandbox.py"), "--ready-file", ready, "--log", log,
                             "--access-key-id", opts.access_key_id, "--access-key-secret", opts.access_key_secret,
                             *sandbox_args],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)
    status = 125
    # Stop the sandbox also when the wrapper itself is told to stop.
    signal.signal(signal.SIGTERM, interrupted)
    try:
        deadline = time.monotonic() + opts.ready_timeout
        while not os.path.exists(ready):
            if proc.poll() is not None or time.monotonic() > deadline:
                errors.seek(0)
                sys.stderr.write("with_sandbox.py: sandbox did not start\n" + errors.read())
                return 125
            time.sleep(0.05)
        info = read_ready(ready)
        env = dict(os.environ)
        for name in ("no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"):
            env.pop(name, None)
        proxy = info["SANDBOX_PROXY"]
        env.update(http_proxy=proxy, https_proxy=proxy, HTTP_PROXY=proxy, HTTPS_PROXY=proxy,
                   SSL_CERT_FILE=info["SANDBOX_CA"], SANDBOX_PORT=info["SANDBOX_PORT"],
                   SANDBOX_CA=info["SANDBOX_CA"], SANDBOX_PROXY=proxy, SANDBOX_LOG=log)
        if opts.temp_home:
            home = os.path.join(work, "home")
            write_profile(home, opts)
            env.pop("HOMEDRIVE", None)
            env.pop("HOMEPATH", None)
            env["USERPROFILE"] = home
            env["SANDBOX_HOME"] = home
        try:
            status = subprocess.call(command, env=env)
            if status < 0:  # killed by a signal: report it as a shell would
                status = 128 - status
        except OSError as e:
            sys.stderr.write("with_sandbox.py: cannot run %s: %s\n" % (command[0], e))
            status = 127
        if opts.print_log and os.path.exists(log):
            with open(log) as f:
                sys.stderr.write(f.read())
        return status
    except KeyboardInterrupt:
        return 130
    finally:
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        errors.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
