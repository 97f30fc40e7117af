#!/usr/bin/env python3
"""Decode tag-database streams, their export files and image lists with
Python's struct, as an outside reader.

Usage: tag_streams.py KIND < bytes, KIND one of
  text-db     Int d, d x {String name; String hint; String text}, then
              Int L, L x {String code; Int t; t x entries}
  image-db    the same with image entries: String hint; String meta; Int -1;
              Int version; Int format; Int n; n bytes
  text-export WideChar FEFF, Int d, d text entries
  image-list  Int count, count x {String name; Int n; n bytes of PNG}
Prints JSON: {"defaults": [...], "languages": [{"code", "tags": [...]}]} for
databases, {"defaults": [...]} for exports, {"images": [...]} for image lists.
Image entries carry their fields and, for PNG bytes, their "pixels" as
images.py prints them. Exits 1 when the bytes do not fit.
"""
import json
import struct
import sys

from images import pixels_json


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise ValueError("short stream at byte %d (needs %d)" % (self.pos, n))
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def int(self):
        return struct.unpack("<i", self.take(4))[0]

    def string(self):
        return self.take(2 * self.int()).decode("utf-16-le", "surrogatepass")


def text_entry(r):
    return {"hint": r.string(), "text": r.string()}


def image_entry(r):
    entry = {"hint": r.string(), "meta": r.string(), "flag": r.int()}
    entry["version"], entry["format"] = r.int(), r.int()
    data = r.take(r.int())
    entry["size"] = len(data)
    if entry["format"] == 1 and data:
        entry["pixels"] = pixels_json(data)
    return entry


def entries(r, read_entry):
    result = []
    for _ in range(r.int()):
        name = r.string()
        result.append(dict(name=name, **read_entry(r)))
    return result


def database(r, read_entry):
    defaults = entries(r, read_entry)
    languages = []
    for _ in range(r.int()):
        code = r.string()
        languages.append({"code": code, "tags": entries(r, read_entry)})
    return {"defaults": defaults, "languages": languages}


def image_list(r):
    images = []
    for _ in range(r.int()):
        name = r.string()
        images.append({"name": name, "pixels": pixels_json(r.take(r.int()))})
    return {"images": images}


def main():
    r = Reader(sys.stdin.buffer.read())
    kind = sys.argv[1]
    if kind == "text-db":
        result = database(r, text_entry)
    elif kind == "image-db":
        result = database(r, image_entry)
    elif kind == "text-export":
        if r.take(2) != b"\xff\xfe":
            raise ValueError("no byte-order mark")
        result = {"defaults": entries(r, text_entry)}
    else:
        result = image_list(r)
    if r.pos != len(r.data):
        raise ValueError("%d bytes left over" % (len(r.data) - r.pos))
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    try:
        main()
    except (ValueError, KeyError, IndexError, struct.error, UnicodeDecodeError) as error:
        print(error, file=sys.stderr)
        sys.exit(1)
