#!/usr/bin/env python3
"""The layering check against small trees: it must catch a forbidden include,
read "everything above", and leave tests and generated headers alone."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).with_name("check_layering.py")

TABLE = """# map

## Modules

| folder | its job | may use |
|---|---|---|
| `base/` | basics | nothing |
| `json/` | json | base |
| `http/` | http | base, json |
| `app/` | app | everything above |
| `main/` | entry | app |
| `testing/` | fakes | any |

## Other
"""


def run(files):
    with tempfile.TemporaryDirectory() as root:
        Path(root, "ARCHITECTURE.md").write_text(TABLE)
        for name, text in files.items():
            path = Path(root, "src", name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
        return done.returncode, done.stderr


class LayeringCheck(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("allowed edges", {"json/J.cpp": '#include "base/B.h"\n', "app/A.cpp": '#include "http/H.h"\n'}, 0, ""),
            ("upward include", {"json/J.cpp": '#include "http/H.h"\n'}, 1, "src/json/J.cpp: json/ may not include http/"),
            ("nothing means nothing", {"base/B.h": '  #  include "json/J.h"\n'}, 1, "base/ may not include json/"),
            ("everything above stops at its row", {"app/A.cpp": '#include "main/M.h"\n'}, 1, "app/ may not include main/"),
            ("tests and fuzzers may use anything", {"json/J_test.cpp": '#include "app/A.h"\n', "json/J_fuzz.cpp": '#include "app/A.h"\n'}, 0, ""),
            ("own and generated headers", {"base/B.cpp": '#include "base/B.h"\n#include "Tables.inc"\n'}, 0, ""),
            ("any", {"testing/T.h": '#include "main/M.h"\n'}, 0, ""),
            ("a folder without a row", {"extra/E.cpp": ""}, 1, "folder extra/ has no row"),
        ]
        for name, files, status, message in cases:
            with self.subTest(name):
                got_status, got_err = run(files)
                self.assertEqual(got_status, status, got_err)
                self.assertIn(message, got_err)


if __name__ == "__main__":
    unittest.main()
