#!/usr/bin/env python3
"""Read a comma- or tab-separated table as an outside program would, with
Python's csv module.

Usage: tables.py csv|tsv FILE
The file is read as UTF-8. The comma-separated table is read in csv's
default (RFC 4180) dialect; the tab-separated one as plain tab-separated
values, which know no quoting (IANA text/tab-separated-values).
Prints the JSON array of the rows, each an array of its fields. Exits 1,
with a message on stderr, when the text does not end with CR LF.
"""
import csv
import io
import json
import sys

kind, name = sys.argv[1], sys.argv[2]
text = open(name, "rb").read().decode("utf-8")
if kind == "csv":
    rows = list(csv.reader(io.StringIO(text, newline="")))
else:
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter="\t", quoting=csv.QUOTE_NONE))

if text and not text.endswith("\r\n"):
    print("the last line does not end with CR LF", file=sys.stderr)
    sys.exit(1)
json.dump(rows, sys.stdout, ensure_ascii=False)
