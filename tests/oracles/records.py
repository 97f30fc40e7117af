#!/usr/bin/env python3
"""Decode a binary record from stdin with Python's struct and codecs.

Usage: records.py LAYOUT < bytes
LAYOUT is a space-separated list of fields:
  i  Int (signed 32-bit)     I  UInt         H  Word       B  Byte
  ?  Bool (prints 1 or 0)     d  Double (repr)  c  WideChar (code unit)
  S  String: Int count of UTF-16 code units, then UTF-16LE (prints the text)
  A  AnsiString: Int count of bytes, then UTF-8 (prints the text)
  xN N raw bytes, printed as hex
  *  the rest of the input must be empty (prints 'end')
One line per field. Exits 1 when the bytes do not fit the layout.
"""
import struct
import sys

data = sys.stdin.buffer.read()
pos = 0
out = []


def take(n):
    global pos
    if n < 0 or pos + n > len(data):
        raise ValueError("short record at byte %d (needs %d)" % (pos, n))
    chunk = data[pos:pos + n]
    pos += n
    return chunk


try:
    for field in sys.argv[1].split():
        if field in ("i", "I", "H", "B", "d"):
            value = struct.unpack("<" + field, take(struct.calcsize(field)))[0]
            out.append(repr(value) if field == "d" else str(value))
        elif field == "?":
            out.append("1" if take(1)[0] else "0")
        elif field == "c":
            out.append(str(struct.unpack("<H", take(2))[0]))
        elif field == "S":
            count = struct.unpack("<i", take(4))[0]
            out.append(take(2 * count).decode("utf-16-le", "surrogatepass"))
        elif field == "A":
            count = struct.unpack("<i", take(4))[0]
            out.append(take(count).decode("utf-8"))
        elif field.startswith("x"):
            out.append(take(int(field[1:])).hex())
        elif field == "*":
            if pos != len(data):
                raise ValueError("%d bytes left over" % (len(data) - pos))
            out.append("end")
        else:
            raise ValueError("unknown field " + field)
except ValueError as error:
    print(error, file=sys.stderr)
    sys.exit(1)

sys.stdout.write("\n".join(out) + "\n")
