#!/usr/bin/env python3
"""Read a JSON text with Python's json module, which follows RFC 8259.

Usage: json_read.py < text
Reads UTF-8 text from stdin and prints it as json reads it, written again
compactly: members in their order, non-ASCII characters as they are.
Exits 1, with json's message on stderr, when json refuses the text.
"""
import json
import sys

try:
    value = json.loads(sys.stdin.buffer.read().decode("utf-8"))
except ValueError as error:
    print(error, file=sys.stderr)
    sys.exit(1)
json.dump(value, sys.stdout, ensure_ascii=False, separators=(",", ":"))
