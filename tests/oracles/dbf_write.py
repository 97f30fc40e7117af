#!/usr/bin/env python3
"""Write a dBase III table with Python's struct, independently of shapelib.

Usage: dbf_write.py FILE < JSON
JSON: {"fields": [[name, type, width, decimals], ...], "rows": [[text, ...], ...],
       "promised": N (optional), "cut": N (optional)}
Type is C (text, padded on the right) or N (number, padded on the left). The
header's record count is "promised" when given, else the number of rows;
"cut" drops that many bytes from the end of the file (its end mark
included), as a copy broken off in the middle would.
"""
import datetime
import json
import struct
import sys

table = json.load(sys.stdin)
fields, rows = table["fields"], table["rows"]
today = datetime.date.today()
header_length = 32 + 32 * len(fields) + 1
record_length = 1 + sum(width for _, _, width, _ in fields)

out = bytearray(struct.pack("<BBBBIHH20x", 0x03, today.year - 1900, today.month, today.day,
                            table.get("promised", len(rows)), header_length, record_length))
for name, kind, width, decimals in fields:
    out += struct.pack("<11sc4xBB14x", name.encode("ascii"), kind.encode("ascii"), width, decimals)
out += b"\r"
for row in rows:
    out += b" "
    for (name, kind, width, _), text in zip(fields, row):
        value = text.encode("cp1252")[:width]
        out += value.ljust(width) if kind == "C" else value.rjust(width)
out += b"\x1a"
if table.get("cut"):
    del out[-table["cut"]:]
with open(sys.argv[1], "wb") as f:
    f.write(out)
