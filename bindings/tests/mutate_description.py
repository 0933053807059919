#!/usr/bin/env python3
"""Writes a copy of the interface description with the first field of its first record renamed,
so that a checksum table generated from it disagrees with the core built from the original."""

import re
import sys
from pathlib import Path

source, target = Path(sys.argv[1]), Path(sys.argv[2])
text = source.read_text(encoding="utf-8")
start = text.index("[[record]]")
field = re.compile(r'fields = \["([a-z_]+):')
match = field.search(text, start)
if match is None:
    sys.exit(f"{source}: no record field to change")
changed = text[:match.start(1)] + match.group(1) + "_changed" + text[match.end(1):]
target.parent.mkdir(parents=True, exist_ok=True)
target.write_text(changed, encoding="utf-8")
