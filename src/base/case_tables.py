#!/usr/bin/env python3
"""Writes the full Unicode lower- and upper-case mappings as C++ tables.

    case_tables.py <UnicodeData.txt> <SpecialCasing.txt> <out.inc>

A code point's full mapping is its unconditional SpecialCasing.txt entry when
it has one (U+0130 lowers to "i" and U+0307, U+00DF uppers to "SS"), else the
simple mapping of UnicodeData.txt. Entries with a condition (Final_Sigma, a
language) are context- or locale-dependent and left out.

Mappings to one code point become runs: every code point of a run, or every
second one, adds the same delta; those to two or three code points are listed
one by one. The output is checked against the mapping before it is written.
"""
import bisect
import sys

MAX_RUN = 0xFFFF  # the run length is stored in 16 bits


def parse_hex_list(text):
    return tuple(int(h, 16) for h in text.split())


def read_simple(path):
    lower, upper = {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            if len(fields) != 15:
                raise SystemExit("%s: unexpected line %r" % (path, line))
            cp = int(fields[0], 16)
            if fields[12]:
                upper[cp] = (int(fields[12], 16),)
            if fields[13]:
                lower[cp] = (int(fields[13], 16),)
    return lower, upper


def read_special(path, lower, upper):
    version = ""
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not version and line.startswith("# SpecialCasing-"):
                version = line[2:].strip()
            data = line.split("#", 1)[0].strip()
            if not data:
                continue
            fields = [x.strip() for x in data.split(";")]
            # code; lower; title; upper; [conditions;] with a trailing empty field
            if fields[-1] == "":
                fields.pop()
            if len(fields) == 5:
                continue
            if len(fields) != 4:
                raise SystemExit("%s: unexpected line %r" % (path, line))
            cp = int(fields[0], 16)
            for table, text in ((lower, fields[1]), (upper, fields[3])):
                mapped = parse_hex_list(text)
                if mapped == (cp,):
                    table.pop(cp, None)
                else:
                    table[cp] = mapped
    return version


def make_runs(mapping):
    """[(first, count, stride, delta)] for the one-code-point mappings.

    A run only spans code points that map with its delta (stride 1) or, for
    stride 2, whose odd offsets have no mapping at all, so a look-up that
    lands in a run's gap correctly finds nothing."""
    runs = []
    run = None  # [first, last, stride, delta]
    for cp in sorted(mapping):
        target = mapping[cp]
        single = len(target) == 1
        delta = target[0] - cp if single else None
        if run is not None and single and delta == run[3]:
            step = cp - run[1]
            count = (cp - run[0]) // (run[2] or step) + 1
            if (run[2] in (0, step)) and step in (1, 2) and count <= MAX_RUN:
                run[1] = cp
                run[2] = step
                continue
        if run is not None:
            runs.append(run)
            run = None
        if single:
            run = [cp, cp, 0, delta]
    if run is not None:
        runs.append(run)
    return [(first, (last - first) // (stride or 1) + 1, stride or 1, delta)
            for first, last, stride, delta in runs]


def lookup(runs, firsts, specials, cp):
    if cp in specials:
        return specials[cp]
    i = bisect.bisect_right(firsts, cp) - 1
    if i >= 0:
        first, count, stride, delta = runs[i]
        offset = cp - first
        if offset % stride == 0 and offset // stride < count:
            return (cp + delta,)
    return (cp,)


def check(name, mapping, runs, specials):
    firsts = [r[0] for r in runs]
    for a, b in zip(runs, runs[1:]):
        if a[0] + (a[1] - 1) * a[2] >= b[0]:
            raise SystemExit("%s: overlapping runs at U+%04X" % (name, b[0]))
    # Past the last mapped code point no run can reach.
    for cp in range(max(mapping) + 2):
        if lookup(runs, firsts, specials, cp) != mapping.get(cp, (cp,)):
            raise SystemExit("%s: table gives a wrong mapping for U+%04X" % (name, cp))


def emit(out, name, mapping):
    runs = make_runs(mapping)
    specials = {cp: t for cp, t in mapping.items() if len(t) > 1}
    if any(len(t) > 3 for t in specials.values()):
        raise SystemExit("%s: a mapping longer than three code points" % name)
    check(name, mapping, runs, specials)
    out.append("constexpr CaseRun k%sRuns[] = {" % name)
    for first, count, stride, delta in runs:
        out.append("    {0x%04X, %d, %d, %d}," % (first, count, stride, delta))
    out.append("};")
    out.append("constexpr CaseSpecial k%sSpecials[] = {" % name)
    for cp in sorted(specials):
        to = list(specials[cp]) + [0] * (3 - len(specials[cp]))
        out.append("    {0x%04X, {%s}}," % (cp, ", ".join("0x%04X" % c for c in to)))
    out.append("};")


def main():
    if len(sys.argv) != 4:
        raise SystemExit("usage: case_tables.py <UnicodeData.txt> <SpecialCasing.txt> <out.inc>")
    lower, upper = read_simple(sys.argv[1])
    version = read_special(sys.argv[2], lower, upper)
    out = ["// Generated by case_tables.py from UnicodeData.txt and %s; do not edit." % (version or "SpecialCasing.txt"),
           ""]
    emit(out, "Lower", lower)
    emit(out, "Upper", upper)
    with open(sys.argv[3], "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
