#!/usr/bin/env python3
"""Runs the full-scale catalogue generator and checks the tree it writes.

Usage: check_generator.py GEN_CATALOGUE_PY

The tree must pass every invariant of check_catalogue.py that a generated tree keeps
(--generated), have the proportions the generator promises, come out byte for byte
the same for the same seed, and differ for another seed.
"""

import filecmp
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from check_catalogue import Checker  # noqa: E402

EXPECTED_METHODS = {"GET|POST": 2090, "POST": 1122, "GET": 1059, "PUT": 63, "DELETE": 59,
                    "POST|GET": 11, "HEAD": 1}
EXPECTED_CONTENT_TYPES = {"form/x-www-form-urlencode": 3776, "": 425, "application/json": 204}


def generate(script, out_dir, seed):
    subprocess.run([sys.executable, script, out_dir, "--seed", str(seed)], check=True,
                   stdout=subprocess.DEVNULL)


def same_tree(a, b):
    """True when both trees hold the same files with the same bytes."""
    compare = filecmp.dircmp(a, b)
    if compare.left_only or compare.right_only or compare.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, compare.common_files, shallow=False)
    if mismatch or errors:
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in compare.common_dirs)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: check_generator.py GEN_CATALOGUE_PY\n")
        return 2
    script = argv[1]
    faults = []
    with tempfile.TemporaryDirectory(prefix="tarvo-gen-") as tmp:
        first, again, other = (os.path.join(tmp, d) for d in ("first", "again", "other"))
        generate(script, first, 7)
        checker = Checker(first, generated=True)
        faults.extend(checker.run())
        stats = checker.stats
        largest = max(checker.apis_per_product.items(), key=lambda item: item[1])
        with open(os.path.join(first, "products.json"), "rb") as f:
            listed = {p["code"]: p["apis"] for p in json.load(f)["products"]}
        gux_desc = [n for n in listed.get("gux", []) if n.startswith("Desc")]
        regions = {}
        if os.path.exists(os.path.join(first, "gux", "DescribeRegions.json")):
            with open(os.path.join(first, "gux", "DescribeRegions.json"), "rb") as f:
                regions = json.load(f)
        required_regions = [p["name"] for p in regions.get("parameters") or []
                            if p["required"] == 1 and p["name"] != "RegionId"]
        size_kb = os.path.getsize(os.path.join(first, "products.json")) / 1024

        rows = [
            ("products", stats["products"], 145),
            ("API files", stats["files"], 4405),
            ("names in the apis lists", stats["listed"], 4685),
            ("products listing a name more than once", stats["products_with_duplicates"], 19),
            ("listed names whose file differs in letter case", stats["case_mismatched_names"], 11),
            ("files listed nowhere", stats["unlisted_files"], 3),
            ("files whose name differs from the file name in case", stats["names_differing_in_case"], 10),
            ("files with parameters null", stats["null_parameters"], 2252),
            ("parameters with children", stats["children_lists"], 157),
            ("deepest nesting below the top", checker.max_depth, 5),
            ("methods", dict(checker.methods), EXPECTED_METHODS),
            ("content types", dict(checker.content_types), EXPECTED_CONTENT_TYPES),
            ("largest product", largest, ("gux", 375)),
            ("gux/DescribeRegions method", regions.get("method"), "GET|POST"),
            ("gux/DescribeRegions required parameters", required_regions, []),
            ("gux lists at least 50 names starting with Desc", len(gux_desc) >= 50, True),
            ("products.json between 150 and 250 KB", 150 <= size_kb <= 250, True),
        ]
        for what, got, want in rows:
            if got != want:
                faults.append("%s: got %r, want %r" % (what, got, want))

        generate(script, again, 7)
        if not same_tree(first, again):
            faults.append("seed 7 twice gave different trees")
        generate(script, other, 8)
        if same_tree(first, other):
            faults.append("seeds 7 and 8 gave the same tree")

    for line in faults[:200]:
        print(line)
    if faults:
        return 1
    print("generated tree holds its invariants and proportions")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
