#!/usr/bin/env python3
"""Pictures read and made with Python's struct and zlib alone.

Usage: images.py pixels < png       prints {"width", "height", "rgba"} as JSON,
                                     rgba the hex of the RGBA bytes, row by row
       images.py legacy-bmp < json  reads {"width", "height", "rgba"} and prints
                                     the hex of zlib.compress(a 24-bit BMP file)
Exits 1 with a message when the PNG cannot be decoded. The PNG reader takes
8-bit, non-interlaced images of every colour type.
"""
import json
import struct
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(raw, height, stride, bpp):
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up, corner = prev[i], prev[i - bpp] if i >= bpp else 0
            line[i] = (line[i] + (0, left, up, (left + up) // 2, _paeth(left, up, corner))[kind]) & 0xFF
        rows.append(line)
        prev = line
    return rows


def png_pixels(data):
    """(width, height, RGBA bytes) of an 8-bit non-interlaced PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG signature")
    pos, idat, palette, alpha = 8, b"", [], b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]:
            raise ValueError("bad CRC in chunk %r" % kind)
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [body[i:i + 3] for i in range(0, length, 3)]
        elif kind == b"tRNS":
            alpha = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if depth != 8 or interlace != 0:
        raise ValueError("only 8-bit non-interlaced PNGs are read here")
    bpp = CHANNELS[colour]
    rows = _unfilter(zlib.decompress(idat), height, width * bpp, bpp)
    out = bytearray()
    for row in rows:
        for x in range(width):
            px = row[x * bpp:(x + 1) * bpp]
            if colour == 6:
                out += px
            elif colour == 2:
                out += px + b"\xff"
            elif colour == 0:
                out += bytes([px[0]] * 3) + b"\xff"
            elif colour == 4:
                out += bytes([px[0]] * 3) + px[1:2]
            else:
                index = px[0]
                out += palette[index] + bytes([alpha[index] if index < len(alpha) else 255])
    return width, height, bytes(out)


def pixels_json(data):
    width, height, rgba = png_pixels(data)
    return {"width": width, "height": height, "rgba": rgba.hex()}


def legacy_bmp(picture):
    width, height, rgba = picture["width"], picture["height"], bytes.fromhex(picture["rgba"])
    stride = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b, _ = rgba[(y * width + x) * 4:(y * width + x) * 4 + 4]
            row += bytes([b, g, r])
        pixels += row + bytes(stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return zlib.compress(header + info + pixels)


if __name__ == "__main__":
    try:
        if sys.argv[1] == "pixels":
            json.dump(pixels_json(sys.stdin.buffer.read()), sys.stdout)
        else:
            sys.stdout.write(legacy_bmp(json.load(sys.stdin)).hex() + "\n")
    except (ValueError, KeyError, IndexError, struct.error, zlib.error) as error:
        print(error, file=sys.stderr)
        sys.exit(1)
