#!/usr/bin/env python3
"""Generates the core's C interface from interface/wrenfold_core.toml.

  generate.py --description FILE --header OUT.h --core-dir DIR   write the header and the core's
                                                                  wrappers and converters
  generate.py --description FILE --check-header COMMITTED.h      fail when the committed header
                                                                  differs from the description
  generate.py --description FILE --checksums                     print every item's checksum
  generate.py --description FILE --bindings-dir DIR              write the C++ bindings
  generate.py --description FILE --check-bindings DIR            fail when the committed bindings
                                                                  differ from the description
  generate.py --description FILE --checks-table OUT.inc          write the bindings' start-up check
                                                                  list alone
  generate.py --description FILE --bindings-samples OUT.inc      write the bindings' round-trip
                                                                  cases

Each back end reads the same model (wrengen.model); a new one adds a module and an option here.
"""

from __future__ import annotations

import argparse
import sys
import tomllib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from wrengen import bindings_cpp, bindings_samples, c_header, core_cpp  # noqa: E402
from wrengen.checksum import items  # noqa: E402
from wrengen.model import DescriptionError, load  # noqa: E402


def write_if_changed(path: Path, text: str) -> None:
    """Leaves an unchanged file untouched so that nothing rebuilds for nothing."""
    path.parent.mkdir(parents=True, exist_ok=True)
    if path.exists() and path.read_text(encoding="utf-8") == text:
        return
    path.write_text(text, encoding="utf-8")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--description", type=Path, required=True)
    parser.add_argument("--header", type=Path, help="where to write the C header")
    parser.add_argument("--core-dir", type=Path, help="where to write the core's sources")
    parser.add_argument("--check-header", type=Path, help="a committed header to compare")
    parser.add_argument("--checksums", action="store_true", help="print name and checksum")
    parser.add_argument("--bindings-dir", type=Path, help="where to write the C++ bindings")
    parser.add_argument("--check-bindings", type=Path, help="committed bindings to compare")
    parser.add_argument("--checks-table", type=Path, help="where to write the check list alone")
    parser.add_argument("--bindings-samples", type=Path, help="where to write the round-trip cases")
    args = parser.parse_args()

    try:
        interface = load(args.description)
    except (DescriptionError, KeyError, tomllib.TOMLDecodeError) as error:
        print(f"{args.description}: {error}", file=sys.stderr)
        return 1

    header = c_header.generate(interface)
    if args.header:
        write_if_changed(args.header, header)
    if args.core_dir:
        for name, text in core_cpp.generate(interface).items():
            write_if_changed(args.core_dir / name, text)
    if args.checksums:
        for item in items(interface):
            print(f"{item.function} {item.checksum}")
    if args.bindings_dir:
        for name, text in bindings_cpp.generate(interface).items():
            write_if_changed(args.bindings_dir / name, text)
    if args.checks_table:
        write_if_changed(args.checks_table, bindings_cpp.checks_table(interface))
    if args.bindings_samples:
        write_if_changed(args.bindings_samples, bindings_samples.generate(interface))
    stale = False
    if args.check_bindings:
        for name, text in bindings_cpp.generate(interface).items():
            committed = args.check_bindings / name
            if not committed.exists() or committed.read_text(encoding="utf-8") != text:
                print(f"{committed} is stale: rebuild the target update_interface_header and commit "
                      "the result", file=sys.stderr)
                stale = True
    if args.check_header:
        committed = args.check_header.read_text(encoding="utf-8") if args.check_header.exists() else ""
        if committed != header:
            print(f"{args.check_header} is stale: rebuild the target update_interface_header "
                  "and commit the result", file=sys.stderr)
            return 1
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
