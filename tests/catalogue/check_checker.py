#!/usr/bin/env python3
"""Shows that check_catalogue.py rejects each kind of broken catalogue it is meant to catch.

A two-product tree that holds every invariant is written, then broken in one way per
case; the checker must report that tree with a fault mentioning the case's words, and
must accept the intact tree.
"""

import copy
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from check_catalogue import Checker  # noqa: E402


def param(name, type_, required=0, children=None, param_type="string", is_array=0):
    return {"name": name, "description": "说明。", "position": "Query", "type": type_,
            "required": required, "children": children, "paramType": param_type,
            "isArray": is_array}


def make_tree():
    """products.json and the API files, as Python objects plus the names of their files."""
    products = {"products": [
        {"id": 20, "code": "widget", "name": {"en": "widget", "zh": "小部件"},
         "domain": "widget.api.quenbry.example",
         "regional_endpoints": {"default_region": "widget.api.quenbry.example"},
         "global_endpoint": "", "api_style": "rpc",
         "apis": ["DescribeWidgets", "CreateWidget"]},
        {"id": 10, "code": "gadget", "name": {"en": "gadget", "zh": "小工具"},
         "domain": "gadget.api.quenbry.example",
         "regional_endpoints": {"default_region": "gadget.api.quenbry.example"},
         "global_endpoint": "", "api_style": "rpc",
         "apis": ["ListGadgets"]},
    ]}
    describe = {
        "name": "DescribeWidgets", "description": "查询小部件。\n结果按 创建时间 \u003c 排序。",
        "version": "2024-06-01", "contentType": "form/x-www-form-urlencode",
        "protocol": "HTTP|HTTPS", "method": "GET|POST", "pathPattern": "/",
        "simple": '{"WidgetId":"XXX","WidgetFilter":{"Key":"XXX","Value":["XXX"]}}',
        "parameters": [
            param("WidgetId", "string", 1),
            param("WidgetFilter", "Filter", 0, [
                param("Key", "string"),
                param("Value", "RepeatList", is_array=1),
            ], is_array=1),
        ],
    }
    create = {
        "name": "CreateWidget", "description": "创建小部件。", "version": "v1",
        "contentType": "application/json", "protocol": "HTTP|HTTPS", "method": "POST",
        "pathPattern": "/v1", "simple": '{"Size":0,"Shape":null}',
        "parameters": [param("Size", "int64", param_type="int64"), param("Shape", "", param_type="")],
    }
    gadgets = {
        "name": "ListGadgets", "description": "列举小工具。", "version": "2023-01-01",
        "contentType": "", "protocol": "HTTP|HTTPS", "method": "GET", "pathPattern": "/",
        "simple": "{}", "parameters": None,
    }
    return {
        "products.json": products,
        "widget/DescribeWidgets.json": describe,
        "widget/CreateWidget.json": create,
        "gadget/ListGadgets.json": gadgets,
    }


def encode(document):
    text = json.dumps(document, ensure_ascii=False, indent=2)
    text = text.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026")
    return text.replace("\n", "\r\n").encode("utf-8")


def write(root, tree, raw_edits):
    for rel, document in tree.items():
        data = encode(document)
        for edit_rel, edit in raw_edits:
            if edit_rel == rel:
                data = edit(data)
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def products(tree):
    return tree["products.json"]["products"]


def describe(tree):
    return tree["widget/DescribeWidgets.json"]


def rename_key(obj, old, new):
    items = [(new if k == old else k, v) for k, v in obj.items()]
    obj.clear()
    obj.update(items)


def swap_first_keys(obj):
    items = list(obj.items())
    items[0], items[1] = items[1], items[0]
    obj.clear()
    obj.update(items)


DESCRIBE = "widget/DescribeWidgets.json"

# (case, change to the objects, change to the bytes of one file, words the fault must hold)
CASES = [
    ("byte-order mark", None, (DESCRIBE, lambda b: b"\xef\xbb\xbf" + b), "byte-order mark"),
    ("LF line ends", None, (DESCRIBE, lambda b: b.replace(b"\r\n", b"\n")), "CR LF"),
    ("final line break", None, (DESCRIBE, lambda b: b + b"\r\n"), "ends with a line break"),
    ("raw <", None, (DESCRIBE, lambda b: b.replace(b"\\u003c", b"<")), "raw '<'"),
    ("raw & in products.json", None, ("products.json", lambda b: b.replace("小工具".encode(), "工具 & 部件".encode())), "raw '&'"),
    ("four-blank indent", None, (DESCRIBE, lambda b: b.replace(b"\r\n  ", b"\r\n    ")), "layout"),
    ("blank missing after colon", None, (DESCRIBE, lambda b: b.replace(b'"method": ', b'"method":')), "layout"),
    ("API keys out of order", lambda t: swap_first_keys(describe(t)), None, "keys are"),
    ("parameter key missing", lambda t: describe(t)["parameters"][0].pop("paramType"), None, "keys are"),
    ("product key renamed", lambda t: rename_key(products(t)[0], "apis", "Apis"), None, "keys are"),
    ("code twice in another case", lambda t: products(t)[1].update(code="Widget"), None, "repeats"),
    ("code with a capital", lambda t: products(t)[1].update(code="Gadget"), None, "lower-case"),
    ("en name not the code", lambda t: products(t)[0]["name"].update(en="Widget"), None, '"en" must equal'),
    ("domain of a real provider", lambda t: products(t)[0].update(domain="widget.api.quenbry.com"), None, "domain"),
    ("ids ascending", lambda t: products(t)[1].update(id=30), None, "does not descend"),
    ("listed name without a file", lambda t: products(t)[1]["apis"].append("DeleteGadget"), None, "has no file"),
    ("file not listed", lambda t: products(t)[0]["apis"].remove("CreateWidget"), None, "not listed"),
    ("name listed twice", lambda t: products(t)[0]["apis"].append("CreateWidget"), None, "more than once"),
    ("listed in another case", lambda t: products(t)[0]["apis"].__setitem__(0, "DescribeWidgetS"), None, "but the file is"),
    ("name field not the file name", lambda t: describe(t).update(name="Describewidgets"), None, "differs from the file name"),
    ("method that cannot be sent", lambda t: describe(t).update(method="PUT"), None, "cannot be sent"),
    ("JSON body sent as GET", lambda t: t["widget/CreateWidget.json"].update(method="GET|POST"), None, 'method "POST"'),
    ("unknown paging style", lambda t: describe(t).update(paging={"style": "Cursor", "lists": ["Widgets"]}), None, "paging style"),
    ("paging list path with an empty member", lambda t: describe(t).update(paging={"style": "NextToken", "lists": ["Box."]}), None, "member paths"),
    ("unknown content type", lambda t: describe(t).update(contentType="text/xml"), None, "contentType"),
    ("protocol", lambda t: describe(t).update(protocol="HTTPS"), None, "protocol"),
    ("version", lambda t: describe(t).update(version="2024/06/01"), None, "version"),
    ("simple misses a parameter", lambda t: describe(t).update(simple='{"WidgetId":"XXX"}'), None, "simple is"),
    ("simple with a wrong placeholder", lambda t: t["widget/CreateWidget.json"].update(simple='{"Size":"XXX","Shape":null}'), None, "simple is"),
    ("simple not compact", lambda t: t["widget/CreateWidget.json"].update(simple='{"Size": 0, "Shape": null}'), None, "compact"),
    ("simple for null parameters", lambda t: t["gadget/ListGadgets.json"].update(simple="{\"X\":\"XXX\"}"), None, 'simple must be "{}"'),
    ("empty parameter list", lambda t: t["gadget/ListGadgets.json"].update(parameters=[]), None, "non-empty list"),
    ("empty children list", lambda t: describe(t)["parameters"][0].update(children=[]), None, "children must be"),
    ("required 2", lambda t: describe(t)["parameters"][0].update(required=2), None, "required must be 0 or 1"),
    ("required true", lambda t: describe(t)["parameters"][0].update(required=True), None, "required must be 0 or 1"),
    ("position Header", lambda t: describe(t)["parameters"][0].update(position="Header"), None, "position"),
    ("unknown type", lambda t: describe(t)["parameters"][0].update(type="integer"), None, "type 'integer'"),
    ("twin parameters", lambda t: describe(t)["parameters"][1]["children"][1].update(name="Key", type="string", isArray=0), None, "appears twice"),
    ("flag name with a blank", lambda t: describe(t)["parameters"][0].update(name="Widget Id"), None, "not a flag name"),
    ("duplicate key", None, (DESCRIBE, lambda b: b.replace(b'"pathPattern": "/",', b'"pathPattern": "/",\r\n  "pathPattern": "/",')), "twice in one object"),
]


def faults_of(tree, raw_edits):
    with tempfile.TemporaryDirectory(prefix="tarvo-cat-") as root:
        write(root, tree, raw_edits)
        return Checker(root, generated=False).run()


def main():
    failures = []
    intact = faults_of(make_tree(), [])
    if intact:
        failures.append("intact tree rejected: %s" % intact)
    for name, change, raw_edit, words in CASES:
        tree = copy.deepcopy(make_tree())
        if change:
            change(tree)
        faults = faults_of(tree, [raw_edit] if raw_edit else [])
        if not any(words in f for f in faults):
            failures.append("%s: no fault mentions %r (got %s)" % (name, words, faults))
    for line in failures:
        print(line)
    if failures:
        return 1
    print("the checker rejects every broken tree and accepts the intact one")
    return 0


if __name__ == "__main__":
    sys.exit(main())
