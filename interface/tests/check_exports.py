"""Fails unless the library defines exactly the functions the header declares.

usage: check_exports.py NM LIBRARY HEADER"""

import re
import subprocess
import sys


def main() -> int:
    nm, library, header = sys.argv[1:4]
    declared = set(re.findall(r"^\S.*?\b((?:ffi_)?wrenfold_core_\w+)\(", open(header).read(), re.M))
    listing = subprocess.run([nm, "--defined-only", "-g", library], capture_output=True,
                             text=True, check=True).stdout
    defined = {line.split()[-1] for line in listing.splitlines()
               if re.match(r"^[0-9a-f]+ T (ffi_)?wrenfold_core_", line)}
    missing, extra = declared - defined, defined - declared
    for name in sorted(missing):
        print(f"declared, not defined: {name}")
    for name in sorted(extra):
        print(f"defined, not declared: {name}")
    print(f"{len(declared)} declared, {len(defined)} defined")
    return 1 if missing or extra else 0


if __name__ == "__main__":
    sys.exit(main())
