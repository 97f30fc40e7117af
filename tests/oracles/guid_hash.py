#!/usr/bin/env python3
"""The data server's side of GUID_HASH, written from its definition in README.md.

Usage: guid_hash.py PROJECT_GUID TIMESTAMP
Prints the check value the server expects for the two fields as received.
"""
import sys


def guid_hash(guid, timestamp):
    digits = guid.replace("{", "").replace("}", "").replace("-", "")
    values = [int(digits[i:i + 4], 16) for i in range(0, 32, 4)]
    values += [int(c) for c in timestamp if c in "0123456789"]
    h = 0
    for v in values:
        h = (h * 65536 + v) % 2147483647
    return h


print(guid_hash(sys.argv[1], sys.argv[2]))
