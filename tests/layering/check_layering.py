#!/usr/bin/env python3
"""Fails when a source file under src/ includes a module its row of the
module table in ARCHITECTURE.md does not allow.

The table is the one under "## Modules": its first column names the folder,
its last what the folder may use ("nothing", a list of folders, "everything
above" for every row above it, "any"). Unit tests (*_test.cpp) and fuzz
targets may use any module: they are linked into their own programs.
"""

import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/[^"]+"', re.M)


def read_table(architecture):
    text = architecture.read_text(encoding="utf-8")
    section = text.split("## Modules", 1)[1].split("\n## ", 1)[0]
    rows = []
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 3 or not cells[0].startswith("`"):
            continue
        folder = cells[0].strip("`").rstrip("/")
        rows.append((folder, cells[-1]))
    allowed = {}
    for index, (folder, uses) in enumerate(rows):
        if uses == "nothing":
            allowed[folder] = set()
        elif uses == "any":
            allowed[folder] = None
        elif uses == "everything above":
            allowed[folder] = {f for f, _ in rows[:index]}
        else:
            allowed[folder] = {u.strip().strip("`").rstrip("/") for u in uses.split(",")}
    return allowed


def violations(src, allowed):
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".h", ".inc") or path.stem.endswith(("_test", "_fuzz")):
            continue
        module = path.relative_to(src).parts[0]
        if module not in allowed:
            found.append(f"{path.relative_to(src.parent)}: folder {module}/ has no row in the module table")
            continue
        may_use = allowed[module]
        if may_use is None:
            continue
        for used in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if used == module or used not in allowed:
                continue  # its own headers, or a generated one
            if used not in may_use:
                found.append(f"{path.relative_to(src.parent)}: {module}/ may not include {used}/")
    return found


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    allowed = read_table(root / "ARCHITECTURE.md")
    if not allowed:
        print("check_layering: the module table in ARCHITECTURE.md was not found", file=sys.stderr)
        return 1
    found = violations(root / "src", allowed)
    for line in found:
        print(line, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
