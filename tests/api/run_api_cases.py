#!/usr/bin/env python3
"""Runs tarvo's API calls end to end against the provider sandbox, from case
tables kept as JSON data.

    run_api_cases.py <tarvo> <cases.json>...

A case file is an object:
  sandbox     {"options": [...], "script": {...}}: one sandbox
              (tests/sandbox/sandbox.py) serves every case of the file;
              "script" maps Action names to replies. Omit it for cases that
              must not reach any server.
  cases       a list of cases.

A case:
  name        unique within its file
  args        arguments after the program name
  profile     fields of the default profile written to ~/.tarvo/config.json
              over {"region": "qb-north-1", "access_key_id": "QBTESTKEYID",
              "access_key_secret": "qbtestsecret", "language": "en",
              "protocol": "https"}; null writes no configuration file
  files       files written before the run, path (under HOME) -> text; with
              "profile": null they replace the configuration file (an empty,
              cut or non-JSON config.json, legacy files)
  proxy       true (default): http_proxy and https_proxy name the sandbox;
              a string: that proxy URL instead; false: no proxy
  cert        true (default): SSL_CERT_FILE names the sandbox's CA; false: unset
  env         more environment variables; values may use {HOME}, {TMPDIR},
              {SANDBOX_PROXY}, {SANDBOX_PORT}, {SANDBOX_CA}
  stdout, stderr, status    exact expectations (omit one to skip it)
  stdout_re, stderr_re      full-match regular expressions instead
  retry_log   N: standard error starts with N "ERROR http-client" log lines
              ending in ", Attempt 1" ... ", Attempt N", and the line times
              are at least 100 ms apart (the client waits between attempts)
  dump        "signed query" or "sigv4": the dry-run dump on standard output
              carries a signature that this runner recomputes
  leaks       texts that must appear nowhere in stdout or stderr (the
              --debug trace included): raw, percent-escaped (either hex case,
              a blank as %20 or +), JSON-escaped or in base64
  requests    what the sandbox received during the case, in order (CONNECT
              lines and connection events left out); the count must match.
              Each entry may hold: method, target, target_re, kind, action,
              headers (the exact [name, value] list, Proxy-* left out), body,
              failure (fields of the sandbox's refusal, e.g. {"Code": ...};
              default null, so any refused request fails the case), signed (true: the signature, the query
              and the form body are recomputed here and compared).
              Omitted: the requests are not examined.
  connections N: the sandbox saw requests on exactly N TCP connections
              during the case (CONNECT requests included)
Each case runs with a clean environment (PATH, HOME, USERPROFILE, TMPDIR,
TZ=UTC, LANG=C.UTF-8 plus what it sets), so no case sees the real home.
"""
import base64
import datetime
import hashlib
import hmac
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
SANDBOX = os.path.join(HERE, "..", "sandbox", "sandbox.py")
KEY_ID = "QBTESTKEYID"
SECRET = "qbtestsecret"
DEFAULT_PROFILE = {"name": "default", "region": "qb-north-1", "access_key_id": KEY_ID,
                   "access_key_secret": SECRET, "language": "en", "protocol": "https"}
LOG_LINE = re.compile(rb"(\d{4})/(\d\d)/(\d\d) (\d\d):(\d\d):(\d\d)\.(\d{6}) ERROR http-client .*, Attempt (\d+)\n")


# -- the signatures, computed here apart from tarvo ---------------------------

def escape(text, space):
    out = []
    for b in text.encode("utf-8"):
        c = chr(b)
        if c.isascii() and (c.isalnum() or c in "-_.~"):
            out.append(c)
        elif c == " ":
            out.append(space)
        else:
            out.append("%%%02X" % b)
    return "".join(out)


def canonical(params):
    pairs = sorted(params.items(), key=lambda kv: kv[0].encode("utf-8"))
    return "&".join(escape(k, "%20") + "=" + escape(v, "%20") for k, v in pairs)


def form(params):
    pairs = sorted(params.items(), key=lambda kv: kv[0].encode("utf-8"))
    return "&".join(escape(k, "+") + "=" + escape(v, "+") for k, v in pairs)


def hmac_hex(key, text):
    return hmac.new(key.encode("utf-8"), text.encode("utf-8"), hashlib.sha256).hexdigest()


def query_params(query):
    """The parameters of a query written in the canonical form (%20 for a blank)."""
    params = {}
    for pair in query.split("&"):
        name, _, value = pair.partition("=")
        params[urllib.parse.unquote(name)] = urllib.parse.unquote(value)
    return params


def check_signed_query(query):
    """The query is the canonical text of its own parameters, then &Signature=<HMAC of that text>."""
    head, sep, signature = query.rpartition("&Signature=")
    if not sep:
        return ["query has no &Signature=: %r" % query], {}, ""
    problems = []
    params = query_params(head)
    if canonical(params) != head:
        problems.append("query is not canonical:\n  sent: %s\n  want: %s" % (head, canonical(params)))
    if signature != hmac_hex(SECRET, head):
        problems.append("signature %s, want %s" % (signature, hmac_hex(SECRET, head)))
    return problems, params, signature


def sigv4_authorization(host, headers, body):
    amz = headers["x-amz-date"]
    region_service = re.search(r"Credential=[^/]*/\d{8}/([^/]*)/([^/]*)/aws4_request", headers["authorization"])
    if not region_service:
        return None
    region, service = region_service.groups()
    date = amz[:8]
    names = ["accept", "content-type", "host", "x-amz-date"]
    values = dict(headers, host=host)
    canonical_headers = "".join("%s:%s\n" % (n, values[n].strip()) for n in names)
    signed = ";".join(names)
    request = "\n".join(["POST", "/", "", canonical_headers, signed, hashlib.sha256(body.encode("utf-8")).hexdigest()])
    scope = "%s/%s/%s/aws4_request" % (date, region, service)
    to_sign = "\n".join(["AWS4-HMAC-SHA256", amz, scope, hashlib.sha256(request.encode("utf-8")).hexdigest()])
    key = ("AWS4" + SECRET).encode("utf-8")
    for part in (date, region, service, "aws4_request"):
        key = hmac.new(key, part.encode("utf-8"), hashlib.sha256).digest()
    signature = hmac.new(key, to_sign.encode("utf-8"), hashlib.sha256).hexdigest()
    return "AWS4-HMAC-SHA256 Credential=%s/%s, SignedHeaders=%s, Signature=%s" % (KEY_ID, scope, signed, signature)


def check_signed_request(entry):
    headers = {n.lower(): v for n, v in entry["headers"]}
    body = entry.get("body", "")
    # Also for a request the sandbox refused, whose kind it then logs as "rejected".
    if entry["method"] == "GET":
        kind = "get"
    elif headers.get("content-type", "").startswith("application/json"):
        kind = "json"
    else:
        kind = "form"
    if kind in ("get", "form"):
        problems, params, signature = check_signed_query(entry["query"])
        if kind == "form":
            want = form(dict(params, Signature=signature))
            if body != want:
                problems.append("form body:\n  sent: %s\n  want: %s" % (body, want))
        return problems
    if kind == "json":
        want = sigv4_authorization(entry["host"], headers, body)
        if headers.get("authorization") != want:
            return ["Authorization %r, want %r" % (headers.get("authorization"), want)]
        return []


def check_dump(kind, out):
    text = out.decode("utf-8", "replace")
    m = re.match(r"Skip invoke in dry-run mode, request is:\n-{36}\n(\S+) (\S+) HTTP/1\.1\r\n(.*?)\r\n\r\n(.*)\n\n\Z",
                 text, re.S)
    if not m:
        return ["not a dry-run dump: %r" % text]
    method, target, header_text, body = m.groups()
    headers = {}
    for line in header_text.split("\r\n"):
        name, _, value = line.partition(": ")
        headers[name.lower()] = value
    if kind == "signed query":
        return check_signed_query(target.partition("?")[2])[0]
    if kind == "sigv4":
        want = sigv4_authorization(headers.get("host"), headers, body)
        if headers.get("authorization") != want:
            return ["dump Authorization %r, want %r" % (headers.get("authorization"), want)]
        return []
    return ["unknown dump kind %r" % kind]


# -- the sandbox ---------------------------------------------------------------

class Sandbox:
    def __init__(self, setup, work):
        self.log = os.path.join(work, "requests.jsonl")
        ready = os.path.join(work, "ready")
        args = [sys.executable, SANDBOX, "--ready-file", ready, "--log", self.log,
                "--access-key-id", KEY_ID, "--access-key-secret", SECRET]
        if setup.get("script") is not None:
            script = os.path.join(work, "script.json")
            with open(script, "w") as f:
                json.dump(setup["script"], f)
            args += ["--script", script]
        args += setup.get("options", [])
        self.errors = open(os.path.join(work, "sandbox.err"), "w+")
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.errors)
        deadline = time.monotonic() + 30
        while not os.path.exists(ready):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.errors.seek(0)
                self.stop()
                raise RuntimeError("sandbox did not start\n" + self.errors.read())
            time.sleep(0.05)
        self.info = {}
        with open(ready) as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition("=")
                self.info[key] = value.strip("'")
        self.offset = 0

    def new_entries(self):
        """Requests logged since the last call, without CONNECT lines and events."""
        with open(self.log, "rb") as f:
            f.seek(self.offset)
            data = f.read()
        complete = data[:data.rfind(b"\n") + 1]
        self.offset += len(complete)
        entries = [json.loads(line) for line in complete.splitlines() if line.strip()]
        self.connections = len({e["conn"] for e in entries if "conn" in e})
        return [e for e in entries if e.get("kind") not in ("connect", "event")]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.errors.close()


# -- one case ------------------------------------------------------------------

def show(b):
    return repr(b)


def log_times(stderr, count):
    lines = stderr.splitlines(keepends=True)[:count]
    times, problems = [], []
    for n, line in enumerate(lines, 1):
        m = LOG_LINE.fullmatch(line)
        if not m or int(m.group(8)) != n:
            problems.append("log line %d: %r" % (n, line))
            continue
        y, mo, d, h, mi, s, us = (int(g) for g in m.groups()[:7])
        times.append(datetime.datetime(y, mo, d, h, mi, s, us))
    if len(lines) < count:
        problems.append("want %d log lines, got %d" % (count, len(lines)))
    for a, b in zip(times, times[1:]):
        if (b - a).total_seconds() < 0.1:
            problems.append("attempts %s and %s less than 100 ms apart" % (a.time(), b.time()))
    return problems


def check_requests(want, got):
    problems = []
    if len(want) != len(got):
        summary = ["%s %s (%s)" % (e.get("method"), e.get("target"), e.get("kind")) for e in got]
        return ["sandbox received %d requests, want %d: %s" % (len(got), len(want), summary)]
    for n, (w, e) in enumerate(zip(want, got), 1):
        def fail(what):
            problems.append("request %d: %s" % (n, what))
        for key in ("method", "target", "kind", "action", "body", "host"):
            if key in w and e.get(key) != w[key]:
                fail("%s %r, want %r" % (key, e.get(key), w[key]))
        if "target_re" in w and not re.fullmatch(w["target_re"], e.get("target", "")):
            fail("target %r does not match %r" % (e.get("target"), w["target_re"]))
        length = [v for n, v in e["headers"] if n.lower() == "content-length"]
        if length and length != [str(len(e.get("body", "").encode("utf-8")))]:
            fail("Content-Length %s for a body of %d bytes" % (length, len(e.get("body", "").encode("utf-8"))))
        if "headers" in w:
            sent = [h for h in e["headers"] if not h[0].lower().startswith("proxy-")]
            if sent != w["headers"]:
                fail("headers\n  sent: %s\n  want: %s" % (sent, w["headers"]))
        # A wanted failure names the fields that matter (its Code, say).
        refused, wanted = e.get("failure"), w.get("failure")
        if wanted is None and refused is not None:
            fail("sandbox refused it: %s" % (refused,))
        elif wanted is not None and (refused is None or any(refused.get(k) != v for k, v in wanted.items())):
            fail("sandbox's verdict %s, want %s" % (refused, wanted))
        if w.get("signed"):
            for p in check_signed_request(e):
                fail(p)
    return problems


def check_no_secrets(entries, stdout, stderr):
    secrets = {SECRET}
    for e in entries:
        for text in (e.get("query") or "", e.get("body") or ""):
            secrets.update(re.findall(r"(?:^|&)Signature=([0-9a-f]{64})", text))
        for name, value in e.get("headers", []):
            if name.lower() == "authorization":
                secrets.update(re.findall(r"Signature=([0-9a-f]{64})", value))
    if len(secrets) == 1 and entries:
        return ["no signature found in the requests received"]
    problems = []
    for secret in sorted(secrets):
        for stream, got in (("stdout", stdout), ("stderr", stderr)):
            if secret.encode("utf-8") in got:
                problems.append("%s shows the secret or signature %r" % (stream, secret))
    return problems


def encodings(text):
    """The forms in which a secret could show: raw, escaped for a URL or a
    form in either hex case, JSON-escaped, base64."""
    raw = text.encode("utf-8")
    forms = {raw, json.dumps(text)[1:-1].encode("utf-8"), base64.b64encode(raw)}
    for space in ("%20", "+"):
        upper = escape(text, space).encode("ascii")
        forms.update({upper, re.sub(rb"%[0-9A-F]{2}", lambda m: m.group(0).lower(), upper)})
    return forms


def check_leaks(texts, stdout, stderr):
    problems = []
    for text in texts:
        for form in sorted(encodings(text)):
            for stream, got in (("stdout", stdout), ("stderr", stderr)):
                if form in got:
                    problems.append("%s shows %r as %r" % (stream, text, form))
    return problems


def write_profile(home, profile):
    os.makedirs(os.path.join(home, ".tarvo"))
    config = {"current": "default", "profiles": [dict(DEFAULT_PROFILE, **profile)], "meta_path": ""}
    with open(os.path.join(home, ".tarvo", "config.json"), "w") as f:
        f.write(json.dumps(config, indent="\t", ensure_ascii=False))


def run_case(binary, case, sandbox, workdir):
    root = tempfile.mkdtemp(prefix="case-", dir=workdir)
    home = os.path.join(root, "home")
    tmp = os.path.join(root, "tmp")
    os.makedirs(home)
    os.makedirs(tmp)
    failures = []
    try:
        if case.get("profile", {}) is not None:
            write_profile(home, case.get("profile", {}))
        for path, text in case.get("files", {}).items():
            full = os.path.join(home, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        info = sandbox.info if sandbox else {}
        values = {"{HOME}": home, "{TMPDIR}": tmp, "{SANDBOX_PROXY}": info.get("SANDBOX_PROXY", ""),
                  "{SANDBOX_PORT}": info.get("SANDBOX_PORT", ""), "{SANDBOX_CA}": info.get("SANDBOX_CA", "")}

        def expand(text):
            for k, v in values.items():
                text = text.replace(k, v)
            return text

        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "USERPROFILE": home,
               "TMPDIR": tmp, "TZ": "UTC", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        proxy = case.get("proxy", True)
        if proxy is True and sandbox:
            proxy = info["SANDBOX_PROXY"]
        if isinstance(proxy, str):
            env.update(http_proxy=proxy, https_proxy=proxy)
        if case.get("cert", True) and sandbox:
            env["SSL_CERT_FILE"] = info["SANDBOX_CA"]
        for k, v in case.get("env", {}).items():
            env[k] = expand(v)
        args = [expand(a).encode("utf-8") for a in case.get("args", [])]
        proc = subprocess.run([binary] + args, stdin=subprocess.DEVNULL, env=env, cwd=root,
                              capture_output=True, timeout=case.get("timeout", 60))

        for stream, got in (("stdout", proc.stdout), ("stderr", proc.stderr)):
            if stream in case:
                want = expand(case[stream]).encode("utf-8")
                if got != want:
                    failures.append("%s differs\n  want: %s\n  got:  %s" % (stream, show(want), show(got)))
            if stream + "_re" in case:
                pattern = expand(case[stream + "_re"]).encode("utf-8")
                if not re.fullmatch(pattern, got, re.S):
                    failures.append("%s does not match %r\n  got:  %s" % (stream, pattern, show(got)))
        if "status" in case and proc.returncode != case["status"]:
            failures.append("status: want %d, got %d" % (case["status"], proc.returncode))
        if "retry_log" in case:
            failures += log_times(proc.stderr, case["retry_log"])
        if "dump" in case:
            failures += check_dump(case["dump"], proc.stdout)
        failures += check_leaks(case.get("leaks", []), proc.stdout, proc.stderr)
        for text in case.get("absent", []):
            if text.encode("utf-8") in proc.stderr:
                failures.append("stderr shows %r" % text)
        if sandbox:
            entries = sandbox.new_entries()
            if "requests" in case:
                failures += check_requests(case["requests"], entries)
            if "connections" in case and sandbox.connections != case["connections"]:
                failures.append("sandbox saw %d connections, want %d" % (sandbox.connections, case["connections"]))
            if case.get("no_secrets"):
                failures += check_no_secrets(entries, proc.stdout, proc.stderr)
    except subprocess.TimeoutExpired:
        failures.append("timed out")
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return failures


def run_file(binary, path, workdir):
    with open(path, encoding="utf-8") as f:
        table = json.load(f)
    sandbox = None
    failed = 0
    try:
        if "sandbox" in table:
            sandbox = Sandbox(table["sandbox"], tempfile.mkdtemp(prefix="sandbox-", dir=workdir))
        names = set()
        for case in table["cases"]:
            name = case["name"]
            if name in names:
                print("%s: duplicate case name %r" % (path, name))
                failed += 1
                continue
            names.add(name)
            failures = run_case(binary, case, sandbox, workdir)
            if failures:
                failed += 1
                print("FAIL %s: %s" % (os.path.basename(path), name))
                for fl in failures:
                    print("  " + fl.replace("\n", "\n  "))
    finally:
        if sandbox:
            sandbox.stop()
    return len(table["cases"]), failed


def main():
    if len(sys.argv) < 3:
        print("usage: run_api_cases.py <tarvo> <cases.json>...", file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    workdir = tempfile.mkdtemp(prefix="tarvo-api-")
    total = failed = 0
    try:
        for path in sys.argv[2:]:
            n, f = run_file(binary, path, workdir)
            total += n
            failed += f
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    print("%d of %d cases passed" % (total - failed, total))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
