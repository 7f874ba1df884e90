#!/usr/bin/env python3
"""Writes the shipped Quenbry Cloud catalogue (api-meta/) from the data in this script.

Usage: tools/author_catalogue.py [OUT_DIR]   (default: api-meta next to tools/)

The output is deterministic: running the script twice gives identical bytes. Every
products.json entry and every <code>/<ApiName>.json file under OUT_DIR is rewritten;
API files of OUT_DIR that the data no longer holds are removed.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from catalogue_format import paging, product, write_tree  # noqa: E402
from catalogue_products import PAGED_LISTS, PAGING_STYLE_PARAMETERS, PRODUCTS  # noqa: E402


# The verbs of our API names that only read. Such an API is declared
# "readOnly", so that a call of it is repeated after a transient server error.
READ_VERBS = ("Describe", "List", "Get", "Query", "Check")


def declare_reads(apis):
    for a in apis:
        if a["name"].startswith(READ_VERBS) and "readOnly" not in a:
            a["readOnly"] = True


def build():
    products = []
    files = []
    next_id = 100 + 10 * len(PRODUCTS)
    for code, zh_name, apis in PRODUCTS:
        names = [a["name"] for a in apis]
        if len(set(names)) != len(names):
            raise ValueError(code + ": an API is listed twice")
        declare_reads(apis)
        products.append(product(next_id, code, zh_name, names))
        next_id -= 10
        files.extend((code, a["name"], with_paging(code, a)) for a in apis)
    unused = set(PAGED_LISTS) - {(code, name) for code, name, _ in files}
    if unused:
        raise ValueError("paging declared for APIs that do not exist: %s" % sorted(unused))
    return products, files


def with_paging(code, a):
    """The API with its paging declaration; every API taking a paging parameter needs one."""
    declared = PAGED_LISTS.get((code, a["name"]))
    takes = {p["name"] for p in a["parameters"] or []} & set(PAGING_STYLE_PARAMETERS)
    if takes and declared is None:
        raise ValueError("%s %s: pages by %s but declares no paging" % (code, a["name"], ", ".join(sorted(takes))))
    if declared is None:
        return a
    return dict(a, paging=paging(*declared))


def remove_stale(out_dir, files):
    keep = {(code, stem + ".json") for code, stem, _ in files}
    if not os.path.isdir(out_dir):
        return
    for code in os.listdir(out_dir):
        folder = os.path.join(out_dir, code)
        if not os.path.isdir(folder):
            continue
        for entry in os.listdir(folder):
            if entry.endswith(".json") and (code, entry) not in keep:
                os.remove(os.path.join(folder, entry))
        if not os.listdir(folder):
            os.rmdir(folder)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = argv[1] if len(argv) > 1 else os.path.join(here, "..", "api-meta")
    products, files = build()
    remove_stale(out_dir, files)
    write_tree(out_dir, products, files)
    print("wrote %d products, %d APIs to %s" % (len(products), len(files), os.path.normpath(out_dir)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
