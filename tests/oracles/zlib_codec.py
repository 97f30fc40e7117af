#!/usr/bin/env python3
"""Python's zlib as an outside reader and writer of compressed streams.

Usage: zlib_codec.py inflate < zlib-bytes     prints the inflated bytes as hex
       zlib_codec.py deflate LEVEL < bytes    prints zlib.compress(bytes, LEVEL) as hex
Exits 1 with zlib's message when the input does not inflate.
"""
import sys
import zlib

data = sys.stdin.buffer.read()
try:
    if sys.argv[1] == "inflate":
        result = zlib.decompress(data)
    else:
        result = zlib.compress(data, int(sys.argv[2]))
except zlib.error as error:
    print(error, file=sys.stderr)
    sys.exit(1)
sys.stdout.write(result.hex() + "\n")
