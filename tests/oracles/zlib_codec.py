#!/usr/bin/env python3
"""Python's zlib as an outside reader and writer of compressed streams.

Usage: zlib_codec.py inflate < zlib-bytes     prints the inflated bytes as hex
       zlib_codec.py deflate LEVEL < bytes    prints zlib.compress(bytes, LEVEL) as hex
       zlib_codec.py zeros COUNT              prints as hex a zlib stream of COUNT zero bytes
Exits 1 with zlib's message when the input does not inflate.
"""
import struct
import sys
import zlib

MEBIBYTE = 1 << 20


def zeros(count):
    """Deflating hundreds of MB takes seconds: the stream repeats one
    deflate block of a MiB of zeros, which refers to nothing before it and
    ends on a byte (a sync flush), and its check value is that of zeros
    (Adler-32: 1, and the count modulo 65521 above it)."""
    def block(size):
        compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
        return compressor.compress(bytes(size)) + compressor.flush(zlib.Z_SYNC_FLUSH)

    whole, rest = divmod(count, MEBIBYTE)
    body = block(MEBIBYTE) * whole + (block(rest) if rest else b"")
    last = zlib.compressobj(9, zlib.DEFLATED, -15).flush()
    return b"\x78\xda" + body + last + struct.pack(">I", (count % 65521) << 16 | 1)


try:
    if sys.argv[1] == "zeros":
        result = zeros(int(sys.argv[2]))
    elif sys.argv[1] == "inflate":
        result = zlib.decompress(sys.stdin.buffer.read())
    else:
        result = zlib.compress(sys.stdin.buffer.read(), int(sys.argv[2]))
except zlib.error as error:
    print(error, file=sys.stderr)
    sys.exit(1)
sys.stdout.write(result.hex() + "\n")
