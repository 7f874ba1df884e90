#!/usr/bin/env python3
"""Local stand-in for the provider's API servers, reached as an HTTP(S) proxy.

tarvo finds it through http_proxy / https_proxy, so every catalogue host
("<code>.api.quenbry.example") resolves here without DNS. Plain absolute-form
requests are served directly; CONNECT host:port is answered with 200 and then
TLS with a certificate for that host, signed by a throwaway CA made at
start-up with the openssl command line.

Every request is checked the way the provider would check it (query/form
signature or AWS Signature Version 4, Flow-Source header), recorded as one
JSON line in the --log file, and answered from a table of scripted replies
keyed by the API's Action name. See README.md beside this file.
"""
import argparse
import datetime
import gzip
import hashlib
import hmac
import json
import os
import re
import shlex
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import uuid
import zlib

# ---------------------------------------------------------------------------
# Signature rules, written from the protocol's definition (not from tarvo).

UNRESERVED = frozenset(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~")

FIXED_PARAMETERS = ("Service", "Version", "Action", "Accesskey", "Region",
                    "Timestamp", "SignatureVersion", "SignatureMethod")

SIGV4_SIGNED_HEADERS = "accept;content-type;host;x-amz-date"

TIMESTAMP_RE = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\Z")
AMZ_DATE_RE = re.compile(r"\d{8}T\d{6}Z\Z")
HEX64_RE = re.compile(r"[0-9a-f]{64}\Z")


def escape(data, space):
    """Escapes bytes: unreserved stay, a blank becomes `space`, the rest %XX."""
    out = []
    for b in data:
        if b in UNRESERVED:
            out.append(chr(b))
        elif b == 0x20:
            out.append(space)
        else:
            out.append("%%%02X" % b)
    return "".join(out)


def unescape(text, plus_is_space):
    """Strict percent-decoding to bytes; a stray '%' is an error."""
    raw = text.encode("latin-1") if isinstance(text, str) else text
    out = bytearray()
    i = 0
    while i < len(raw):
        c = raw[i]
        if c == 0x25:  # '%'
            pair = raw[i + 1:i + 3]
            if len(pair) != 2 or not all(ch in b"0123456789abcdefABCDEF" for ch in pair):
                raise ValueError("bad percent escape at offset %d" % i)
            out.append(int(pair, 16))
            i += 3
        elif c == 0x2B and plus_is_space:
            out.append(0x20)
            i += 1
        else:
            out.append(c)
            i += 1
    return bytes(out)


def canonical_query(params):
    """The signed text: names in byte order, name=value escaped, joined by '&'."""
    return "&".join(escape(k, "%20") + "=" + escape(v, "%20") for k, v in sorted(params.items()))


def form_encode(params):
    """HTML form encoding in byte order of names, '+' for a blank."""
    return "&".join(escape(k, "+") + "=" + escape(v, "+") for k, v in sorted(params.items()))


def parse_pairs(text, plus_is_space):
    """Splits 'a=b&c=d' into a dict of bytes; duplicate names are an error."""
    params = {}
    if text == "":
        return params
    for piece in text.split("&"):
        if "=" not in piece:
            raise ValueError("parameter %r has no '='" % piece)
        name, value = piece.split("=", 1)
        key = unescape(name, plus_is_space)
        if key in params:
            raise ValueError("parameter %r appears twice" % key.decode("utf-8", "replace"))
        params[key] = unescape(value, plus_is_space)
    return params


def hmac_hex(key, text):
    return hmac.new(key, text, hashlib.sha256).hexdigest()


def sigv4_key(secret, date, region, service):
    k = hmac.new(b"AWS4" + secret, date.encode(), hashlib.sha256).digest()
    for part in (region, service, "aws4_request"):
        k = hmac.new(k, part.encode(), hashlib.sha256).digest()
    return k


class Rejection(Exception):
    """A request the provider would refuse: code, message and helpful detail."""

    def __init__(self, code, message, detail=None):
        super().__init__(message)
        self.code = code
        self.message = message
        self.detail = detail or {}


def header_values(headers, name):
    lname = name.lower()
    return [v for k, v in headers if k.lower() == lname]


def single_header(headers, name):
    values = header_values(headers, name)
    if len(values) > 1:
        raise Rejection("DuplicateHeader", "header %s appears %d times" % (name, len(values)))
    return values[0] if values else None


def check_fresh(when, max_skew, what):
    if max_skew <= 0:
        return
    skew = abs((datetime.datetime.now(datetime.timezone.utc) - when).total_seconds())
    if skew > max_skew:
        raise Rejection("RequestTimeTooSkewed",
                        "%s is %d s away from the sandbox's UTC clock (limit %d s)" % (what, skew, max_skew))


ROLE_ARN_RE = re.compile(r"qrn:iam::\d+:role/[A-Za-z0-9_.@-]+\Z")
ISSUED_LOCK = threading.Lock()


def issue_credentials(cfg, seconds, identity):
    """New temporary credentials the sandbox accepts until they expire."""
    now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    expiry = now + datetime.timedelta(seconds=seconds)
    creds = {"AccessKeyId": "STS." + uuid.uuid4().hex[:20].upper(), "AccessKeySecret": uuid.uuid4().hex,
             "SecurityToken": "QBSTS" + uuid.uuid4().hex + uuid.uuid4().hex,
             "Expiration": expiry.strftime("%Y-%m-%dT%H:%M:%SZ")}
    with ISSUED_LOCK:
        cfg.issued[creds["AccessKeyId"]] = dict(creds, expiry=expiry, identity=identity)
    return creds


def secret_for(cfg, key_id, token, unknown):
    """The secret that must have signed a request of key_id carrying token (None: no token); unknown: the
    refusal's message for a key id the sandbox does not know."""
    if key_id == cfg.access_key_id:
        if token is not None:
            raise Rejection("InvalidSecurityToken", "a security token came with the long-lived key %r" % key_id)
        return cfg.access_key_secret
    with ISSUED_LOCK:
        issued = getattr(cfg, "issued", {}).get(key_id)
    if issued is None:
        raise Rejection("InvalidAccessKeyId", unknown)
    if token != issued["SecurityToken"]:
        raise Rejection("InvalidSecurityToken", "the security token of key %r is missing or wrong" % key_id)
    if datetime.datetime.now(datetime.timezone.utc) >= issued["expiry"]:
        raise Rejection("InvalidSecurityToken.Expired", "the credentials of key %r expired at %s" % (
            key_id, issued["Expiration"]))
    return issued["AccessKeySecret"]


def identity_of(cfg, key_id):
    with ISSUED_LOCK:
        issued = getattr(cfg, "issued", {}).get(key_id)
    return issued["identity"] if issued else "qrn:iam::1000000001:user/sandbox"


def verify_query_signature(query, cfg):
    """Checks '<canonical>&Signature=<hex>'; returns the signed parameters (bytes dict)."""
    canonical, sep, signature = query.rpartition("&Signature=")
    if not sep:
        raise Rejection("MissingSignature", "query string does not end with &Signature=<hex>")
    if not HEX64_RE.match(signature):
        raise Rejection("InvalidSignature", "signature %r is not 64 lower-case hex digits" % signature)
    try:
        params = parse_pairs(canonical, plus_is_space=False)
    except ValueError as e:
        raise Rejection("MalformedQuery", str(e))
    expected_text = canonical_query(params)
    if expected_text != canonical:
        raise Rejection("NonCanonicalQuery",
                        "query string is not in canonical form (sorted names, %XX upper-case, %20 for blank)",
                        {"received": canonical, "canonical": expected_text})
    for name in FIXED_PARAMETERS:
        if name.encode() not in params:
            raise Rejection("MissingParameter", "fixed parameter %s is missing" % name)
    if params[b"SignatureVersion"] != b"1.0":
        raise Rejection("InvalidParameter", "SignatureVersion must be 1.0, got %r" % params[b"SignatureVersion"].decode("utf-8", "replace"))
    if params[b"SignatureMethod"] != b"HMAC-SHA256":
        raise Rejection("InvalidParameter", "SignatureMethod must be HMAC-SHA256, got %r" % params[b"SignatureMethod"].decode("utf-8", "replace"))
    token = params.get(b"SecurityToken")
    secret = secret_for(cfg, params[b"Accesskey"].decode("utf-8", "replace"),
                        token.decode("utf-8", "replace") if token is not None else None,
                        "Accesskey %r is not the configured %r" % (
                            params[b"Accesskey"].decode("utf-8", "replace"), cfg.access_key_id))
    stamp = params[b"Timestamp"].decode("utf-8", "replace")
    if not TIMESTAMP_RE.match(stamp):
        raise Rejection("InvalidTimestamp", "Timestamp %r is not yyyy-mm-ddThh:mm:ssZ" % stamp)
    try:
        when = datetime.datetime.strptime(stamp, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=datetime.timezone.utc)
    except ValueError:
        raise Rejection("InvalidTimestamp", "Timestamp %r is not a valid time" % stamp)
    check_fresh(when, cfg.max_skew, "Timestamp")
    expected = hmac_hex(secret.encode(), canonical.encode("latin-1"))
    if not hmac.compare_digest(expected, signature):
        raise Rejection("SignatureDoesNotMatch", "HMAC-SHA256 of the text before &Signature= does not match",
                        {"string_to_sign": canonical})
    return params


def verify_form_body(body, query_params, signature, headers):
    ctype = single_header(headers, "Content-Type")
    if ctype is None or ctype.split(";")[0].strip().lower() != "application/x-www-form-urlencoded":
        raise Rejection("InvalidContentType", "form POST needs Content-Type application/x-www-form-urlencoded, got %r" % ctype)
    try:
        text = body.decode("ascii")
    except UnicodeDecodeError:
        raise Rejection("MalformedBody", "form body holds bytes outside ASCII")
    try:
        fields = parse_pairs(text, plus_is_space=True)
    except ValueError as e:
        raise Rejection("MalformedBody", str(e))
    expected_fields = dict(query_params)
    expected_fields[b"Signature"] = signature.encode()
    if fields != expected_fields:
        raise Rejection("BodyMismatch", "form body does not hold the query's parameters plus Signature",
                        {"missing": sorted(k.decode("utf-8", "replace") for k in expected_fields if k not in fields),
                         "extra": sorted(k.decode("utf-8", "replace") for k in fields if k not in expected_fields),
                         "different": sorted(k.decode("utf-8", "replace") for k in fields
                                             if k in expected_fields and fields[k] != expected_fields[k])})
    expected_text = form_encode(fields)
    if text != expected_text:
        raise Rejection("NonCanonicalBody", "form body is not in form encoding (sorted names, '+' for blank, %XX upper-case)",
                        {"received": text, "canonical": expected_text})


AUTH_RE = re.compile(r"AWS4-HMAC-SHA256 Credential=([^,]*), SignedHeaders=([^,]*), Signature=([^,]*)\Z")


def verify_sigv4(method, path, query, headers, body, cfg):
    auth = single_header(headers, "Authorization")
    if auth is None:
        raise Rejection("MissingAuthorization", "JSON POST without an Authorization header")
    m = AUTH_RE.match(auth)
    if not m:
        raise Rejection("MalformedAuthorization",
                        "Authorization is not 'AWS4-HMAC-SHA256 Credential=..., SignedHeaders=..., Signature=...'")
    credential, signed_headers, signature = m.groups()
    parts = credential.split("/")
    if len(parts) != 5 or parts[4] != "aws4_request":
        raise Rejection("MalformedAuthorization", "Credential %r is not <id>/<date>/<region>/<service>/aws4_request" % credential)
    key_id, date, region, service, _ = parts
    token = single_header(headers, "X-Amz-Security-Token")
    secret = secret_for(cfg, key_id, token,
                        "Credential key id %r is not the configured %r" % (key_id, cfg.access_key_id))
    if not region or not service:
        raise Rejection("MalformedAuthorization", "Credential %r has an empty region or service" % credential)
    want_signed = SIGV4_SIGNED_HEADERS + (";x-amz-security-token" if token is not None else "")
    if signed_headers != want_signed:
        raise Rejection("InvalidSignedHeaders", "SignedHeaders %r is not %r" % (signed_headers, want_signed))
    if not HEX64_RE.match(signature):
        raise Rejection("InvalidSignature", "signature %r is not 64 lower-case hex digits" % signature)
    amz_date = single_header(headers, "X-Amz-Date")
    if amz_date is None or not AMZ_DATE_RE.match(amz_date):
        raise Rejection("InvalidDate", "X-Amz-Date %r is not yyyymmddThhmmssZ" % amz_date)
    if amz_date[:8] != date:
        raise Rejection("InvalidDate", "credential date %s differs from X-Amz-Date %s" % (date, amz_date))
    try:
        when = datetime.datetime.strptime(amz_date, "%Y%m%dT%H%M%SZ").replace(tzinfo=datetime.timezone.utc)
    except ValueError:
        raise Rejection("InvalidDate", "X-Amz-Date %r is not a valid time" % amz_date)
    check_fresh(when, cfg.max_skew, "X-Amz-Date")
    if path != "/" or query:
        raise Rejection("InvalidTarget", "JSON POST must target / with no query, got %r" % (path + ("?" + query if query else "")))
    canonical_headers = ""
    for name in signed_headers.split(";"):
        values = header_values(headers, name)
        if not values:
            raise Rejection("MissingHeader", "signed header %s is not on the request" % name)
        canonical_headers += name + ":" + ",".join(" ".join(v.split()) for v in values) + "\n"
    canonical_request = "\n".join([method, path, "", canonical_headers, signed_headers,
                                   hashlib.sha256(body).hexdigest()])
    scope = "/".join([date, region, service, "aws4_request"])
    string_to_sign = "\n".join(["AWS4-HMAC-SHA256", amz_date, scope,
                                hashlib.sha256(canonical_request.encode("utf-8", "surrogateescape")).hexdigest()])
    key = sigv4_key(secret.encode(), date, region, service)
    expected = hmac.new(key, string_to_sign.encode(), hashlib.sha256).hexdigest()
    if not hmac.compare_digest(expected, signature):
        raise Rejection("SignatureDoesNotMatch", "Signature Version 4 signature does not match",
                        {"canonical_request": canonical_request, "string_to_sign": string_to_sign})


def verify_request(req, cfg):
    """Returns (kind, action, parameters) or raises Rejection. kind: get, form, json, internal."""
    flow = header_values(req.headers, "Flow-Source")
    if len(flow) != 1 or flow[0] != "sdk-cli":
        raise Rejection("MissingFlowSource", "exactly one header Flow-Source: sdk-cli is required, got %r" % flow)
    host = single_header(req.headers, "Host")
    if host is None:
        raise Rejection("MissingHost", "request without a Host header")
    if req.authority is not None and strip_default_port(host, req.scheme) != strip_default_port(req.authority, req.scheme):
        raise Rejection("HostMismatch", "Host %r does not match the target's %r" % (host, req.authority))
    if req.path.startswith("/__sandbox/"):
        return "internal", None, {}
    if cfg.strict_headers:
        check_header_set(req)
    if req.method == "GET":
        if req.body:
            raise Rejection("UnexpectedBody", "signed GET carries a body of %d bytes" % len(req.body))
        if req.path != "/":
            raise Rejection("InvalidTarget", "signed GET must target /, got %r" % req.path)
        params = verify_query_signature(req.query, cfg)
        return "get", params[b"Action"].decode("utf-8", "replace"), params
    if req.method == "POST":
        ctype = (single_header(req.headers, "Content-Type") or "").split(";")[0].strip().lower()
        if ctype == "application/json":
            verify_sigv4(req.method, req.path, req.query, req.headers, req.body, cfg)
            try:
                doc = json.loads(req.body.decode("utf-8"))
            except (UnicodeDecodeError, ValueError) as e:
                raise Rejection("MalformedBody", "JSON body does not parse: %s" % e)
            if not isinstance(doc, dict) or not isinstance(doc.get("Action"), str) \
                    or not isinstance(doc.get("Version"), str):
                raise Rejection("MalformedBody", "JSON body is not an object with string members Action and Version")
            return "json", doc["Action"], doc
        if req.path != "/":
            raise Rejection("InvalidTarget", "form POST must target /, got %r" % req.path)
        params = verify_query_signature(req.query, cfg)
        verify_form_body(req.body, params, req.query.rpartition("&Signature=")[2], req.headers)
        return "form", params[b"Action"].decode("utf-8", "replace"), params
    raise Rejection("UnsupportedMethod", "method %s is not served" % req.method)


# Exactly what each exchange may put on the wire (hop-by-hop Proxy-* headers aside).
STRICT_HEADER_SETS = {
    "GET": {"host", "user-agent", "accept", "accept-encoding", "flow-source"},
    "form": {"host", "user-agent", "accept", "accept-encoding", "flow-source", "content-type", "content-length"},
    "json": {"host", "user-agent", "accept", "accept-encoding", "flow-source", "content-type", "content-length",
             "authorization", "x-amz-date"},
}
# Headers a request may add to its set: temporary credentials' token.
OPTIONAL_HEADERS = {"x-amz-security-token"}


def check_header_set(req):
    names = [k.lower() for k, _ in req.headers if not k.lower().startswith("proxy-")]
    if len(names) != len(set(names)):
        raise Rejection("DuplicateHeader", "a header appears twice: %r" % names)
    if req.method == "GET":
        allowed = STRICT_HEADER_SETS["GET"]
    elif (single_header(req.headers, "Content-Type") or "").lower().startswith("application/json"):
        allowed = STRICT_HEADER_SETS["json"]
    else:
        allowed = STRICT_HEADER_SETS["form"]
    required = allowed - ({"content-length"} if req.method == "GET" else set())
    extra = sorted(set(names) - allowed - OPTIONAL_HEADERS)
    missing = sorted(required - set(names))
    if extra or missing:
        raise Rejection("UnexpectedHeaders", "header set differs: extra %r, missing %r" % (extra, missing))
    if single_header(req.headers, "Accept") != "application/json":
        raise Rejection("UnexpectedHeaders", "Accept must be application/json")
    if single_header(req.headers, "Accept-Encoding") != "gzip":
        raise Rejection("UnexpectedHeaders", "Accept-Encoding must be gzip")
    ctype = single_header(req.headers, "Content-Type")
    if allowed is STRICT_HEADER_SETS["form"] and ctype != "application/x-www-form-urlencoded":
        raise Rejection("UnexpectedHeaders", "Content-Type must be application/x-www-form-urlencoded")
    if allowed is STRICT_HEADER_SETS["json"] and ctype != "application/json":
        raise Rejection("UnexpectedHeaders", "Content-Type must be application/json")


def strip_default_port(authority, scheme):
    default = ":443" if scheme == "https" else ":80"
    return authority[:-len(default)].lower() if authority.endswith(default) else authority.lower()


# ---------------------------------------------------------------------------
# Replies.

REGIONS = [
    ("qb-north-1", "North 1 (Harwick)", "华北1（哈尔维克）"),
    ("qb-north-2", "North 2 (Oskeby)", "华北2（奥斯克比）"),
    ("qb-east-1", "East 1 (Marrow Bay)", "华东1（马罗湾）"),
    ("qb-south-1", "South 1 (Ventral)", "华南1（文特拉）"),
    ("qb-west-1", "West 1 (Dunholt)", "西部1（邓霍尔特）"),
]


def request_id(action):
    # Stable per Action so that printed replies can be compared byte for byte.
    return str(uuid.uuid5(uuid.NAMESPACE_DNS, "%s.sandbox.quenbry.example" % (action or "none"))).upper()


def regions_body(action):
    return {
        "RequestId": request_id(action),
        "TotalCount": len(REGIONS),
        "Regions": [{"RegionId": rid, "LocalName": name, "LocalNameZh": zh,
                     "RegionEndpoint": "%s.api.quenbry.example" % rid, "Status": "available"}
                    for rid, name, zh in REGIONS],
    }


def echo_body(ctx):
    out = {"RequestId": request_id(ctx.action), "Action": ctx.action, "Method": ctx.req.method, "Kind": ctx.kind}
    if ctx.kind in ("get", "form"):
        out["Parameters"] = {k.decode("utf-8", "replace"): v.decode("utf-8", "replace")
                             for k, v in ctx.params.items() if k not in (b"Signature", b"Timestamp")}
    elif ctx.kind == "json":
        out["Body"] = ctx.params
    return out


def json_bytes(obj):
    return json.dumps(obj, ensure_ascii=False, separators=(",", ":")).encode("utf-8")


HTML_PAGE = (b"<!DOCTYPE html>\n<html><head><title>Quenbry Cloud</title></head>\n"
             b"<body><h1>Welcome</h1><p>This is not an API reply.</p></body></html>\n")
HTML_502 = (b"<html><head><title>502 Bad Gateway</title></head>\n"
            b"<body><center><h1>502 Bad Gateway</h1></center></body></html>\n")


def reply_json(ctx, plan):
    body = plan.get("body", echo_body(ctx))
    ctx.send(plan.get("status", 200), json_bytes(body), "application/json", plan)


def reply_echo(ctx, plan):
    ctx.send(plan.get("status", 200), json_bytes(echo_body(ctx)), "application/json", plan)


def reply_regions(ctx, plan):
    ctx.send(plan.get("status", 200), json_bytes(regions_body(ctx.action)), "application/json", plan)


def reply_error(ctx, plan):
    body = plan.get("body", {"RequestId": request_id(ctx.action), "HostId": "sandbox.quenbry.example",
                             "Code": plan.get("code", "InvalidParameter"),
                             "Message": plan.get("message", "The specified parameter is not valid.")})
    ctx.send(plan.get("status", 400), json_bytes(body), "application/json", plan)


def reply_throttle(ctx, plan):
    body = plan.get("body", {"RequestId": request_id(ctx.action), "HostId": "sandbox.quenbry.example",
                             "Code": plan.get("code", "Throttling"),
                             "Message": plan.get("message", "Request was denied due to request throttling.")})
    extra = []
    if "retry_after" in plan:
        extra.append(("Retry-After", str(plan["retry_after"])))
    ctx.send(plan.get("status", 429), json_bytes(body), "application/json", plan, extra)


def param_text(ctx, name):
    if ctx.kind == "json":
        v = ctx.params.get(name)
        return None if v is None else str(v)
    v = ctx.params.get(name.encode())
    return None if v is None else v.decode("utf-8", "replace")


def caller_key(ctx):
    if ctx.kind == "json":
        auth = single_header(ctx.req.headers, "Authorization") or ""
        m = AUTH_RE.match(auth)
        return m.group(1).split("/")[0] if m else ""
    return param_text(ctx, "Accesskey") or ""


def reply_assume_role(ctx, plan):
    cfg = ctx.conn.server.cfg
    arn = param_text(ctx, "RoleArn") or ""
    session = param_text(ctx, "RoleSessionName") or ""
    duration = param_text(ctx, "DurationSeconds") or "3600"

    def error(code, message):
        body = {"RequestId": request_id(ctx.action), "HostId": "sandbox.quenbry.example", "Code": code,
                "Message": message}
        ctx.send(400, json_bytes(body), "application/json", plan)
    if not ROLE_ARN_RE.match(arn) or arn.rsplit("/", 1)[1] in cfg.missing_roles:
        return error("EntityNotExist.Role", "The role %s does not exist." % arn)
    if not session:
        return error("MissingParameter.RoleSessionName", "RoleSessionName is mandatory for this action.")
    if not duration.isdigit() or not 900 <= int(duration) <= 43200:
        return error("InvalidParameter.DurationSeconds", "DurationSeconds must be from 900 to 43200.")
    seconds = int(plan.get("seconds", duration))
    creds = issue_credentials(cfg, seconds, "%s/%s" % (arn, session))
    body = {"RequestId": request_id(ctx.action),
            "AssumedRoleUser": {"Arn": "%s/%s" % (arn, session), "AssumedRoleId": "3%018d:%s" % (seconds, session)},
            "Credentials": creds}
    ctx.send(plan.get("status", 200), json_bytes(body), "application/json", plan)


def reply_caller_identity(ctx, plan):
    cfg = ctx.conn.server.cfg
    key = caller_key(ctx)
    body = {"RequestId": request_id(ctx.action), "AccountId": "1000000001", "Arn": identity_of(cfg, key),
            "IdentityType": "Account" if key == cfg.access_key_id else "AssumedRole"}
    ctx.send(plan.get("status", 200), json_bytes(body), "application/json", plan)


def reply_attempts(ctx, plan):
    attempts, tokens = ctx.conn.server.script.seen(ctx.action)
    body = {"RequestId": request_id(ctx.action), "Action": ctx.action, "Attempts": attempts, "ClientTokens": tokens}
    ctx.send(plan.get("status", 200), json_bytes(body), "application/json", plan)


def reply_html(ctx, plan):
    ctx.send(plan.get("status", 200), plan.get("body", HTML_PAGE.decode()).encode(), "text/html; charset=utf-8", plan)


def reply_html502(ctx, plan):
    ctx.send(plan.get("status", 502), HTML_502, "text/html", plan)


def reply_empty500(ctx, plan):
    ctx.send(plan.get("status", 500), b"", None, plan)


def reply_array(ctx, plan):
    ctx.send(plan.get("status", 200), json_bytes(plan.get("body", [{"RegionId": r[0]} for r in REGIONS])),
             "application/json", plan)


def reply_gzip(ctx, plan):
    body = gzip.compress(json_bytes(plan.get("body", echo_body(ctx))))
    ctx.send(plan.get("status", 200), body, "application/json", plan, [("Content-Encoding", "gzip")])


def reply_redirect(ctx, plan):
    location = plan.get("location", "/__sandbox/redirected?from=" + urllib.parse.quote(ctx.action or ""))
    ctx.send(plan.get("status", 302), b"", None, plan, [("Location", location)])


def reply_redirect_loop(ctx, plan):
    ctx.send(plan.get("status", 302), b"", None, plan, [("Location", "/__sandbox/loop/1")])


def reply_close(ctx, plan):
    ctx.abort(rst=False)


def reply_reset(ctx, plan):
    ctx.abort(rst=True)


def reply_reset_after_headers(ctx, plan):
    declared = int(plan.get("bytes", 1000))
    head = ctx.head(plan.get("status", 200), "application/json", declared, plan)
    ctx.write(head + b'{"Partial":')
    ctx.abort(rst=True)


def large_payload_chunks(size, chunk=1 << 20):
    """A JSON object {"Data":"000..."} of exactly `size` bytes, in pieces."""
    prefix, suffix = b'{"Data":"', b'"}'
    filler = max(0, size - len(prefix) - len(suffix))
    yield prefix
    while filler > 0:
        n = min(chunk, filler)
        yield b"0" * n
        filler -= n
    yield suffix


def reply_large(ctx, plan):
    size = int(plan.get("bytes", 50 * 1024 * 1024))
    total = sum(len(c) for c in large_payload_chunks(size, 1 << 30))
    ctx.write(ctx.head(plan.get("status", 200), "application/json", total, plan))
    for piece in large_payload_chunks(size):
        ctx.write(piece)


def reply_file(ctx, plan):
    """The bytes of the file at `path` as they are: a big reply made beforehand."""
    size = os.path.getsize(plan["path"])
    ctx.write(ctx.head(plan.get("status", 200), plan.get("content_type", "application/json"), size, plan))
    with open(plan["path"], "rb") as f:
        for piece in iter(lambda: f.read(1 << 20), b""):
            ctx.write(piece)


_bomb_cache = {}
_bomb_lock = threading.Lock()


def gzip_bomb(size):
    with _bomb_lock:
        if size not in _bomb_cache:
            comp = zlib.compressobj(9, zlib.DEFLATED, 31)  # 31: gzip wrapper
            parts = [comp.compress(c) for c in large_payload_chunks(size)]
            parts.append(comp.flush())
            _bomb_cache[size] = b"".join(parts)
        return _bomb_cache[size]


def reply_gzip_bomb(ctx, plan):
    body = gzip_bomb(int(plan.get("bytes", 50 * 1024 * 1024)))
    ctx.send(plan.get("status", 200), body, "application/json", plan, [("Content-Encoding", "gzip")])


def reply_raw(ctx, plan):
    # Bytes no JSON script can hold, such as invalid UTF-8.
    body = bytes.fromhex(plan.get("hex", ""))
    ctx.send(plan.get("status", 200), body, plan.get("content_type", "application/json"), plan)


def reply_stall(ctx, plan):
    seconds = float(plan.get("seconds", 10))
    body = json_bytes(plan.get("body", {"RequestId": request_id(ctx.action), "Stalled": seconds}))
    if plan.get("after_headers") or plan.get("half_body"):
        sent = len(body) // 2 if plan.get("half_body") else 0
        ctx.write(ctx.head(plan.get("status", 200), "application/json", len(body), plan) + body[:sent])
        ctx.wait(seconds)
        ctx.write(body[sent:])
    else:
        ctx.wait(seconds)
        ctx.send(plan.get("status", 200), body, "application/json", plan)


# ---------------------------------------------------------------------------
# Data sets: list APIs that page in each of the catalogue's three styles, and
# an instance whose state moves on with each call. All of it is made from the
# item's number, so every run and every page agrees.

ZONES = ("qb-north-1a", "qb-north-1b", "qb-north-1c")
INSTANCE_TYPES = ("qb.c1.small", "qb.c1.large", "qb.g2.xlarge")
INSTANCE_COUNT = 250
USER_COUNT = 120
BUCKET_COUNT = 75


def instance(n):
    return {"InstanceId": "i-%04d" % n, "InstanceName": "web-%03d" % n,
            "Status": "Stopped" if n % 7 == 0 else "Running",
            "ZoneId": ZONES[n % len(ZONES)], "InstanceType": INSTANCE_TYPES[n % len(INSTANCE_TYPES)],
            "Cpu": 2 ** (n % 3 + 1), "CreationTime": "2024-%02d-%02dT08:00:00Z" % (n % 12 + 1, n % 28 + 1)}


def user(n):
    return {"UserId": "u-%05d" % (10000 + n), "UserName": "user%03d" % n,
            "CreateDate": "2023-%02d-%02dT00:00:00Z" % (n % 12 + 1, n % 28 + 1)}


def bucket(n):
    return {"Name": "bucket-%03d" % n, "Location": "qb-north-1", "StorageClass": ("Standard", "Archive")[n % 5 == 0],
            "CreationDate": "2022-%02d-%02dT00:00:00Z" % (n % 12 + 1, n % 28 + 1)}


class InvalidParameter(Exception):
    pass


def text_param(ctx, name):
    value = ctx.params.get(name.encode())
    return None if value is None else value.decode("utf-8", "replace")


def int_param(ctx, name, default, low, high):
    text = text_param(ctx, name)
    if text is None:
        return default
    if not re.match(r"[0-9]{1,9}\Z", text) or not low <= int(text) <= high:
        raise InvalidParameter("%s must be a whole number from %d to %d, got %r" % (name, low, high, text))
    return int(text)


def send_or_refuse(ctx, plan, make_body):
    try:
        body = make_body()
    except InvalidParameter as e:
        body = {"RequestId": request_id(ctx.action), "Code": "InvalidParameter", "Message": str(e)}
        ctx.send(400, json_bytes(body), "application/json", plan)
        return
    ctx.send(plan.get("status", 200), json_bytes(body), "application/json", plan)


def reply_instances(ctx, plan):
    """PageNumber/PageSize paging over INSTANCE_COUNT instances; Status filters."""
    def body():
        number = int_param(ctx, "PageNumber", 1, 1, 1000000)
        size = int_param(ctx, "PageSize", 10, 1, plan.get("max_page_size", 100))
        status = text_param(ctx, "Status")
        items = [instance(n) for n in range(1, plan.get("count", INSTANCE_COUNT) + 1)
                 if status is None or instance(n)["Status"] == status]
        return {"RequestId": request_id(ctx.action), "TotalCount": len(items), "PageNumber": number,
                "PageSize": size, "Instances": items[(number - 1) * size:number * size]}
    send_or_refuse(ctx, plan, body)


def reply_users(ctx, plan):
    """NextToken paging over USER_COUNT users; the token is opaque to the caller."""
    def body():
        limit = int_param(ctx, "MaxResults", 50, 10, 500)
        token = text_param(ctx, "NextToken")
        start = 0
        if token is not None:
            m = re.match(r"tk([0-9a-f]{8})\Z", token)
            if not m:
                raise InvalidParameter("NextToken %r was not handed out by this service" % token)
            start = int(m.group(1), 16)
        end = min(start + limit, USER_COUNT)
        out = {"RequestId": request_id(ctx.action), "IsTruncated": end < USER_COUNT,
               "Users": [user(n) for n in range(start + 1, end + 1)]}
        if end < USER_COUNT:
            out["NextToken"] = "tk%08x" % end
        return out
    send_or_refuse(ctx, plan, body)


def reply_buckets(ctx, plan):
    """Marker paging over BUCKET_COUNT buckets: names after Marker, NextMarker while truncated."""
    def body():
        limit = int_param(ctx, "MaxKeys", 100, 1, 1000)
        marker = text_param(ctx, "Marker") or ""
        prefix = text_param(ctx, "Prefix") or ""
        names = [b for b in (bucket(n) for n in range(1, BUCKET_COUNT + 1))
                 if b["Name"] > marker and b["Name"].startswith(prefix)]
        page = names[:limit]
        out = {"RequestId": request_id(ctx.action), "IsTruncated": len(names) > limit, "Marker": marker,
               "MaxKeys": limit, "Prefix": prefix, "Owner": {"Id": "100200300", "DisplayName": "sandbox"},
               "Buckets": {"Bucket": page}}
        if len(names) > limit:
            out["NextMarker"] = page[-1]["Name"]
        return out
    send_or_refuse(ctx, plan, body)


# Calls seen per InstanceId by the "instance-state" reply.
INSTANCE_CALLS = {}
INSTANCE_CALLS_LOCK = threading.Lock()
INSTANCE_STATES = ("Pending", "Starting", "Running")


def reply_instance_state(ctx, plan):
    """An instance that is Pending, then Starting, then Running from its third
    call on (counted per InstanceId); ids beginning with "i-stuck" stay Pending."""
    def body():
        instance_id = text_param(ctx, "InstanceId")
        if not instance_id:
            raise InvalidParameter("InstanceId is required")
        with INSTANCE_CALLS_LOCK:
            calls = INSTANCE_CALLS.get(instance_id, 0) + 1
            INSTANCE_CALLS[instance_id] = calls
        state = "Pending" if instance_id.startswith("i-stuck") else INSTANCE_STATES[min(calls, 3) - 1]
        return {"RequestId": request_id(ctx.action), "InstanceId": instance_id, "InstanceName": "web-new",
                "InstanceType": "qb.c1.small", "ZoneId": "qb-north-1a", "Status": state}
    send_or_refuse(ctx, plan, body)


# name: (function, what it answers). Script fields used: status, body, headers,
# bytes, seconds, after_headers, half_body, location, code, message, hex, content_type.
BEHAVIOURS = {
    "echo": (reply_echo, "200, JSON object naming the Action and the parameters or body received"),
    "json": (reply_json, "JSON object `body` (default: the echo) with `status` (default 200)"),
    "assume-role": (reply_assume_role, "200, new temporary credentials of RoleArn for DurationSeconds (or `seconds`); "
                                       "400 for a role that does not exist"),
    "caller-identity": (reply_caller_identity, "200, who signed the call: the account or the assumed role"),
    "regions": (reply_regions, "200, a list of Quenbry regions (qb-north-1, ...)"),
    "error": (reply_error, "400, JSON error object with `code` and `message`"),
    "throttle": (reply_throttle, "429, JSON error object with `code` (Throttling) and `message`; "
                                 "`retry_after` adds a Retry-After header"),
    "attempts": (reply_attempts, "200, how many requests of this Action came (`Attempts`) and the distinct "
                                 "ClientToken values they carried, in order (`ClientTokens`)"),
    "html": (reply_html, "200, an HTML page"),
    "html502": (reply_html502, "502, an HTML page"),
    "empty500": (reply_empty500, "500, empty body"),
    "array": (reply_array, "200, a JSON array"),
    "gzip": (reply_gzip, "200, gzip-encoded JSON object (Content-Encoding: gzip)"),
    "redirect": (reply_redirect, "302 to `location` (default /__sandbox/redirected on the same host)"),
    "redirect-loop": (reply_redirect_loop, "302 to /__sandbox/loop/1, which redirects to /2, ... for ever"),
    "close": (reply_close, "close the connection without a reply"),
    "reset": (reply_reset, "reset the connection (RST) without a reply"),
    "reset-after-headers": (reply_reset_after_headers, "headers with Content-Length `bytes` (1000), a few bytes, RST"),
    "large": (reply_large, "200, a JSON object of `bytes` bytes (default 50 MiB)"),
    "gzip-bomb": (reply_gzip_bomb, "200, a small gzip body inflating to a JSON object of `bytes` (50 MiB)"),
    "file": (reply_file, "200, the bytes of the file at `path` as they are (`content_type`: application/json)"),
    "raw": (reply_raw, "the bytes written in hex in `hex`, as they are, with `content_type` (application/json)"),
    "instances": (reply_instances, "PageNumber/PageSize pages of 250 instances (`count`), filtered by Status"),
    "users": (reply_users, "NextToken pages of 120 users (MaxResults, 50 by default)"),
    "buckets": (reply_buckets, "Marker pages of 75 buckets under Buckets.Bucket (MaxKeys, Prefix)"),
    "instance-state": (reply_instance_state, "an instance Pending, Starting, then Running from its 3rd call"),
    "stall": (reply_stall, "wait `seconds` (10) before the reply (or, with after_headers, before the body; "
                           "with half_body, halfway through it)"),
}

# Status each behaviour answers with unless the script says otherwise (None: no reply).
DEFAULT_STATUS = {"error": 400, "throttle": 429, "html502": 502, "empty500": 500, "redirect": 302, "redirect-loop": 302,
                  "close": None, "reset": None}

DEFAULT_SCRIPT = {"DescribeRegions": "regions", "DescribeInstances": "instances", "ListUsers": "users",
                  "ListBuckets": "buckets", "DescribeInstanceAttribute": "instance-state", "AssumeRole": "assume-role",
                  "GetCallerIdentity": "caller-identity", "*": "echo"}


def normalise_plan(plan):
    if isinstance(plan, str):
        plan = {"reply": plan}
    if not isinstance(plan, dict) or plan.get("reply", "json") not in BEHAVIOURS:
        raise ValueError("unknown reply %r (known: %s)" % (plan, ", ".join(sorted(BEHAVIOURS))))
    return plan


class Script:
    """Action -> reply, or a list of replies used in turn (the last one repeats)."""

    def __init__(self, table):
        self.table = {}
        for action, plan in table.items():
            seq = plan if isinstance(plan, list) else [plan]
            if not seq:
                raise ValueError("empty reply list for %r" % action)
            self.table[action] = [normalise_plan(s) for s in seq]
        self.counts = {}
        self.lock = threading.Lock()
        self.requests = {}  # action -> [count, distinct ClientTokens in order]

    def note(self, action, token):
        """Counts a request of action, whatever its reply, and the ClientToken it carried."""
        with self.lock:
            seen = self.requests.setdefault(action, [0, []])
            seen[0] += 1
            if token is not None and token not in seen[1]:
                seen[1].append(token)

    def seen(self, action):
        with self.lock:
            count, tokens = self.requests.get(action, [0, []])
            return count, list(tokens)

    def pick(self, action, page=None):
        key = action if action in self.table else "*"
        seq = self.table.get(key, [{"reply": "echo"}])
        by_page = pick_by_page(seq, page)
        if by_page is not None:
            return by_page
        with self.lock:
            n = self.counts.get(key, 0)
            self.counts[key] = n + 1
        return seq[min(n, len(seq) - 1)]


def page_of(kind, params):
    """The PageNumber a request asks for (1 when it names none), as text."""
    if not isinstance(params, dict):
        return "1"
    value = params.get("PageNumber" if kind == "json" else b"PageNumber")
    if isinstance(value, bytes):
        value = value.decode("utf-8", "replace")
    return "1" if value is None else str(value)


def pick_by_page(seq, page):
    """In a list whose replies name a `page`, the one for the page asked for
    (the last one when none names it), whatever order pages arrive in;
    None for a list used in turn."""
    if page is None or not any("page" in plan for plan in seq):
        return None
    for plan in seq:
        if str(plan.get("page")) == page:
            return plan
    return seq[-1]


# ---------------------------------------------------------------------------
# Certificates.

OPENSSL_CONFIG = """\
[req]
distinguished_name = dn
prompt = no
[dn]
CN = placeholder
[ca]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[leaf]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
subjectAltName = $ENV::SANDBOX_SAN
"""


class CertificateAuthority:
    """Throwaway CA in a temp directory; server certificates made per host on demand."""

    def __init__(self, directory):
        self.dir = directory
        self.config = os.path.join(directory, "openssl.cnf")
        with open(self.config, "w") as f:
            f.write(OPENSSL_CONFIG)
        self.ca_cert = os.path.join(directory, "ca.pem")
        self.ca_key = os.path.join(directory, "ca.key")
        self.contexts = {}
        self.lock = threading.Lock()
        self.serial = int(time.time()) << 16
        self._openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                      "-keyout", self.ca_key, "-out", self.ca_cert, "-days", "2",
                      "-subj", "/CN=tarvo sandbox CA %d" % os.getpid(), "-extensions", "ca", san="DNS:unused")

    def _openssl(self, *args, san):
        env = dict(os.environ, SANDBOX_SAN=san, OPENSSL_CONF=self.config)
        subprocess.run(["openssl", *args, "-config", self.config] if args[0] == "req" else ["openssl", *args],
                       check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def context_for(self, host):
        with self.lock:
            ctx = self.contexts.get(host)
            if ctx is None:
                ctx = self._make_context(host)
                self.contexts[host] = ctx
            return ctx

    def _make_context(self, host):
        safe = re.sub(r"[^A-Za-z0-9.-]", "_", host) or "empty"
        key, csr, crt = (os.path.join(self.dir, safe + ext) for ext in (".key", ".csr", ".pem"))
        try:
            socket.inet_pton(socket.AF_INET6 if ":" in host else socket.AF_INET, host)
            san = "IP:" + host
        except OSError:
            san = "DNS:" + host
        self.serial += 1
        self._openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                      "-keyout", key, "-out", csr, "-subj", "/CN=" + host[:64], san=san)
        self._openssl("x509", "-req", "-in", csr, "-CA", self.ca_cert, "-CAkey", self.ca_key,
                      "-set_serial", str(self.serial), "-days", "2", "-out", crt,
                      "-extfile", self.config, "-extensions", "leaf", san=san)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(crt, key)
        ctx.set_alpn_protocols(["http/1.1"])  # never h2: only HTTP/1.1 is served
        return ctx


# ---------------------------------------------------------------------------
# HTTP/1.1 over plain or tunnelled connections.

MAX_HEAD = 64 * 1024
MAX_BODY = 256 * 1024 * 1024


class BadRequest(Exception):
    pass


class Request:
    def __init__(self):
        self.method = self.target = self.version = ""
        self.headers = []
        self.body = b""
        self.scheme = "http"
        self.authority = None
        self.path = "/"
        self.query = ""
        self.tunnel = None
        self.chunked = False
        self.line_ends = "crlf"


def read_line(rfile):
    line = rfile.readline(MAX_HEAD + 1)
    if len(line) > MAX_HEAD:
        raise BadRequest("line too long")
    return line


def read_head(rfile, req):
    """Reads the request line and headers; None at a clean end of stream."""
    line = read_line(rfile)
    while line in (b"\r\n", b"\n"):  # tolerated stray blank lines between requests
        line = read_line(rfile)
    if not line:
        return None
    if not line.endswith(b"\r\n"):
        req.line_ends = "lf"
    parts = line.decode("latin-1").rstrip("\r\n").split(" ")
    if len(parts) != 3:
        raise BadRequest("malformed request line %r" % line)
    req.method, req.target, req.version = parts
    total = len(line)
    while True:
        line = read_line(rfile)
        total += len(line)
        if total > MAX_HEAD:
            raise BadRequest("header section too large")
        if not line:
            raise BadRequest("connection closed inside headers")
        if not line.endswith(b"\r\n"):
            req.line_ends = "lf"
        text = line.decode("latin-1").rstrip("\r\n")
        if text == "":
            break
        if ":" not in text:
            raise BadRequest("malformed header line %r" % text)
        name, value = text.split(":", 1)
        req.headers.append([name, value.strip(" \t")])
    return req


def read_body(rfile, req, send_continue):
    te = header_values(req.headers, "Transfer-Encoding")
    cl = header_values(req.headers, "Content-Length")
    if any(v.lower() == "100-continue" for v in header_values(req.headers, "Expect")):
        send_continue()
    if te:
        if te[-1].lower() != "chunked":
            raise BadRequest("unsupported Transfer-Encoding %r" % te)
        req.chunked = True
        out = bytearray()
        while True:
            size_line = read_line(rfile).decode("latin-1").strip()
            size = int(size_line.split(";")[0], 16)
            if size == 0:
                while read_line(rfile) not in (b"\r\n", b"\n", b""):
                    pass
                break
            out += rfile.read(size)
            read_line(rfile)
            if len(out) > MAX_BODY:
                raise BadRequest("body too large")
        req.body = bytes(out)
    elif cl:
        if len(set(cl)) != 1 or not cl[0].isdigit():
            raise BadRequest("bad Content-Length %r" % cl)
        n = int(cl[0])
        if n > MAX_BODY:
            raise BadRequest("body too large")
        req.body = rfile.read(n)
        if len(req.body) != n:
            raise BadRequest("connection closed inside the body")


def split_target(req):
    """Absolute-form (plain proxying) or origin-form (inside a tunnel, or direct)."""
    target = req.target
    if target.startswith("http://") or target.startswith("https://"):
        u = urllib.parse.urlsplit(target)
        req.scheme = u.scheme
        req.authority = u.netloc
        target = target[len(u.scheme) + 3 + len(u.netloc):]
    elif req.tunnel is not None:
        req.scheme = "https"
    if target.startswith("/") or target == "":
        path, _, query = target.partition("?")
        req.path = path or "/"
        req.query = query
        if req.authority is None and req.tunnel is not None:
            req.authority = req.tunnel
    else:
        raise BadRequest("unsupported request target %r" % req.target)


METADATA_PREFIX = "/latest/meta-data/tolm/security-credentials/"


class Abort(Exception):
    """Raised by a behaviour that has dropped the connection."""


class ReplyContext:
    def __init__(self, conn, req, kind, action, params):
        self.conn = conn
        self.req = req
        self.kind = kind
        self.action = action
        self.params = params
        self.keep_alive = True
        self.status = None

    def head(self, status, ctype, length, plan, extra=()):
        self.status = status
        lines = ["HTTP/1.1 %d %s" % (status, REASONS.get(status, "Status"))]
        if ctype:
            lines.append("Content-Type: " + ctype)
        for k, v in extra:
            lines.append("%s: %s" % (k, v))
        for k, v in plan.get("headers", {}).items():
            lines.append("%s: %s" % (k, v))
        lines.append("Content-Length: %d" % length)
        lines.append("Server: tarvo-sandbox")
        if not self.keep_alive:
            lines.append("Connection: close")
        return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")

    def send(self, status, body, ctype, plan, extra=()):
        self.write(self.head(status, ctype, len(body), plan, extra) + body)

    def write(self, data):
        self.conn.sock.sendall(data)

    def wait(self, seconds):
        self.conn.server.stopping.wait(seconds)

    def abort(self, rst):
        self.status = "reset" if rst else "closed"
        self.conn.drop(rst)
        raise Abort()


REASONS = {200: "OK", 301: "Moved Permanently", 302: "Found", 307: "Temporary Redirect", 400: "Bad Request",
           403: "Forbidden", 404: "Not Found", 405: "Method Not Allowed", 500: "Internal Server Error",
           502: "Bad Gateway", 503: "Service Unavailable"}


# ---------------------------------------------------------------------------
# An injected round-trip time: what a distant server costs a client. Each
# step that takes a round trip on a real network waits that long here: a new
# TCP connection, the TLS handshake of a tunnel, and each request (CONNECT
# included) before its reply.

ROUND_TRIP_STEPS = ("connection", "tls", "request")


def round_trip(cfg, step):
    assert step in ROUND_TRIP_STEPS
    if cfg.rtt > 0:
        time.sleep(cfg.rtt)


class Connection:
    def __init__(self, server, sock, peer):
        self.server = server
        self.sock = sock
        self.peer = peer
        self.id = next(server.conn_ids)
        self.tunnel = None

    def drop(self, rst):
        try:
            if rst:
                self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            else:
                self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        try:
            self.sock.close()
        except OSError:
            pass

    def run(self):
        try:
            round_trip(self.server.cfg, "connection")
            rfile = self.sock.makefile("rb")
            while not self.server.stopping.is_set():
                req = Request()
                req.tunnel = self.tunnel
                try:
                    if read_head(rfile, req) is None:
                        break
                except (BadRequest, UnicodeDecodeError) as e:
                    self.server.log_event(self, "bad-request", str(e))
                    self.simple_reply(400, {"Code": "BadRequest", "Message": str(e)}, close=True)
                    break
                self.server.begin_request()
                try:
                    if req.method == "CONNECT":
                        if not self.connect(req):
                            break
                        rfile = self.sock.makefile("rb")
                        continue
                    if not self.serve(rfile, req):
                        break
                finally:
                    self.server.end_request()
        except Abort:
            return
        except (OSError, ssl.SSLError, ValueError) as e:
            if not self.server.stopping.is_set():
                self.server.log_event(self, "connection-error", "%s: %s" % (type(e).__name__, e))
        finally:
            self.server.forget(self)
            try:
                self.sock.close()
            except OSError:
                pass

    def connect(self, req):
        host, sep, port = req.target.rpartition(":")
        self.server.log_request(self, req, kind="connect", action=None, failure=None, reply=None, status=200)
        if not sep or not port.isdigit() or self.tunnel is not None:
            self.simple_reply(400, {"Code": "BadRequest", "Message": "bad CONNECT target"}, close=True)
            return False
        host = host.strip("[]")
        round_trip(self.server.cfg, "request")
        self.sock.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        try:
            ctx = self.server.ca.context_for(host)
            round_trip(self.server.cfg, "tls")
            self.sock = ctx.wrap_socket(self.sock, server_side=True)
        except (ssl.SSLError, OSError, subprocess.CalledProcessError) as e:
            self.server.log_event(self, "tls-error", "%s: %s" % (type(e).__name__, e), target=req.target)
            return False
        # The authority as a Host header writes it: an IPv6 literal keeps its brackets.
        self.tunnel = req.target if port != "443" else req.target.rpartition(":")[0]
        self.tls_info = {"alpn": self.sock.selected_alpn_protocol(), "version": self.sock.version()}
        return True

    def metadata(self, req, keep):
        """The instance metadata service, answering requests sent straight to the sandbox's port."""
        cfg = self.server.cfg
        role = req.path[len(METADATA_PREFIX):]
        if cfg.metadata_down:
            self.server.log_request(self, req, kind="metadata", action=None, failure=None, reply="close", status=None)
            return False
        if role == "":
            body = "".join(r + "\n" for r in cfg.metadata_roles).encode()
            status = 200
        elif role in cfg.metadata_roles:
            creds = issue_credentials(cfg, cfg.metadata_seconds, "qrn:iam::1000000001:role/%s/gux-instance" % role)
            body = json_bytes(dict(creds, Code="Success", LastUpdated=creds["Expiration"]))
            status = 200
        else:
            body = b"Not Found\n"
            status = 404
        self.server.log_request(self, req, kind="metadata", action=None, failure=None, reply="metadata", status=status)
        head = "HTTP/1.1 %d %s\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n" % (
            status, REASONS.get(status, "Status"), len(body))
        self.sock.sendall(head.encode() + body)
        return keep

    def simple_reply(self, status, obj, close=False):
        body = json_bytes(obj)
        head = "HTTP/1.1 %d %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n%s\r\n" % (
            status, REASONS.get(status, "Status"), len(body), "Connection: close\r\n" if close else "")
        try:
            self.sock.sendall(head.encode() + body)
        except OSError:
            pass

    def serve(self, rfile, req):
        def send_continue():
            self.sock.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
        try:
            read_body(rfile, req, send_continue)
            split_target(req)
        except (BadRequest, ValueError) as e:
            self.server.log_request(self, req, kind="bad", action=None, failure={"Code": "BadRequest", "Message": str(e)},
                                    reply=None, status=400)
            self.simple_reply(400, {"Code": "BadRequest", "Message": str(e)}, close=True)
            return False
        keep = req.version == "HTTP/1.1" and not any(
            v.lower() == "close" for v in header_values(req.headers, "Connection"))
        cfg = self.server.cfg
        if req.authority is None and req.tunnel is None and req.path.startswith(METADATA_PREFIX):
            return self.metadata(req, keep)
        try:
            if cfg.verify:
                kind, action, params = verify_request(req, cfg)
            else:
                kind, action, params = lenient_classify(req)
        except Rejection as r:
            failure = {"Code": r.code, "Message": r.message}
            self.server.log_request(self, req, kind="rejected", action=lenient_action(req), failure=failure,
                                    reply="forbidden", status=403)
            body = dict(failure, RequestId=request_id(lenient_action(req)))
            if r.detail:
                body["Detail"] = r.detail
            ctx = ReplyContext(self, req, "rejected", None, {})
            ctx.keep_alive = keep
            ctx.send(403, json_bytes(body), "application/json", {})
            return keep
        ctx = ReplyContext(self, req, kind, action, params)
        ctx.keep_alive = keep
        if kind == "internal":
            plan, behaviour = self.internal_reply(req, ctx)
        else:
            token = params.get("ClientToken" if kind == "json" else b"ClientToken") if isinstance(params, dict) else None
            if isinstance(token, bytes):
                token = token.decode("utf-8", "replace")
            self.server.script.note(action, token)
            plan = self.server.script.pick(action, page_of(kind, params))
            behaviour = plan.get("reply", "json")
        self.server.log_request(self, req, kind=kind, action=action, failure=None, reply=behaviour,
                                status=plan.get("status", DEFAULT_STATUS.get(behaviour, 200)))
        if behaviour in ("close", "reset", "reset-after-headers"):
            ctx.keep_alive = True  # the behaviour decides how the connection ends
        round_trip(cfg, "request")
        BEHAVIOURS[behaviour][0](ctx, plan)
        return ctx.keep_alive

    def internal_reply(self, req, ctx):
        m = re.match(r"/__sandbox/loop/(\d+)\Z", req.path)
        if m:
            # An endless redirect chain on the same host.
            return {"reply": "redirect", "location": "/__sandbox/loop/%d" % (int(m.group(1)) + 1)}, "redirect"
        if req.path == "/__sandbox/redirected":
            return {"reply": "json", "body": {"RequestId": request_id("redirected"), "Redirected": True,
                                              "Query": req.query}}, "json"
        return {"reply": "error", "status": 404, "code": "NotFound", "message": "no such sandbox path"}, "error"


def lenient_action(req):
    try:
        if (single_header(req.headers, "Content-Type") or "").lower().startswith("application/json"):
            doc = json.loads(req.body.decode("utf-8"))
            return doc.get("Action") if isinstance(doc, dict) else None
        query = req.query if req.query else req.body.decode("latin-1")
        values = urllib.parse.parse_qs(query).get("Action")
        return values[0] if values else None
    except (ValueError, UnicodeDecodeError, Rejection):
        return None


def lenient_classify(req):
    if req.path.startswith("/__sandbox/"):
        return "internal", None, {}
    action = lenient_action(req)
    if req.method == "POST" and (single_header(req.headers, "Content-Type") or "").lower().startswith("application/json"):
        try:
            return "json", action, json.loads(req.body.decode("utf-8"))
        except (ValueError, UnicodeDecodeError):
            return "json", action, None
    try:
        params = parse_pairs(req.query, plus_is_space=False)
    except ValueError:
        params = {}
    return ("get" if req.method == "GET" else "form"), action, params


def encode_body(body):
    try:
        return {"body": body.decode("utf-8")}
    except UnicodeDecodeError:
        import base64
        return {"body_base64": base64.b64encode(body).decode()}


class Sandbox:
    def __init__(self, cfg, script):
        self.cfg = cfg
        self.script = script
        self.stopping = threading.Event()
        self.stop_reason = None
        self.tmpdir = tempfile.mkdtemp(prefix="tarvo-sandbox-")
        self.ca = CertificateAuthority(self.tmpdir)
        self.log_lock = threading.Lock()
        self.log_file = open(cfg.log, "w", encoding="utf-8") if cfg.log else None
        self.seq = 0
        self.conn_ids = iter(range(1, 1 << 62))
        self.active = set()
        self.active_lock = threading.Lock()
        self.in_flight = 0
        self.last_activity = time.monotonic()
        self.started = time.monotonic()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((cfg.host, cfg.port))
        self.listener.listen(64)
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]

    # -- bookkeeping -------------------------------------------------------
    def begin_request(self):
        with self.active_lock:
            self.in_flight += 1
            self.last_activity = time.monotonic()

    def end_request(self):
        with self.active_lock:
            self.in_flight -= 1
            self.last_activity = time.monotonic()

    def forget(self, conn):
        with self.active_lock:
            self.active.discard(conn)

    def write_log(self, entry):
        with self.log_lock:
            self.seq += 1
            entry = dict(seq=self.seq, time=datetime.datetime.now(datetime.timezone.utc).isoformat(), **entry)
            if self.log_file:
                self.log_file.write(json.dumps(entry, ensure_ascii=False) + "\n")
                self.log_file.flush()
            if self.cfg.verbose:
                print("sandbox: %s %s %s -> %s" % (entry.get("method", entry.get("event")), entry.get("target", ""),
                                                   entry.get("action", ""), entry.get("status", "")),
                      file=sys.stderr, flush=True)
            return entry

    def log_request(self, conn, req, kind, action, failure, reply, status):
        entry = {"conn": conn.id, "tunnel": conn.tunnel, "scheme": req.scheme, "method": req.method,
                 "target": req.target, "version": req.version, "line_ends": req.line_ends,
                 "headers": req.headers, "host": req.authority, "path": req.path, "query": req.query,
                 "chunked": req.chunked, "kind": kind, "action": action,
                 "verified": failure is None and self.cfg.verify and kind in ("get", "form", "json"), "failure": failure, "reply": reply,
                 "status": status}
        if conn.tunnel is not None and getattr(conn, "tls_info", None):
            entry["tls"] = conn.tls_info
        entry.update(encode_body(req.body))
        return self.write_log(entry)

    def log_event(self, conn, event, message, **extra):
        return self.write_log(dict({"conn": conn.id, "kind": "event", "method": None, "event": event,
                                    "message": message}, **extra))

    # -- lifecycle ---------------------------------------------------------
    def stop(self, reason):
        if not self.stopping.is_set():
            self.stop_reason = reason
            self.stopping.set()

    def serve(self):
        while not self.stopping.is_set():
            now = time.monotonic()
            with self.active_lock:
                idle = self.in_flight == 0 and now - self.last_activity > self.cfg.idle_timeout
            if self.cfg.idle_timeout > 0 and idle:
                self.stop("idle for %g s" % self.cfg.idle_timeout)
                break
            if self.cfg.max_seconds > 0 and now - self.started > self.cfg.max_seconds:
                self.stop("ran for %g s" % self.cfg.max_seconds)
                break
            try:
                sock, peer = self.listener.accept()
            except socket.timeout:
                continue
            except OSError:
                if self.stopping.is_set():
                    break
                raise
            sock.settimeout(None)
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            conn = Connection(self, sock, peer)
            with self.active_lock:
                self.active.add(conn)
                self.last_activity = time.monotonic()
            threading.Thread(target=conn.run, daemon=True).start()
        self.shutdown()

    def shutdown(self):
        self.listener.close()
        with self.active_lock:
            conns = list(self.active)
        for c in conns:
            try:
                c.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        if self.log_file:
            with self.log_lock:
                self.log_file.close()
                self.log_file = None
        shutil.rmtree(self.tmpdir, ignore_errors=True)


def load_script(cfg):
    table = dict(DEFAULT_SCRIPT)
    if cfg.script:
        with open(cfg.script, encoding="utf-8") as f:
            loaded = json.load(f)
        if not isinstance(loaded, dict):
            raise ValueError("script must be a JSON object mapping Action to reply")
        table.update(loaded)
    for item in cfg.reply:
        action, sep, plan = item.partition("=")
        if not sep:
            raise ValueError("--reply needs ACTION=REPLY, got %r" % item)
        plan = plan.strip()
        table[action] = json.loads(plan) if plan[:1] in ("{", "[", '"') else plan
    return Script(table)


def parse_args(argv):
    epilog = "replies (--script values, --reply):\n" + "".join(
        "  %-20s %s\n" % (name, text) for name, (_, text) in BEHAVIOURS.items())
    p = argparse.ArgumentParser(description="Local provider sandbox for tarvo's end-to-end tests (an HTTP(S) proxy).",
                                epilog=epilog, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--host", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    p.add_argument("--port", type=int, default=0, help="port to listen on (default 0: a free port)")
    p.add_argument("--ready-file", help="write SANDBOX_PORT=..., SANDBOX_CA=... lines here when ready")
    p.add_argument("--log", help="append each request received as one JSON line to this file (truncated first)")
    p.add_argument("--script", help="JSON file mapping Action names to replies")
    p.add_argument("--reply", action="append", default=[], metavar="ACTION=REPLY",
                   help="one scripted reply: a behaviour name or a JSON reply object/list (repeatable)")
    p.add_argument("--access-key-id", default="QBTESTKEYID")
    p.add_argument("--access-key-secret", default="qbtestsecret")
    p.add_argument("--metadata-role", dest="metadata_roles", action="append", default=None,
                   help="a role the metadata service lists (repeatable; default sandbox-vm-role)")
    p.add_argument("--metadata-seconds", type=int, default=3600,
                   help="how long the metadata service's credentials last (default 3600)")
    p.add_argument("--metadata-down", action="store_true",
                   help="drop every request to the metadata service without a reply")
    p.add_argument("--temporary-credentials", action="append", default=[], metavar="ID:SECRET:TOKEN",
                   help="temporary credentials accepted as if issued, for an hour (repeatable)")
    p.add_argument("--missing-role", dest="missing_roles", action="append", default=[],
                   help="a role name AssumeRole answers EntityNotExist.Role for (repeatable)")
    p.add_argument("--max-skew", type=float, default=900,
                   help="largest allowed distance of Timestamp / X-Amz-Date from now, seconds (0: no check)")
    p.add_argument("--strict-headers", action="store_true",
                   help="also refuse requests whose header set is not exactly the expected one")
    p.add_argument("--no-verify", dest="verify", action="store_false", help="answer without checking signatures")
    p.add_argument("--idle-timeout", type=float, default=30, help="stop after this many seconds without requests")
    p.add_argument("--max-seconds", type=float, default=300, help="stop after this many seconds in all")
    p.add_argument("--verbose", action="store_true", help="one line per request on standard error")
    p.add_argument("--rtt", type=float, default=0,
                   help="seconds a round trip takes: waited per new connection, TLS handshake and request (0)")
    return p.parse_args(argv)


def main(argv=None):
    cfg = parse_args(argv if argv is not None else sys.argv[1:])
    cfg.issued = {}
    for item in cfg.temporary_credentials:
        key_id, secret, token = item.split(":", 2)
        expiry = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(hours=1)
        cfg.issued[key_id] = {"AccessKeyId": key_id, "AccessKeySecret": secret, "SecurityToken": token,
                              "Expiration": expiry.strftime("%Y-%m-%dT%H:%M:%SZ"), "expiry": expiry,
                              "identity": "qrn:iam::1000000001:role/ci-job/temporary"}
    if cfg.metadata_roles is None:
        cfg.metadata_roles = ["sandbox-vm-role"]
    try:
        script = load_script(cfg)
    except (OSError, ValueError) as e:
        print("sandbox: bad script: %s" % e, file=sys.stderr)
        return 2
    try:
        sandbox = Sandbox(cfg, script)
    except (OSError, subprocess.CalledProcessError) as e:
        detail = getattr(e, "stderr", b"") or b""
        print("sandbox: cannot start: %s %s" % (e, detail.decode(errors="replace")), file=sys.stderr)
        return 1
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda signum, frame: sandbox.stop("signal %d" % signum))
    info = [("SANDBOX_PORT", str(sandbox.port)), ("SANDBOX_CA", sandbox.ca.ca_cert),
            ("SANDBOX_PROXY", "http://127.0.0.1:%d" % sandbox.port), ("SANDBOX_LOG", os.path.abspath(cfg.log) if cfg.log else ""),
            ("SANDBOX_PID", str(os.getpid()))]
    line = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in info)
    if cfg.ready_file:
        tmp = cfg.ready_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("".join("%s=%s\n" % (k, shlex.quote(v)) for k, v in info))
        os.replace(tmp, cfg.ready_file)
    print(line, flush=True)
    sandbox.serve()
    print("sandbox: stopped (%s)" % sandbox.stop_reason, file=sys.stderr, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
