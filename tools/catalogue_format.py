"""Shared layout of catalogue files: key order, placeholders of "simple", byte layout.

Both tools/author_catalogue.py (the shipped tree) and tools/gen_catalogue.py (the
full-scale benchmark tree) write through this module, so the two trees cannot drift
apart in layout.
"""

import json
import os

PRODUCT_KEYS = ("id", "code", "name", "domain", "regional_endpoints",
                "global_endpoint", "api_style", "apis")
API_KEYS = ("name", "description", "version", "contentType", "protocol", "method",
            "pathPattern", "simple", "parameters")
# Optional keys after API_KEYS, in this order, written only when set.
# "readOnly": true marks an API that only reads, which a client may call again
# after a server error; "paging" declares how a list API pages.
OPTIONAL_API_KEYS = ("readOnly", "paging")
PARAMETER_KEYS = ("name", "description", "position", "type", "required", "children",
                  "paramType", "isArray")

LIST_TYPES = ("Filter", "Array", "RepeatList")
NUMBER_PARAM_TYPES = ("int64", "float64")


def domain_of(label):
    return label + ".api.quenbry.example"


def parameter(name, description, type_, required=0, children=None, param_type=None,
              is_array=None):
    """One parameter object with its keys in file order.

    paramType and isArray follow from the type unless given: list types carry the
    element kind ("string" by default) and isArray 1.
    """
    if param_type is None:
        param_type = "string" if type_ in LIST_TYPES else type_
    if is_array is None:
        is_array = 1 if type_ in LIST_TYPES else 0
    return {
        "name": name,
        "description": description,
        "position": "Query",
        "type": type_,
        "required": required,
        "children": children if children else None,
        "paramType": param_type,
        "isArray": is_array,
    }


def placeholder(param):
    """The value a parameter takes in the "simple" example body."""
    children = param.get("children")
    if children:
        return {child["name"]: placeholder(child) for child in children}
    type_ = param["type"]
    if type_ == "":
        return None
    if type_ in LIST_TYPES or param.get("isArray") == 1:
        return [0] if param.get("paramType") in NUMBER_PARAM_TYPES else ["XXX"]
    if type_ == "Object":
        return {}
    if type_ in NUMBER_PARAM_TYPES:
        return 0
    if type_ == "bool":
        return False
    return "XXX"


def simple_of(parameters):
    """The "simple" text: "{}" without parameters, else compact JSON over the top level."""
    if parameters is None:
        return "{}"
    body = {p["name"]: placeholder(p) for p in parameters}
    return json.dumps(body, ensure_ascii=False, separators=(",", ":"))


def api(name, description, parameters, method="GET|POST",
        content_type="form/x-www-form-urlencode", version="2024-06-01", path="/",
        protocol="HTTP|HTTPS", simple=None, read_only=False):
    if parameters is not None and len(parameters) == 0:
        raise ValueError(name + ": an empty parameter list is written as null")
    document = {
        "name": name,
        "description": description,
        "version": version,
        "contentType": content_type,
        "protocol": protocol,
        "method": method,
        "pathPattern": path,
        "simple": simple_of(parameters) if simple is None else simple,
        "parameters": parameters,
    }
    if read_only:
        document["readOnly"] = True
    return document


def paging(style, lists):
    """The "paging" member of a list API: its style and the paths of its lists."""
    return {"style": style, "lists": list(lists)}


def product(id_, code, zh_name, apis, domain_label=None):
    domain = domain_of(domain_label or code)
    return {
        "id": id_,
        "code": code,
        "name": {"en": code, "zh": zh_name},
        "domain": domain,
        "regional_endpoints": {"default_region": domain},
        "global_endpoint": "",
        "api_style": "rpc",
        "apis": list(apis),
    }


def encode(document):
    """The file bytes: two-blank indent, CR LF, <, > and & escaped, raw non-ASCII, no final line break."""
    text = json.dumps(document, ensure_ascii=False, indent=2)
    text = (text.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026")
            .replace("\u2028", "\\u2028").replace("\u2029", "\\u2029"))
    return text.replace("\n", "\r\n").encode("utf-8")


def write_tree(out_dir, products, api_files):
    """Writes products.json and every API file.

    api_files is a list of (code, file stem, api object); the stem may differ from the
    API's "name" or from the listed name on purpose in generated trees.
    """
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "products.json"), "wb") as f:
        f.write(encode({"products": products}))
    for code, stem, api_object in api_files:
        folder = os.path.join(out_dir, code)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, stem + ".json"), "wb") as f:
            f.write(encode(api_object))
