#!/usr/bin/env python3
"""Checks a catalogue tree (products.json and <code>/<ApiName>.json) for its invariants.

Usage: check_catalogue.py [--generated] API_META_DIR

Without --generated the tree is the one we ship and must be exact: every listed API
has a file of exactly that name, every file is listed once, and every method can be
sent. With --generated the tree is a full-scale benchmark tree whose lists hold
duplicates, names in another letter case and unlisted files on purpose, and whose
methods include PUT, DELETE and HEAD; those rules are relaxed, every other one holds.

Exit status 0 when the tree holds, 1 with one line per fault otherwise.
"""

import collections
import json
import os
import re
import sys

PRODUCT_KEYS = ["id", "code", "name", "domain", "regional_endpoints", "global_endpoint",
                "api_style", "apis"]
API_KEYS = ["name", "description", "version", "contentType", "protocol", "method",
            "pathPattern", "simple", "parameters"]
PAGING_KEYS = ["style", "lists"]
PAGING_STYLES = {"PageNumber", "NextToken", "Marker", "ContinuationToken", "KeyMarker", "UploadIdMarker"}
PARAMETER_KEYS = ["name", "description", "position", "type", "required", "children",
                  "paramType", "isArray"]
SENDABLE_METHODS = {"GET", "POST", "GET|POST", "POST|GET"}
UNSENDABLE_METHODS = {"PUT", "DELETE", "HEAD"}
CONTENT_TYPES = {"form/x-www-form-urlencode", "", "application/json"}
TYPES = {"string", "int64", "Filter", "bool", "", "Array", "Object", "float64", "RepeatList"}
LIST_TYPES = {"Filter", "Array", "RepeatList"}
PARAM_TYPES = {"string", "int64", "Object", "bool", "", "float64"}
CODE_RE = re.compile(r"^[a-z0-9][a-z0-9-]*$")
VERSION_RE = re.compile(r"^(\d{4}-\d{2}-\d{2}|[vV]\d+)$")
PARAMETER_NAME_RE = re.compile(r"^[A-Za-z][A-Za-z0-9_-]*$")
API_NAME_RE = re.compile(r"^[A-Za-z][A-Za-z0-9]*$")


class DuplicateKey(ValueError):
    pass


def _pairs(pairs):
    seen = set()
    for key, _ in pairs:
        if key in seen:
            raise DuplicateKey("key %r appears twice in one object" % key)
        seen.add(key)
    return dict(pairs)


class Checker:
    def __init__(self, root, generated):
        self.root = root
        self.generated = generated
        self.faults = []
        self.stats = collections.Counter()
        self.methods = collections.Counter()
        self.content_types = collections.Counter()
        self.types = collections.Counter()
        self.apis_per_product = {}
        self.max_depth = 0

    def fault(self, where, text):
        self.faults.append("%s: %s" % (where, text))

    # --- bytes on disk -----------------------------------------------------------

    def load(self, rel, final_line_break_allowed):
        path = os.path.join(self.root, rel)
        try:
            with open(path, "rb") as f:
                raw = f.read()
        except OSError as e:
            self.fault(rel, "cannot read: %s" % e.strerror)
            return None
        if raw.startswith(b"\xef\xbb\xbf"):
            self.fault(rel, "starts with a byte-order mark")
            raw = raw[3:]
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError as e:
            self.fault(rel, "not UTF-8: %s" % e)
            return None
        try:
            document = json.loads(text, object_pairs_hook=_pairs)
        except ValueError as e:
            self.fault(rel, "not JSON: %s" % e)
            return None
        self.check_layout(rel, text, document, final_line_break_allowed)
        return document

    def check_layout(self, rel, text, document, final_line_break_allowed):
        body = text
        if text.endswith("\r\n"):
            if not final_line_break_allowed:
                self.fault(rel, "ends with a line break")
            body = text[:-2]
        if re.search(r"(?<!\r)\n", text) or re.search(r"\r(?!\n)", text):
            self.fault(rel, "has a line end other than CR LF")
            return
        for ch in "<>&":
            if ch in text:
                self.fault(rel, "holds a raw %r (must be written \\u%04x)" % (ch, ord(ch)))
                return
        if "\t" in text:
            self.fault(rel, "holds a tab")
            return
        for number, line in enumerate(body.split("\r\n"), 1):
            indent = len(line) - len(line.lstrip(" "))
            if indent % 2:
                self.fault(rel, "line %d is indented by %d blanks" % (number, indent))
                return
        # The one rendering the rules allow: two blanks per level, ": " after a key,
        # raw non-ASCII, <, > and & escaped.
        expected = json.dumps(document, ensure_ascii=False, indent=2)
        expected = (expected.replace("<", "\\u003c").replace(">", "\\u003e")
                    .replace("&", "\\u0026").replace("\u2028", "\\u2028")
                    .replace("\u2029", "\\u2029"))
        got_lines = body.split("\r\n")
        for number, (want, got) in enumerate(zip(expected.split("\n"), got_lines), 1):
            if want != got:
                self.fault(rel, "line %d is %r, the layout wants %r" % (number, got, want))
                return
        if len(expected.split("\n")) != len(got_lines):
            self.fault(rel, "has %d lines, the layout wants %d"
                       % (len(got_lines), len(expected.split("\n"))))

    # --- products.json -------------------------------------------------------------

    def check_products(self):
        document = self.load("products.json", final_line_break_allowed=True)
        if document is None:
            return []
        if not isinstance(document, dict) or list(document) != ["products"] \
                or not isinstance(document["products"], list):
            self.fault("products.json", 'must be an object with the single key "products" holding a list')
            return []
        products = []
        codes = {}
        last_id = None
        for index, p in enumerate(document["products"]):
            where = "products.json product #%d" % index
            if not isinstance(p, dict):
                self.fault(where, "is not an object")
                continue
            if list(p) != PRODUCT_KEYS:
                self.fault(where, "keys are %s, want %s" % (list(p), PRODUCT_KEYS))
                continue
            code = p["code"]
            if not isinstance(code, str):
                self.fault(where, "code is not a string")
                continue
            where = "products.json %s" % code
            if code.lower() in codes:
                self.fault(where, "code repeats %r in another or the same letter case" % codes[code.lower()])
                continue
            codes[code.lower()] = code
            if not CODE_RE.match(code):
                self.fault(where, "code is not lower-case letters, digits and '-'")
                continue
            if not isinstance(p["id"], int) or isinstance(p["id"], bool):
                self.fault(where, "id is not a number")
            elif last_id is not None and p["id"] >= last_id:
                self.fault(where, "id %d does not descend (previous %d)" % (p["id"], last_id))
            else:
                last_id = p["id"]
            name = p["name"]
            if not isinstance(name, dict) or list(name) != ["en", "zh"]:
                self.fault(where, 'name must hold exactly "en" then "zh"')
            elif name["en"] != code or not isinstance(name["zh"], str) or not name["zh"].strip():
                self.fault(where, 'name "en" must equal the code and "zh" must be a display name')
            domain = p["domain"]
            if not isinstance(domain, str) or not domain or not domain.endswith(".example") \
                    or ".api." not in domain:
                self.fault(where, "domain %r must be <label>.api.<provider>.example" % (domain,))
            elif not self.generated and domain != code + ".api.quenbry.example":
                self.fault(where, "domain %r is not %s.api.quenbry.example" % (domain, code))
            if p["regional_endpoints"] != {"default_region": domain}:
                self.fault(where, 'regional_endpoints must be {"default_region": <domain>}')
            if p["global_endpoint"] != "":
                self.fault(where, "global_endpoint must be empty")
            if p["api_style"] != "rpc":
                self.fault(where, 'api_style must be "rpc"')
            apis = p["apis"]
            if not isinstance(apis, list) or not apis or not all(isinstance(a, str) for a in apis):
                self.fault(where, "apis must be a non-empty list of names")
                continue
            products.append((code, apis))
        self.stats["products"] = len(products)
        return products

    # --- listing against files -------------------------------------------------------

    def check_listing(self, products):
        known = {code for code, _ in products}
        for entry in sorted(os.listdir(self.root)):
            if os.path.isdir(os.path.join(self.root, entry)) and entry not in known:
                self.fault(entry, "folder of no product")
        for code, apis in products:
            folder = os.path.join(self.root, code)
            files = sorted(f[:-5] for f in os.listdir(folder) if f.endswith(".json")) \
                if os.path.isdir(folder) else []
            if not files:
                self.fault(code, "product has no API files")
            stray = sorted(f for f in os.listdir(folder) if not f.endswith(".json")) \
                if os.path.isdir(folder) else []
            for f in stray:
                self.fault("%s/%s" % (code, f), "not an API file")
            file_set = set(files)
            by_lower = collections.defaultdict(list)
            for f in files:
                by_lower[f.lower()].append(f)
            for f, same in by_lower.items():
                if len(same) > 1:
                    self.fault(code, "files %s differ only in letter case" % same)
            counts = collections.Counter(apis)
            self.stats["listed"] += len(apis)
            duplicated = [n for n, c in counts.items() if c > 1]
            if duplicated:
                self.stats["products_with_duplicates"] += 1
                self.stats["duplicate_entries"] += sum(counts[n] - 1 for n in duplicated)
                if max(counts.values()) > 5:
                    self.fault(code, "a name is listed more than five times")
                if not self.generated:
                    self.fault(code, "lists %s more than once" % sorted(duplicated))
            listed_lower = {n.lower() for n in counts}
            for name in sorted(counts):
                if not API_NAME_RE.match(name):
                    self.fault(code, "listed name %r is not a plain API name" % name)
                if name in file_set:
                    continue
                if by_lower.get(name.lower()):
                    self.stats["case_mismatched_names"] += 1
                    if not self.generated:
                        self.fault(code, "lists %s but the file is %s.json"
                                   % (name, by_lower[name.lower()][0]))
                else:
                    self.fault(code, "lists %s, which has no file" % name)
            for f in files:
                if f in counts:
                    continue
                if f.lower() not in listed_lower:
                    self.stats["unlisted_files"] += 1
                if not self.generated:
                    self.fault("%s/%s.json" % (code, f), "is not listed in products.json")
            self.apis_per_product[code] = len(files)
            for f in files:
                self.check_api(code, f)

    # --- API files -------------------------------------------------------------------

    def check_paging(self, rel, paging):
        if not isinstance(paging, dict) or list(paging) != PAGING_KEYS:
            self.fault(rel, "paging must be an object with the keys %s" % PAGING_KEYS)
            return
        if paging["style"] not in PAGING_STYLES:
            self.fault(rel, "paging style %r is unknown" % (paging["style"],))
        lists = paging["lists"]
        if (not isinstance(lists, list) or not lists
                or not all(isinstance(x, str) and x and "" not in x.split(".") for x in lists)):
            self.fault(rel, "paging lists must be a non-empty list of member paths")

    def check_api(self, code, stem):
        rel = "%s/%s.json" % (code, stem)
        a = self.load(rel, final_line_break_allowed=False)
        if a is None:
            return
        self.stats["files"] += 1
        optional = [k for k in ("readOnly", "paging") if isinstance(a, dict) and k in a]
        if not isinstance(a, dict) or list(a) != API_KEYS + optional:
            self.fault(rel, "keys are %s, want %s" % (list(a) if isinstance(a, dict) else a, API_KEYS))
            return
        if a.get("readOnly", True) is not True:
            self.fault(rel, "readOnly is present but not true")
        if "paging" in a:
            self.check_paging(rel, a["paging"])
        if a["name"] != stem:
            if self.generated and isinstance(a["name"], str) and a["name"].lower() == stem.lower():
                self.stats["names_differing_in_case"] += 1
            else:
                self.fault(rel, "name %r differs from the file name" % (a["name"],))
        for key in ("description", "version", "contentType", "protocol", "method",
                    "pathPattern", "simple"):
            if not isinstance(a[key], str):
                self.fault(rel, "%s is not a string" % key)
                return
        if not a["description"].strip():
            self.fault(rel, "description is empty")
        if not VERSION_RE.match(a["version"]):
            self.fault(rel, "version %r is neither YYYY-MM-DD nor vN" % a["version"])
        if a["contentType"] not in CONTENT_TYPES:
            self.fault(rel, "contentType %r is unknown" % a["contentType"])
        self.content_types[a["contentType"]] += 1
        if a["protocol"] != "HTTP|HTTPS":
            self.fault(rel, 'protocol must be "HTTP|HTTPS"')
        method = a["method"]
        self.methods[method] += 1
        allowed = SENDABLE_METHODS | (UNSENDABLE_METHODS if self.generated else set())
        if method not in allowed:
            self.fault(rel, "method %r cannot be sent" % method)
        if not self.generated and a["contentType"] == "application/json" and method != "POST":
            self.fault(rel, 'a JSON-body API must have method "POST", not %r' % method)
        if not a["pathPattern"].startswith("/"):
            self.fault(rel, "pathPattern does not begin with /")
        parameters = a["parameters"]
        if parameters is None:
            self.stats["null_parameters"] += 1
            if a["simple"] != "{}":
                self.fault(rel, 'simple must be "{}" when parameters is null')
            return
        if not isinstance(parameters, list) or not parameters:
            self.fault(rel, "parameters must be null or a non-empty list")
            return
        if not self.check_parameters(rel, parameters, "", 0):
            return
        self.check_simple(rel, a["simple"], parameters)
        if not self.generated:
            flat = []
            flatten(parameters, "", flat)
            repeated = sorted(n for n, c in collections.Counter(flat).items() if c > 1)
            if repeated:
                self.fault(rel, "flattened names repeat: %s" % repeated)

    def check_parameters(self, rel, parameters, prefix, depth):
        self.max_depth = max(self.max_depth, depth)
        names = set()
        ok = True
        for p in parameters:
            if not isinstance(p, dict) or list(p) != PARAMETER_KEYS:
                self.fault(rel, "parameter under %r: keys are %s, want %s"
                           % (prefix, list(p) if isinstance(p, dict) else p, PARAMETER_KEYS))
                ok = False
                continue
            where = "parameter %s%s" % (prefix, p["name"])
            if not isinstance(p["name"], str) or not PARAMETER_NAME_RE.match(p["name"]):
                self.fault(rel, "%s: name is not a flag name" % where)
                ok = False
                continue
            if not self.generated and p["name"] in names:
                self.fault(rel, "%s: appears twice on one level" % where)
            names.add(p["name"])
            if not isinstance(p["description"], str) or not p["description"].strip():
                self.fault(rel, "%s: description is empty" % where)
            if p["position"] != "Query":
                self.fault(rel, '%s: position must be "Query"' % where)
            if p["type"] not in TYPES:
                self.fault(rel, "%s: type %r is unknown" % (where, p["type"]))
                ok = False
            self.types[p["type"]] += 1
            if type(p["required"]) is not int or p["required"] not in (0, 1):
                self.fault(rel, "%s: required must be 0 or 1" % where)
            if p["paramType"] not in PARAM_TYPES:
                self.fault(rel, "%s: paramType %r is unknown" % (where, p["paramType"]))
            if type(p["isArray"]) is not int or p["isArray"] not in (0, 1):
                self.fault(rel, "%s: isArray must be 0 or 1" % where)
            children = p["children"]
            if children is None:
                continue
            if not isinstance(children, list) or not children:
                self.fault(rel, "%s: children must be null or a non-empty list" % where)
                ok = False
                continue
            self.stats["children_lists"] += 1
            ok = self.check_parameters(rel, children, prefix + p["name"] + ".", depth + 1) and ok
        return ok

    def check_simple(self, rel, simple, parameters):
        try:
            decoded = json.loads(simple, object_pairs_hook=_pairs)
        except ValueError as e:
            self.fault(rel, "simple is not JSON: %s" % e)
            return
        if json.dumps(decoded, ensure_ascii=False, separators=(",", ":")) != simple:
            self.fault(rel, "simple is not compact JSON")
        want = {p["name"]: placeholder(p) for p in parameters}
        if decoded != want or list(decoded) != list(want):
            self.fault(rel, "simple is %s, the top-level parameters give %s"
                       % (simple, json.dumps(want, ensure_ascii=False, separators=(",", ":"))))

    def run(self):
        products = self.check_products()
        self.check_listing(products)
        return self.faults


def placeholder(p):
    children = p["children"]
    if children:
        return {c["name"]: placeholder(c) for c in children}
    if p["type"] == "":
        return None
    if p["type"] in LIST_TYPES or p["isArray"] == 1:
        return [0] if p["paramType"] in ("int64", "float64") else ["XXX"]
    if p["type"] == "Object":
        return {}
    if p["type"] in ("int64", "float64"):
        return 0
    if p["type"] == "bool":
        return False
    return "XXX"


def flatten(parameters, prefix, out):
    """The names a user types as flags: parents expand to Name.1.<child>, RepeatList to Name.1."""
    for p in parameters:
        if p["children"]:
            flatten(p["children"], prefix + p["name"] + ".1.", out)
        elif p["type"] == "RepeatList":
            out.append(prefix + p["name"] + ".1")
        else:
            out.append(prefix + p["name"])


def main(argv):
    args = argv[1:]
    generated = "--generated" in args
    args = [a for a in args if a != "--generated"]
    if len(args) != 1:
        sys.stderr.write("usage: check_catalogue.py [--generated] API_META_DIR\n")
        return 2
    checker = Checker(args[0], generated)
    faults = checker.run()
    for line in faults[:200]:
        print(line)
    if len(faults) > 200:
        print("... and %d more faults" % (len(faults) - 200))
    if faults:
        return 1
    print("%d products, %d API files, %d listed names: all invariants hold"
          % (checker.stats["products"], checker.stats["files"], checker.stats["listed"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
