#!/usr/bin/env python3
"""Writes the licence notices of the packed tm-grammars files (run after changing the set).

usage: grammar_notices.py TM_GRAMMARS_DIR OUT NAME...
"""
import re
import sys


def main():
    root, out, *names = sys.argv[1:]
    wanted = {n + ".json" for n in names}
    text = open(f"{root}/NOTICE", encoding="utf-8").read()
    sections = re.split(r"\n=+\n", text)
    kept = []
    for s in sections[1:]:
        m = re.match(r"Files:\s*(.*)", s)
        if m and wanted & {f.strip() for f in m.group(1).split(",")}:
            kept.append(s.strip("\n"))
    licence = open(f"{root}/LICENSE", encoding="utf-8").read()
    with open(out, "w", encoding="utf-8") as f:
        f.write("Grammars from the npm package tm-grammars, packed into hueloom.\n\n")
        f.write("tm-grammars licence:\n\n" + licence + "\n")
        for s in kept:
            f.write("=" * 100 + "\n" + s + "\n")
        covered = set()
        for s in kept:
            covered |= {x.strip() for x in re.match(r"Files:\s*(.*)", s).group(1).split(",")}
        rest = sorted(wanted - covered)
        if rest:
            f.write("=" * 100 + "\n")
            f.write("Files:   " + ", ".join(rest) + "\n")
            f.write("tm-grammars gives no licence for these; their sources are listed in its index.js.\n")


if __name__ == "__main__":
    main()
