#!/usr/bin/env python3
"""Writes ui/text/case_folding_table.inc, the simple case folding of Unicode
(the C and S lines of CaseFolding.txt), as pairs sorted by code point.

Run it again when a newer CaseFolding.txt should count:
    tools/case-folding/make_table.py [/usr/share/unicode/CaseFolding.txt]
Debian's unicode-data package holds the file; the build itself needs only the
table that this writes, which is kept in the tree.
"""
import pathlib
import re
import sys

source = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/CaseFolding.txt")
target = pathlib.Path(__file__).resolve().parents[2] / "ui/text/case_folding_table.inc"

text = source.read_text(encoding="utf-8")
version = re.search(r"CaseFolding-([0-9.]+)\.txt", text)
pairs = []
for line in text.splitlines():
    fields = [field.strip() for field in line.split("#", 1)[0].split(";")]
    if len(fields) >= 3 and fields[1] in ("C", "S"):
        pairs.append((int(fields[0], 16), int(fields[2], 16)))
pairs.sort()

rows = []
for i in range(0, len(pairs), 4):
    rows.append("    " + " ".join(f"{{0x{a:05X}, 0x{b:05X}}}," for a, b in pairs[i:i + 4]))
target.write_text(
    f"// Written by tools/case-folding/make_table.py from Unicode's CaseFolding-"
    f"{version.group(1) if version else 'unknown'}.txt:\n"
    "// each code point that simple case folding changes, and what it becomes.\n"
    "// Do not edit; run the script again.\n"
    + "\n".join(rows) + "\n",
    encoding="utf-8",
)
print(f"{target}: {len(pairs)} pairs")
