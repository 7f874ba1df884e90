"""Self-tests of the provider sandbox, driven with Python's own HTTP client.

Requests are signed here with separate code (urllib's quoting, explicit
strings) so that a fault in the sandbox's checker shows up as a mismatch.
Run from this directory: python3 -m unittest -v test_sandbox
"""
import datetime
import gzip
import hashlib
import hmac
import http.client
import json
import os
import shlex
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import sandbox  # noqa: E402  (pure helpers only; the server runs as its own process)

KEY_ID = "QBTESTKEYID"
SECRET = "qbtestsecret"
HOST = "gux.api.quenbry.example"


# ---------------------------------------------------------------------------
# Client-side signing, independent of the sandbox's code.

def utc_now():
    return datetime.datetime.now(datetime.timezone.utc)


def fixed_params(action, **extra):
    params = {"Service": "gux", "Version": "2024-01-01", "Action": action, "Accesskey": KEY_ID,
              "Region": "qb-north-1", "Timestamp": utc_now().strftime("%Y-%m-%dT%H:%M:%SZ"),
              "SignatureVersion": "1.0", "SignatureMethod": "HMAC-SHA256"}
    params.update(extra)
    return params


def quote(text):
    return urllib.parse.quote(text.encode("utf-8"), safe="-_.~")


def canonical(params):
    items = sorted((k.encode("utf-8"), v.encode("utf-8")) for k, v in params.items())
    return "&".join(quote(k.decode()) + "=" + quote(v.decode()) for k, v in items)


def signed_query(params, secret=SECRET):
    text = canonical(params)
    sig = hmac.new(secret.encode(), text.encode(), hashlib.sha256).hexdigest()
    return text, sig


def form_body(params, signature):
    fields = dict(params, Signature=signature)
    return urllib.parse.urlencode(sorted(fields.items()), quote_via=urllib.parse.quote_plus).encode()


def sigv4_headers(body, host=HOST, region="qb-north-1", service="gux", secret=SECRET, when=None,
                  key_id=KEY_ID):
    when = when or utc_now()
    amz = when.strftime("%Y%m%dT%H%M%SZ")
    day = amz[:8]
    canonical_request = ("POST\n/\n\n"
                         "accept:application/json\n"
                         "content-type:application/json\n"
                         "host:%s\n"
                         "x-amz-date:%s\n\n"
                         "accept;content-type;host;x-amz-date\n%s") % (host, amz, hashlib.sha256(body).hexdigest())
    scope = "%s/%s/%s/aws4_request" % (day, region, service)
    to_sign = "AWS4-HMAC-SHA256\n%s\n%s\n%s" % (amz, scope, hashlib.sha256(canonical_request.encode()).hexdigest())
    key = ("AWS4" + secret).encode()
    for part in (day, region, service, "aws4_request"):
        key = hmac.new(key, part.encode(), hashlib.sha256).digest()
    sig = hmac.new(key, to_sign.encode(), hashlib.sha256).hexdigest()
    return [("Accept", "application/json"),
            ("Authorization", "AWS4-HMAC-SHA256 Credential=%s/%s, SignedHeaders=accept;content-type;host;x-amz-date, "
                              "Signature=%s" % (key_id, scope, sig)),
            ("Content-Type", "application/json"), ("X-Amz-Date", amz), ("Flow-Source", "sdk-cli")]


def get_request(action="DescribeRegions", **extra):
    text, sig = signed_query(fixed_params(action, **extra))
    return {"method": "GET", "target": "/?%s&Signature=%s" % (text, sig),
            "headers": [("Accept", "application/json"), ("Flow-Source", "sdk-cli"), ("User-Agent", "selftest/1"),
                        ("Accept-Encoding", "gzip")], "body": None}


def form_request(action="CreateWidget", **extra):
    params = fixed_params(action, **extra)
    text, sig = signed_query(params)
    return {"method": "POST", "target": "/?%s&Signature=%s" % (text, sig),
            "headers": [("Accept", "application/json"), ("Content-Type", "application/x-www-form-urlencoded"),
                        ("Flow-Source", "sdk-cli"), ("User-Agent", "selftest/1"), ("Accept-Encoding", "gzip")],
            "body": form_body(params, sig)}


def json_request(action="RunWidget", doc=None, **kw):
    body = json.dumps(dict({"Action": action, "Version": "2024-01-01"}, **(doc or {"WidgetId": "w-1"})),
                      separators=(",", ":"), sort_keys=True).encode()
    return {"method": "POST", "target": "/", "headers": sigv4_headers(body, **kw) + [("User-Agent", "selftest/1"),
                                                                                     ("Accept-Encoding", "gzip")],
            "body": body}


# ---------------------------------------------------------------------------
# Running the sandbox and talking to it.

class Running:
    def __init__(self, *args):
        self.dir = tempfile.mkdtemp(prefix="sandbox-selftest-")
        self.log = os.path.join(self.dir, "log.jsonl")
        ready = os.path.join(self.dir, "ready")
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "sandbox.py"), "--ready-file", ready,
                                      "--log", self.log, "--idle-timeout", "60", "--max-seconds", "240", *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        first = self.proc.stdout.readline()
        if not first:
            raise RuntimeError("sandbox did not start: " + self.proc.stderr.read())
        self.info = dict(kv.split("=", 1) for kv in shlex.split(first))
        with open(ready) as f:
            self.ready_file = dict(line.rstrip("\n").split("=", 1) for line in f)
        self.port = int(self.info["SANDBOX_PORT"])
        self.ca = self.info["SANDBOX_CA"]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        return self.wait()

    def wait(self):
        """Waits for the sandbox to stop; returns (status, stderr)."""
        out, err = self.proc.communicate(timeout=60)
        shutil.rmtree(self.dir, ignore_errors=True)
        return self.proc.returncode, err

    def entries(self):
        with open(self.log) as f:
            return [json.loads(line) for line in f]

    def connection(self, tls, host=HOST):
        if tls:
            ctx = ssl.create_default_context(cafile=self.ca)
            conn = http.client.HTTPSConnection("127.0.0.1", self.port, context=ctx, timeout=60)
            conn.set_tunnel(host, 443)
        else:
            conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        return conn

    def send(self, req, tls=False, host=HOST, conn=None):
        """Sends one request; returns (status, headers, raw body)."""
        own = conn is None
        conn = conn or self.connection(tls, host)
        target = req["target"] if tls else "http://" + host + req["target"]
        try:
            conn.putrequest(req["method"], target, skip_host=True, skip_accept_encoding=True)
            headers = list(req["headers"])
            if not any(k.lower() == "host" for k, _ in headers):
                headers.insert(0, ("Host", host))
            for k, v in headers:
                conn.putheader(k, v)
            if req["body"] is not None:
                conn.putheader("Content-Length", str(len(req["body"])))
            conn.endheaders(req["body"])
            resp = conn.getresponse()
            return resp.status, resp.getheaders(), resp.read()
        finally:
            if own:
                conn.close()


def header(headers, name):
    return next((v for k, v in headers if k.lower() == name.lower()), None)


TRANSPORTS = (("plain", False), ("tls", True))


class PureHelpers(unittest.TestCase):
    def test_canonical_text_escaping_and_order(self):
        cases = [
            ({b"Foo": b"a b+c"}, "Foo=a%20b%2Bc", "Foo=a+b%2Bc"),
            ({b"T": b"~-_.*/=&"}, "T=~-_.%2A%2F%3D%26", "T=~-_.%2A%2F%3D%26"),
            ({b"action": b"x", b"Zone": b"1"}, "Zone=1&action=x", "Zone=1&action=x"),
            ({b"Foo": b"", b"A": b"1", b"Z": b"2"}, "A=1&Foo=&Z=2", "A=1&Foo=&Z=2"),
            ({b"N": "é".encode()}, "N=%C3%A9", "N=%C3%A9"),
            ({b"Ab": b"1", b"A": b"2", b"B": b"3"}, "A=2&Ab=1&B=3", "A=2&Ab=1&B=3"),
        ]
        for params, query, form in cases:
            with self.subTest(params=params):
                self.assertEqual(sandbox.canonical_query(params), query)
                self.assertEqual(sandbox.form_encode(params), form)

    def test_client_and_sandbox_canonical_agree(self):
        params = fixed_params("X", Foo="a b+c", Bar="~", baz="ü*")
        bparams = {k.encode(): v.encode() for k, v in params.items()}
        self.assertEqual(sandbox.canonical_query(bparams), canonical(params))

    def test_unescape_refuses_malformed_escapes(self):
        for text in ("%", "%4", "%G1", "a%zz"):
            with self.subTest(text=text):
                with self.assertRaises(ValueError):
                    sandbox.unescape(text, False)
        self.assertEqual(sandbox.unescape("a+b%2B", True), b"a b+")
        self.assertEqual(sandbox.unescape("a+b%2b", False), b"a+b+")


def temporary_get(creds, action="DescribeRegions", token=True):
    params = fixed_params(action, Accesskey=creds["AccessKeyId"])
    if token is True:
        params["SecurityToken"] = creds["SecurityToken"]
    elif token:
        params["SecurityToken"] = token
    text, sig = signed_query(params, creds["AccessKeySecret"])
    return {"method": "GET", "target": "/?%s&Signature=%s" % (text, sig),
            "headers": [("Accept", "application/json"), ("Flow-Source", "sdk-cli")], "body": None}


class TemporaryCredentials(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sb = Running("--missing-role", "ghost")

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()

    def assume(self, arn="qrn:iam::1000000001:role/deployer", **extra):
        status, _, body = self.sb.send(get_request("AssumeRole", RoleArn=arn, RoleSessionName="s", **extra))
        return status, json.loads(body)

    def test_issued_credentials_sign_with_their_token_only(self):
        status, doc = self.assume(DurationSeconds="900")
        self.assertEqual(status, 200, doc)
        creds = doc["Credentials"]
        self.assertEqual(doc["AssumedRoleUser"]["Arn"], "qrn:iam::1000000001:role/deployer/s")
        expiry = datetime.datetime.strptime(creds["Expiration"], "%Y-%m-%dT%H:%M:%SZ").replace(
            tzinfo=datetime.timezone.utc)
        self.assertLess(abs((expiry - utc_now()).total_seconds() - 900), 5)
        status, _, body = self.sb.send(temporary_get(creds))
        self.assertEqual(status, 200, body)
        for token, code in ((False, "InvalidSecurityToken"), ("QBSTSwrong", "InvalidSecurityToken")):
            status, _, body = self.sb.send(temporary_get(creds, token=token))
            self.assertEqual((status, json.loads(body)["Code"]), (403, code))
        status, _, body = self.sb.send(get_request("DescribeRegions", SecurityToken=creds["SecurityToken"]))
        self.assertEqual((status, json.loads(body)["Code"]), (403, "InvalidSecurityToken"))

    def test_assume_role_refusals(self):
        for arn, extra, code in (("qrn:iam::1000000001:role/ghost", {}, "EntityNotExist.Role"),
                                 ("qrn:iam::1000000001:user/x", {}, "EntityNotExist.Role"),
                                 ("qrn:iam::1000000001:role/x", {"DurationSeconds": "899"},
                                  "InvalidParameter.DurationSeconds")):
            status, doc = self.assume(arn, **extra)
            self.assertEqual((status, doc["Code"]), (400, code), arn)

    def test_metadata_service_lists_and_issues(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.sb.port, timeout=60)
        try:
            conn.request("GET", "/latest/meta-data/tolm/security-credentials/")
            resp = conn.getresponse()
            self.assertEqual((resp.status, resp.read()), (200, b"sandbox-vm-role\n"))
            conn.request("GET", "/latest/meta-data/tolm/security-credentials/sandbox-vm-role")
            resp = conn.getresponse()
            creds = json.loads(resp.read())
            self.assertEqual(creds["Code"], "Success")
            conn.request("GET", "/latest/meta-data/tolm/security-credentials/other")
            resp = conn.getresponse()
            resp.read()
            self.assertEqual(resp.status, 404)
        finally:
            conn.close()
        status, _, body = self.sb.send(temporary_get(creds))
        self.assertEqual(status, 200, body)


class AcceptsSignedRequests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sb = Running()

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()

    def test_ready_file_and_first_line_agree(self):
        self.assertEqual(self.sb.ready_file["SANDBOX_PORT"], str(self.sb.port))
        self.assertEqual(self.sb.ready_file["SANDBOX_CA"], self.sb.ca)
        with open(self.sb.ca) as f:
            self.assertIn("BEGIN CERTIFICATE", f.read())

    def test_three_exchanges_on_both_transports(self):
        cases = [("get", get_request("DescribeRegions"), "regions"),
                 ("form", form_request("CreateWidget", Name="a b+c"), "echo"),
                 ("json", json_request("RunWidget"), "echo")]
        for tname, tls in TRANSPORTS:
            for kind, req, reply in cases:
                with self.subTest(transport=tname, kind=kind):
                    status, headers, body = self.sb.send(req, tls=tls)
                    self.assertEqual(status, 200, body)
                    doc = json.loads(body)
                    entry = self.sb.entries()[-1]
                    self.assertEqual((entry["kind"], entry["verified"], entry["reply"]), (kind, True, reply))
                    self.assertEqual(entry["scheme"], "https" if tls else "http")
                    self.assertEqual(entry["method"], req["method"])
                    self.assertEqual(entry["body"], (req["body"] or b"").decode())
                    sent = [[k, v] for k, v in req["headers"]]
                    self.assertEqual([h for h in entry["headers"] if h[0] not in ("Host", "Content-Length")], sent)
                    if kind == "get":
                        self.assertEqual([r["RegionId"] for r in doc["Regions"]][:1], ["qb-north-1"])
                    elif kind == "form":
                        self.assertEqual(doc["Parameters"]["Name"], "a b+c")
                        self.assertNotIn("Signature", doc["Parameters"])
                    else:
                        self.assertEqual(doc["Body"]["WidgetId"], "w-1")

    def test_tls_selects_http11_and_records_connect(self):
        self.sb.send(get_request(), tls=True)
        entries = self.sb.entries()
        connect = [e for e in entries if e["method"] == "CONNECT"][-1]
        self.assertEqual(connect["target"], HOST + ":443")
        inner = [e for e in entries if e["conn"] == connect["conn"] and e["method"] == "GET"][-1]
        self.assertEqual(inner["tls"]["alpn"], None)  # this client offers no ALPN
        ctx = ssl.create_default_context(cafile=self.sb.ca)
        ctx.set_alpn_protocols(["h2", "http/1.1"])
        conn = http.client.HTTPSConnection("127.0.0.1", self.sb.port, context=ctx, timeout=30)
        conn.set_tunnel(HOST, 443)
        conn.connect()
        self.assertEqual(conn.sock.selected_alpn_protocol(), "http/1.1")
        conn.close()

    def test_certificate_names_each_tunnelled_host(self):
        for host in ("gux.api.quenbry.example", "zeb.api.quenbry.example"):
            with self.subTest(host=host):
                status, _, _ = self.sb.send(get_request(), tls=True, host=host)
                self.assertEqual(status, 200)
        # The certificate made for one host must not pass for another name.
        raw = socket.create_connection(("127.0.0.1", self.sb.port), timeout=30)
        raw.sendall(b"CONNECT zeb.api.quenbry.example:443 HTTP/1.1\r\nHost: zeb.api.quenbry.example:443\r\n\r\n")
        self.assertTrue(raw.recv(4096).startswith(b"HTTP/1.1 200"))
        ctx = ssl.create_default_context(cafile=self.sb.ca)
        with self.assertRaises(ssl.SSLCertVerificationError):
            ctx.wrap_socket(raw, server_hostname="other.api.quenbry.example")
        raw.close()

    def test_keep_alive_serves_several_requests_on_one_connection(self):
        for tname, tls in TRANSPORTS:
            with self.subTest(transport=tname):
                conn = self.sb.connection(tls)
                try:
                    for req in (get_request(), form_request(), json_request()):
                        status, _, _ = self.sb.send(req, tls=tls, conn=conn)
                        self.assertEqual(status, 200)
                finally:
                    conn.close()
                # Events of earlier tests' connections (a late close) may come
                # in between: only the requests count.
                requests = [e for e in self.sb.entries() if e.get("kind") != "event"]
                conns = {e["conn"] for e in requests[-3:]}
                self.assertEqual(len(conns), 1, requests[-3:])


def tamper_query(req, fn):
    out = dict(req)
    out["target"] = fn(req["target"])
    return out


def replace_header(req, name, value):
    out = dict(req)
    out["headers"] = [(k, value if k == name else v) for k, v in req["headers"] if not (k == name and value is None)]
    return out


def add_header(req, name, value):
    out = dict(req)
    out["headers"] = list(req["headers"]) + [(name, value)]
    return out


def with_body(req, body):
    out = dict(req)
    out["body"] = body
    return out


def resigned_get(params_fn, secret=SECRET, text_fn=None):
    """A GET whose parameters or signed text are altered before signing."""
    params = params_fn(fixed_params("DescribeRegions"))
    text = text_fn(params) if text_fn else canonical(params)
    sig = hmac.new(secret.encode(), text.encode(), hashlib.sha256).hexdigest()
    req = get_request()
    req["target"] = "/?%s&Signature=%s" % (text, sig)
    return req


def without(name):
    return lambda p: {k: v for k, v in p.items() if k != name}


def unsorted_text(params):
    items = sorted(params.items(), reverse=True)
    return "&".join(quote(k) + "=" + quote(v) for k, v in items)


class RejectsFaultyRequests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sb = Running()

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()

    def test_each_fault_gets_403_naming_it(self):
        old = utc_now() - datetime.timedelta(hours=2)
        form = form_request(Name="a b")
        cases = [
            ("flow-source missing", replace_header(get_request(), "Flow-Source", None), "MissingFlowSource"),
            ("flow-source wrong", replace_header(get_request(), "Flow-Source", "sdk"), "MissingFlowSource"),
            ("flow-source twice", add_header(get_request(), "Flow-Source", "sdk-cli"), "MissingFlowSource"),
            ("signature flipped", tamper_query(get_request(), lambda t: t[:-1] + ("0" if t[-1] != "0" else "1")),
             "SignatureDoesNotMatch"),
            ("signature upper-case", tamper_query(get_request(), lambda t: t[:-64] + t[-64:].upper()),
             "InvalidSignature"),
            ("no signature", tamper_query(get_request(), lambda t: t.rpartition("&Signature=")[0]), "MissingSignature"),
            ("wrong secret", resigned_get(lambda p: p, secret="other"), "SignatureDoesNotMatch"),
            ("wrong key id", resigned_get(lambda p: dict(p, Accesskey="NOTME")), "InvalidAccessKeyId"),
            ("unsorted names", resigned_get(lambda p: p, text_fn=unsorted_text), "NonCanonicalQuery"),
            ("lower-case escape", resigned_get(lambda p: dict(p, Foo="a/b"),
                                               text_fn=lambda p: canonical(p).replace("%2F", "%2f")),
             "NonCanonicalQuery"),
            ("plus for blank", resigned_get(lambda p: dict(p, Foo="a b"),
                                            text_fn=lambda p: canonical(p).replace("%20", "+")), "NonCanonicalQuery"),
            ("raw slash", resigned_get(lambda p: dict(p, Foo="a/b"),
                                       text_fn=lambda p: canonical(p).replace("%2F", "/")), "NonCanonicalQuery"),
            ("signature version", resigned_get(lambda p: dict(p, SignatureVersion="2.0")), "InvalidParameter"),
            ("signature method", resigned_get(lambda p: dict(p, SignatureMethod="HMAC-SHA1")), "InvalidParameter"),
            ("timestamp format", resigned_get(lambda p: dict(p, Timestamp="2024-03-05 07:08:09")), "InvalidTimestamp"),
            ("timestamp local", resigned_get(lambda p: dict(p, Timestamp=old.strftime("%Y-%m-%dT%H:%M:%SZ"))),
             "RequestTimeTooSkewed"),
            ("get with path", tamper_query(get_request(), lambda t: "/x" + t[1:]), "InvalidTarget"),
            ("form body differs", with_body(form, form["body"].replace(b"Name=a+b", b"Name=a+c")), "BodyMismatch"),
            ("form body %20", with_body(form, form["body"].replace(b"Name=a+b", b"Name=a%20b")), "NonCanonicalBody"),
            ("form body no signature", with_body(form, b"&".join(
                f for f in form["body"].split(b"&") if not f.startswith(b"Signature="))), "BodyMismatch"),
            ("form wrong type", replace_header(form_request(), "Content-Type", "text/plain"), "InvalidContentType"),
            ("json body changed", with_body(json_request(), json_request()["body"].replace(b"w-1", b"w-2")),
             "SignatureDoesNotMatch"),
            ("json wrong secret", json_request(secret="other"), "SignatureDoesNotMatch"),
            ("json wrong key id", json_request(key_id="NOTME"), "InvalidAccessKeyId"),
            ("json host not signed", json_request(host="zeb.api.quenbry.example"), "SignatureDoesNotMatch"),
            ("json old date", json_request(when=old), "RequestTimeTooSkewed"),
            ("json no authorization", replace_header(json_request(), "Authorization", None), "MissingAuthorization"),
            ("json signed headers", replace_header(json_request(), "Authorization", dict(json_request()["headers"])[
                "Authorization"].replace("accept;content-type;host;x-amz-date", "content-type;host;x-amz-date")),
             "InvalidSignedHeaders"),
            ("json date mismatch", replace_header(json_request(), "X-Amz-Date", "20200101T000000Z"), "InvalidDate"),
            ("json with query", tamper_query(json_request(), lambda t: "/?a=1"), "InvalidTarget"),
            ("json accept changed", replace_header(json_request(), "Accept", "*/*"), "SignatureDoesNotMatch"),
            ("unsupported method", dict(get_request(), method="PUT"), "UnsupportedMethod"),
            ("json without version", json_request(doc={"Version": 3}), "MalformedBody"),
        ]
        for name, req, code in cases:
            for tname, tls in TRANSPORTS:
                with self.subTest(case=name, transport=tname):
                    status, headers, body = self.sb.send(req, tls=tls)
                    self.assertEqual(status, 403, body)
                    self.assertEqual(header(headers, "Content-Type"), "application/json")
                    doc = json.loads(body)
                    self.assertEqual(doc["Code"], code, doc)
                    self.assertTrue(doc["Message"])
                    entry = self.sb.entries()[-1]
                    self.assertEqual((entry["kind"], entry["status"], entry["failure"]["Code"]),
                                     ("rejected", 403, code))

    def test_host_header_must_match_absolute_target(self):
        req = get_request()
        req["headers"] = [("Host", "zeb.api.quenbry.example")] + req["headers"]
        status, _, body = self.sb.send(req)
        self.assertEqual((status, json.loads(body)["Code"]), (403, "HostMismatch"))


SCRIPT = {
    "Plain": {"reply": "json", "body": {"Widgets": [1, 2]}, "headers": {"X-Extra": "yes"}},
    "Err": "error",
    "Html": "html",
    "Html502": "html502",
    "Empty": "empty500",
    "Arr": "array",
    "Gz": {"reply": "gzip", "body": {"Zipped": True}},
    "Redir": "redirect",
    "Loop": "redirect-loop",
    "Close": "close",
    "Reset": "reset",
    "Cut": {"reply": "reset-after-headers", "bytes": 5000},
    "Large": {"reply": "large", "bytes": 3000000},
    "Bomb": {"reply": "gzip-bomb", "bytes": 2000000},
    "Stall": {"reply": "stall", "seconds": 0.2},
    "StallBody": {"reply": "stall", "seconds": 0.2, "after_headers": True},
    "Flaky": ["reset", "close", {"reply": "json", "body": {"Third": True}}],
    "Busy": ["throttle", {"reply": "throttle", "status": 503, "code": "Throttling.User", "retry_after": 2},
             "attempts"],
    "BusyJson": ["throttle", "attempts"],
}

FAILS = (ConnectionError, http.client.HTTPException, ssl.SSLError)


class ScriptedReplies(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="sandbox-script-")
        path = os.path.join(cls.dir, "script.json")
        with open(path, "w") as f:
            json.dump(SCRIPT, f)
        cls.sb = Running("--script", path, "--reply", "Inline=html502",
                         "--reply", 'InlineJson={"reply": "json", "status": 201, "body": {"I": 1}}')

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def check_reply(self, action, req_fn, tls, check):
        req = req_fn(action)
        if isinstance(check, type) or isinstance(check, tuple):
            with self.assertRaises(check):
                self.sb.send(req, tls=tls)
            return
        status, headers, body = self.sb.send(req, tls=tls)
        check(self, status, headers, body)

    def test_behaviours_table(self):
        def ok_json(expected):
            def check(t, status, headers, body):
                t.assertEqual((status, header(headers, "Content-Type")), (200, "application/json"))
                t.assertEqual(json.loads(body), expected)
            return check

        def status_type(code, ctype, pred):
            def check(t, status, headers, body):
                t.assertEqual((status, header(headers, "Content-Type")), (code, ctype))
                t.assertTrue(pred(body, headers), body[:200])
            return check

        cases = [
            ("Plain", ok_json({"Widgets": [1, 2]})),
            ("Plain", status_type(200, "application/json", lambda b, h: header(h, "X-Extra") == "yes")),
            ("Err", status_type(400, "application/json",
                                lambda b, h: json.loads(b)["Code"] == "InvalidParameter" and "Message" in json.loads(b))),
            ("Html", status_type(200, "text/html; charset=utf-8", lambda b, h: b.startswith(b"<!DOCTYPE html>"))),
            ("Html502", status_type(502, "text/html", lambda b, h: b"502 Bad Gateway" in b)),
            ("Inline", status_type(502, "text/html", lambda b, h: b"502 Bad Gateway" in b)),
            ("InlineJson", status_type(201, "application/json", lambda b, h: json.loads(b) == {"I": 1})),
            ("Empty", status_type(500, None, lambda b, h: b == b"")),
            ("Arr", status_type(200, "application/json", lambda b, h: isinstance(json.loads(b), list))),
            ("Gz", status_type(200, "application/json", lambda b, h: header(h, "Content-Encoding") == "gzip"
                               and json.loads(gzip.decompress(b)) == {"Zipped": True})),
            ("Redir", status_type(302, None, lambda b, h: header(h, "Location") == "/__sandbox/redirected?from=Redir")),
            ("Loop", status_type(302, None, lambda b, h: header(h, "Location") == "/__sandbox/loop/1")),
            ("Large", status_type(200, "application/json", lambda b, h: len(b) == 3000000
                                  and len(json.loads(b)["Data"]) == 3000000 - 11)),
            ("Bomb", status_type(200, "application/json", lambda b, h: header(h, "Content-Encoding") == "gzip"
                                 and len(b) * 500 < 2000000 and len(gzip.decompress(b)) == 2000000
                                 and isinstance(json.loads(gzip.decompress(b)), dict))),
            ("Stall", status_type(200, "application/json", lambda b, h: json.loads(b)["Stalled"] == 0.2)),
            ("StallBody", status_type(200, "application/json", lambda b, h: json.loads(b)["Stalled"] == 0.2)),
            ("Close", FAILS),
            ("Reset", FAILS),
            ("Cut", FAILS),
        ]
        for tname, tls in TRANSPORTS:
            for make in (get_request, form_request, json_request):
                for action, check in cases:
                    with self.subTest(transport=tname, exchange=make.__name__, action=action):
                        self.check_reply(action, make, tls, check)
                        entry = [e for e in self.sb.entries() if e.get("action") == action][-1]
                        self.assertTrue(entry["verified"])

    def test_reset_after_headers_promises_more_than_it_sends(self):
        s = socket.create_connection(("127.0.0.1", self.sb.port))
        req = get_request("Cut")
        head = "GET http://%s%s HTTP/1.1\r\nHost: %s\r\n" % (HOST, req["target"], HOST)
        head += "".join("%s: %s\r\n" % kv for kv in req["headers"]) + "\r\n"
        s.sendall(head.encode())
        got = b""
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                got += chunk
        except ConnectionResetError:
            pass
        s.close()
        head, _, body = got.partition(b"\r\n\r\n")
        self.assertIn(b"Content-Length: 5000", head)
        self.assertLess(len(body), 5000)

    def test_reply_list_is_used_in_turn_and_last_repeats(self):
        self.assertRaises(FAILS, self.sb.send, get_request("Flaky"))
        self.assertRaises(FAILS, self.sb.send, get_request("Flaky"))
        for _ in range(2):
            status, _, body = self.sb.send(get_request("Flaky"))
            self.assertEqual((status, json.loads(body)), (200, {"Third": True}))

    def test_throttling_then_counted_attempts_and_tokens(self):
        status, headers, body = self.sb.send(get_request("Busy", ClientToken="t-1"))
        self.assertEqual((status, header(headers, "Retry-After"), json.loads(body)["Code"]), (429, None, "Throttling"))
        status, headers, body = self.sb.send(form_request("Busy", ClientToken="t-1"))
        self.assertEqual((status, header(headers, "Retry-After"), json.loads(body)["Code"]),
                         (503, "2", "Throttling.User"))
        status, _, body = self.sb.send(get_request("Busy", ClientToken="t-2"))
        self.assertEqual((status, json.loads(body)["Attempts"], json.loads(body)["ClientTokens"]),
                         (200, 3, ["t-1", "t-2"]))
        self.sb.send(json_request("BusyJson", doc={"ClientToken": "j-1"}))
        status, _, body = self.sb.send(json_request("BusyJson", doc={}))
        self.assertEqual((status, json.loads(body)["Attempts"], json.loads(body)["ClientTokens"]), (200, 2, ["j-1"]))

    def test_redirect_targets_are_served_on_the_same_host(self):
        for tname, tls in TRANSPORTS:
            with self.subTest(transport=tname):
                follow = {"method": "GET", "target": "/__sandbox/redirected?from=Redir",
                          "headers": [("Flow-Source", "sdk-cli")], "body": None}
                status, _, body = self.sb.send(follow, tls=tls)
                self.assertEqual((status, json.loads(body)["Redirected"]), (200, True))
                hop = "/__sandbox/loop/1"
                for n in range(2, 14):
                    status, headers, _ = self.sb.send(dict(follow, target=hop), tls=tls)
                    self.assertEqual(status, 302)
                    hop = header(headers, "Location")
                    self.assertEqual(hop, "/__sandbox/loop/%d" % n)
                self.assertEqual(self.sb.entries()[-1]["kind"], "internal")

    def test_unknown_action_echoes_and_regions_are_default(self):
        status, _, body = self.sb.send(get_request("Whatever", Foo="x y"))
        doc = json.loads(body)
        self.assertEqual((status, doc["Action"], doc["Parameters"]["Foo"]), (200, "Whatever", "x y"))
        self.assertNotIn("Timestamp", doc["Parameters"])
        status, _, body = self.sb.send(get_request("DescribeRegions"))
        ids = [r["RegionId"] for r in json.loads(body)["Regions"]]
        self.assertIn("qb-north-1", ids)
        # Replies are stable across calls, so printed output can be compared exactly.
        self.assertEqual(self.sb.send(get_request("DescribeRegions"))[2], body)


class DataSets(unittest.TestCase):
    """The paged lists agree across pages, and the instance starts over calls."""

    @classmethod
    def setUpClass(cls):
        cls.sb = Running()

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()

    def call(self, action, **params):
        status, _, body = self.sb.send(get_request(action, **params))
        return status, json.loads(body)

    def gather(self, action, list_of, next_of, **params):
        items, pages = [], 0
        while True:
            status, doc = self.call(action, **params)
            self.assertEqual(status, 200, doc)
            items += list_of(doc)
            pages += 1
            more = next_of(doc, params)
            if not more:
                return items, pages
            params.update(more)

    def test_each_style_pages_through_the_whole_set(self):
        def page_number(doc, params):
            n = doc["PageNumber"]
            return {"PageNumber": str(n + 1)} if n * doc["PageSize"] < doc["TotalCount"] else None
        ids, pages = self.gather("DescribeInstances", lambda d: [i["InstanceId"] for i in d["Instances"]],
                                 page_number, PageSize="100")
        self.assertEqual((len(ids), len(set(ids)), pages, ids[0], ids[-1]), (250, 250, 3, "i-0001", "i-0250"))
        names, pages = self.gather("ListUsers", lambda d: [u["UserName"] for u in d["Users"]],
                                   lambda d, p: {"NextToken": d["NextToken"]} if "NextToken" in d else None)
        self.assertEqual((len(set(names)), pages), (120, 3))
        buckets, pages = self.gather("ListBuckets", lambda d: [b["Name"] for b in d["Buckets"]["Bucket"]],
                                     lambda d, p: {"Marker": d["NextMarker"]} if d["IsTruncated"] else None,
                                     MaxKeys="30")
        self.assertEqual((buckets, pages), (["bucket-%03d" % n for n in range(1, 76)], 3))

    def test_bad_paging_parameters_are_refused(self):
        for action, params in (("DescribeInstances", {"PageSize": "101"}), ("ListUsers", {"NextToken": "forged"}),
                               ("ListBuckets", {"MaxKeys": "0"}), ("DescribeInstanceAttribute", {})):
            status, doc = self.call(action, **params)
            self.assertEqual((status, doc["Code"]), (400, "InvalidParameter"), action)

    def test_an_instance_starts_over_calls(self):
        states = [self.call("DescribeInstanceAttribute", InstanceId="i-selftest")[1]["Status"] for _ in range(4)]
        self.assertEqual(states, ["Pending", "Starting", "Running", "Running"])
        self.assertEqual(self.call("DescribeInstanceAttribute", InstanceId="i-stuck-1")[1]["Status"], "Pending")


class StrictHeaders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sb = Running("--strict-headers")

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()

    def test_exact_header_sets(self):
        cases = [
            ("get as sent", get_request(), 200),
            ("form as sent", form_request(), 200),
            ("json as sent", json_request(), 200),
            ("get with accept any", replace_header(get_request(), "Accept", "*/*"), 403),
            ("get with content-type", add_header(get_request(), "Content-Type", "application/json"), 403),
            ("form with expect", add_header(form_request(), "Expect", "100-continue"), 403),
            ("get without user-agent", replace_header(get_request(), "User-Agent", None), 403),
            ("get without accept-encoding", replace_header(get_request(), "Accept-Encoding", None), 403),
            ("get with wider accept-encoding", replace_header(get_request(), "Accept-Encoding", "gzip, br"), 403),
            ("form with charset", replace_header(form_request(), "Content-Type",
                                                 "application/x-www-form-urlencoded; charset=utf-8"), 403),
            ("proxy headers ignored", add_header(get_request(), "Proxy-Connection", "Keep-Alive"), 200),
        ]
        for name, req, expected in cases:
            with self.subTest(case=name):
                status, _, body = self.sb.send(req)
                self.assertEqual(status, expected, body)
                if expected == 403:
                    self.assertEqual(json.loads(body)["Code"], "UnexpectedHeaders")


class Lifecycle(unittest.TestCase):
    def test_stops_on_sigterm_and_removes_its_ca(self):
        sb = Running()
        self.assertTrue(os.path.exists(sb.ca))
        code, err = sb.stop()
        self.assertEqual(code, 0, err)
        self.assertIn("signal", err)
        self.assertFalse(os.path.exists(sb.ca))

    def test_stops_when_idle_or_out_of_time(self):
        cases = [(["--idle-timeout", "0.5"], "idle"), (["--max-seconds", "0.5"], "ran for")]
        for args, reason in cases:
            with self.subTest(args=args):
                sb = Running(*args)
                # Running puts its own defaults first; these later ones win.
                code, err = sb.wait()
                self.assertEqual(code, 0, err)
                self.assertIn(reason, err)

    def test_bad_script_is_refused(self):
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
            json.dump({"X": "no-such-behaviour"}, f)
        proc = subprocess.run([sys.executable, os.path.join(HERE, "sandbox.py"), "--script", f.name],
                              capture_output=True, text=True, timeout=60)
        os.unlink(f.name)
        self.assertEqual(proc.returncode, 2)
        self.assertIn("no-such-behaviour", proc.stderr)


CHILD = r"""
import json, os, sys, urllib.request
sys.path.insert(0, %r)
import test_sandbox as t
req = t.get_request("DescribeRegions")
scheme = sys.argv[1]
r = urllib.request.Request(scheme + "://" + t.HOST + req["target"], headers=dict(req["headers"]))
body = urllib.request.urlopen(r, timeout=60).read()
print(json.dumps({"regions": json.loads(body)["Regions"][0]["RegionId"],
                  "env": {k: os.environ.get(k) for k in ("SANDBOX_LOG", "SSL_CERT_FILE", "no_proxy", "USERPROFILE",
                                                         "SANDBOX_HOME")}}))
sys.exit(int(sys.argv[2]))
""" % HERE


class WithSandbox(unittest.TestCase):
    def run_wrapper(self, *args):
        return subprocess.run([sys.executable, os.path.join(HERE, "with_sandbox.py"), *args],
                              capture_output=True, text=True, timeout=120,
                              env=dict(os.environ, no_proxy="*", NO_PROXY="*"))

    def test_runs_command_through_sandbox_and_passes_status(self):
        for scheme, status in (("https", 0), ("http", 3)):
            with self.subTest(scheme=scheme):
                keep = os.path.join(tempfile.mkdtemp(prefix="ws-"), "requests.jsonl")
                proc = self.run_wrapper("--log", keep, "--temp-home", "--", sys.executable, "-c", CHILD,
                                        scheme, str(status))
                self.assertEqual(proc.returncode, status, proc.stderr)
                out = json.loads(proc.stdout)
                self.assertEqual(out["regions"], "qb-north-1")
                self.assertEqual(out["env"]["SANDBOX_LOG"], keep)
                self.assertIsNone(out["env"]["no_proxy"])
                self.assertEqual(out["env"]["USERPROFILE"], out["env"]["SANDBOX_HOME"])
                with open(keep) as f:
                    entries = [json.loads(line) for line in f]
                self.assertEqual([e["action"] for e in entries if e.get("kind") == "get"], ["DescribeRegions"])
                self.assertTrue(entries[-1]["verified"])
                self.assertFalse(os.path.exists(out["env"]["SSL_CERT_FILE"]))  # sandbox stopped, CA gone
                shutil.rmtree(os.path.dirname(keep))

    def test_temp_home_profile(self):
        show = "import json,os; print(open(os.environ['USERPROFILE'] + '/.tarvo/config.json').read())"
        proc = self.run_wrapper("--temp-home", "--protocol", "http", "--", sys.executable, "-c", show)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        config = json.loads(proc.stdout)
        self.assertEqual(config["current"], "default")
        self.assertEqual(config["profiles"][0], {"name": "default", "region": "qb-north-1",
                                                 "access_key_id": KEY_ID, "access_key_secret": SECRET,
                                                 "language": "en", "protocol": "http"})
        self.assertTrue(proc.stdout.startswith('{\n\t"current": "default",'))

    def test_sandbox_options_pass_through(self):
        show = "import os; print(os.environ['SANDBOX_PORT'])"
        proc = self.run_wrapper("--script", "/nonexistent/script.json", "--", sys.executable, "-c", show)
        self.assertEqual(proc.returncode, 125)
        self.assertIn("bad script", proc.stderr)


if __name__ == "__main__":
    unittest.main()
