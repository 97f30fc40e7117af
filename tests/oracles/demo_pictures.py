#!/usr/bin/env python3
"""Decode every picture of a content database as an outside reader would:
sqlite3, struct and zlib.

Usage: demo_pictures.py <kvapp.dat>
An icon is a blob of a 32-bit little-endian count, then per resolution an
8-byte scale, a 32-bit length and that many bytes of one PNG file; an image or
a thumbnail is one PNG file. Every PNG is checked chunk by chunk (lengths,
CRCs, IHDR, IEND) and its image data inflated to exactly the size its header
promises, with a valid filter byte on every row. Prints one line per row:
  icons ID LANG WxH@SCALE ...
  images ID LANG WxH
  thumbs ID LANG WxH
Exits 1, with the reason on stderr, at the first row that does not decode.
"""
import sqlite3
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def png_size(data):
    if not data.startswith(SIGNATURE):
        raise ValueError("no PNG signature")
    pos = len(SIGNATURE)
    header = None
    idat = b""
    ended = False
    while pos < len(data):
        if pos + 8 > len(data):
            raise ValueError("chunk header cut short")
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length or pos + 12 + length > len(data):
            raise ValueError("chunk %r cut short" % kind)
        crc, = struct.unpack_from(">I", data, pos + 8 + length)
        if zlib.crc32(kind + body) != crc:
            raise ValueError("bad CRC in chunk %r" % kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            ended = True
        pos += 12 + length
    if header is None or not ended:
        raise ValueError("IHDR or IEND missing")
    width, height, depth, colour, _, _, interlace = header
    if interlace != 0 or colour not in CHANNELS:
        raise ValueError("unexpected PNG layout %r" % (header,))
    row = 1 + (width * CHANNELS[colour] * depth + 7) // 8
    pixels = zlib.decompress(idat)
    if len(pixels) != row * height:
        raise ValueError("image data holds %d bytes, not %d" % (len(pixels), row * height))
    if any(pixels[y * row] > 4 for y in range(height)):
        raise ValueError("bad filter byte")
    return width, height


def icon_sizes(blob):
    count, = struct.unpack_from("<i", blob, 0)
    pos = 4
    sizes = []
    for _ in range(count):
        scale, length = struct.unpack_from("<di", blob, pos)
        pos += 12
        if length < 0 or pos + length > len(blob):
            raise ValueError("picture of %d bytes runs past the blob" % length)
        width, height = png_size(blob[pos:pos + length])
        sizes.append("%dx%d@%g" % (width, height, scale))
        pos += length
    if pos != len(blob):
        raise ValueError("%d bytes after the last picture" % (len(blob) - pos))
    return sizes


def main():
    db = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True)
    try:
        for row_id, lang, blob in db.execute("SELECT id, lang, icon FROM icons ORDER BY id, lang"):
            print("icons", row_id, lang or "-", " ".join(icon_sizes(blob)))
        for table in ("images", "thumbs"):
            column = table[:-1]
            for row_id, lang, blob in db.execute(
                    "SELECT id, lang, %s FROM %s ORDER BY id, lang" % (column, table)):
                print(table, row_id, lang or "-", "%dx%d" % png_size(blob))
    except (ValueError, struct.error, zlib.error) as failure:
        sys.stderr.write("%s\n" % failure)
        sys.exit(1)


if __name__ == "__main__":
    main()
